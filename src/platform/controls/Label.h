#pragma once

#include <QFont>
#include <QPixmap>

#include "platform/controls/Control.h"

namespace platform {

// A text label. With AutoSize it takes the size of its text, keeping its left edge (left
// aligned) or its right edge (right aligned). The caption follows the mnemonic rule: "&&"
// shows one "&", "&x" shows an underlined x.
class Label : public Control {
    Q_OBJECT
public:
    enum Alignment { LeftJustify = 0, RightJustify = 1, Center = 2 };
    enum BackStyle { Transparent = 0, Opaque = 1 };

    explicit Label(ControlContainer container);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    Colour ForeColor() const { return foreColor_; }
    void setForeColor(Colour colour);
    Colour BackColor() const { return backColor_; }
    void setBackColor(Colour colour);
    int BackStyleValue() const { return backStyle_; }
    void setBackStyle(BackStyle style);
    void setAlignment(Alignment alignment);
    void setAutoSize(bool on);
    void setFontBold(bool bold);

    // The text as shown, after the mnemonic rule.
    QString displayText() const;
    // The caption changes many times a minute (a clock): its changes are drawn as cheaply
    // as the window system allows.
    void setChangingOften();

private:
    void paintEvent(QPaintEvent* event) override;
    void paintText(QPainter& painter, const QRect& area);

    void fitToText();
    void renderText(qreal ratio);
    void changed();

    QString caption_;
    Colour foreColor_ = 0x00000000;
    Colour backColor_ = 0x00FFFFFF;
    BackStyle backStyle_ = Opaque;
    Alignment alignment_ = LeftJustify;
    bool autoSize_ = false;
    QPixmap cache_;
};

}  // namespace platform
