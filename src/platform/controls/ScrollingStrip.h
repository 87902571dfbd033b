#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMouseEvent;

namespace platform {

class Control;

// A strip that slides sideways inside its container (a scrolling line of text), shown as one
// control: its widget, the view, covers the whole container and shows the strip's picture at
// the place the strip's geometry gives. The strip itself, with the controls on it, is a
// widget that is never shown; it has the geometry the logic set, so Qt's geometry is right
// for every part, and a slide moves nothing that Qt paints. The picture (the strip over the
// container's colour on both sides, each side as wide as the view) is rendered once for each
// change of what it shows; a slide only shows another part of it.
class ScrollingStrip : public QObject {
public:
    using Colour = std::function<QColor()>;

    // view is the strip's control; container its container, whose colour is containerColour.
    ScrollingStrip(QWidget& view, Colour ownColour, Colour containerColour);
    ~ScrollingStrip() override;

    // Where the controls placed on the strip live.
    QWidget& content() { return content_; }
    // The strip's geometry in the view's pixels (the container's).
    QRect geometry() const { return content_.geometry(); }

    enum class Placed { Same, Slid, Changed };
    // Puts the strip at target (pixels of the container).
    Placed place(const QRect& target);
    // What the strip or a control on it shows changed.
    void contentChanged() { stale_ = true; }

    // The picture at a device pixel ratio, rendered when something changed, and the column of
    // it shown at the view's left edge (in pixels of the view).
    const QImage& picture(qreal ratio);
    int sourceX() const;
    // Counts the renderings, so a copy of the picture kept elsewhere knows it is old.
    unsigned generation() const { return generation_; }
    // Paints the view.
    void paint(QPainter& painter, qreal ratio);

    // Delivers a mouse event on the view to the control of the strip under the pointer (the
    // one pressed, for a release or a drag); false when the pointer is off the strip.
    bool deliver(Control& strip, QMouseEvent& event);

    // The strip that shows widget (a control on it, or its content), or nullptr.
    static ScrollingStrip* holding(const QWidget& widget);
    // Whether object is the content of a strip.
    static bool isContent(const QObject& object);
    // Whether widget, held by this strip, is shown: not hidden itself and the view shown.
    bool shows(const QWidget& widget) const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    Control* controlAt(const QPoint& contentPoint, Control& strip) const;

    QWidget& view_;
    QWidget content_;
    Colour ownColour_;
    Colour containerColour_;
    QImage picture_;
    bool stale_ = true;
    unsigned generation_ = 0;
    QPointer<QWidget> pressed_;
};

}  // namespace platform
