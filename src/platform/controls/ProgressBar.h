#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <array>

#include "platform/controls/Control.h"

namespace platform {

// A flat progress bar with single-precision Min, Max and Value. A Value outside Min..Max
// is refused (the write fails and changes nothing), as is a Max below Min.
class ProgressBar : public Control {
    Q_OBJECT
public:
    explicit ProgressBar(ControlContainer container);

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    bool setMin(float min);
    bool setMax(float max);
    bool setValue(float value);
    // Assistive technology hears of a new value at most once a second (the bar follows the
    // position ten times a second while playing); the last one is told when that second is
    // up. A jump (a seek) is told at once.
    void announceValueNow();

private:
    void paint(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws the looks, unless they are drawn at ratio and the bar's size already.
    void renderLooks(qreal ratio);

    int filledPixels() const;
    void announceValue();

    // The bar empty and full, drawn once at the device's pixel ratio: a paint shows the full
    // one up to the value and the empty one beyond it.
    enum Look { Empty, Full };
    std::array<QImage, 2> looks_;

    float min_ = 0;
    float max_ = 100;
    float value_ = 0;
    float announced_ = 0;  // the value assistive technology last heard of
    QElapsedTimer sinceAnnounced_;
    QTimer announceLater_;
    // What the bar shows of the value: the pixels of the track filled. The bar advances a
    // pixel every few seconds; most changes of the value show nothing new.
    Shown<int> filled_{*this, 0};
};

}  // namespace platform
