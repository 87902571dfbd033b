#pragma once

#include <QFont>
#include <QPixmap>

#include "platform/controls/Control.h"
#include "platform/controls/TextWidths.h"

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
    int BackStyleValue() const { return backStyle_.get(); }
    void setBackStyle(BackStyle style);
    void setAlignment(Alignment alignment);
    void setAutoSize(bool on);
    void setFontBold(bool bold);

    // The text as shown, after the mnemonic rule.
    QString displayText() const;

private:
    void paint(QPainter& painter) override;
    void lookChanged() override;

    void fitToText();
    void renderText(qreal ratio);
    int textLeft(const QString& text);
    QColor fill() const;
    void drawRun(QPainter& painter, qreal left, const QGlyphRun& run);
    TextWidths& widths();

    Shown<QString> caption_{*this};
    Shown<Colour> foreColor_{*this, 0x00000000};
    Shown<Colour> backColor_{*this, 0x00FFFFFF};
    Shown<BackStyle> backStyle_{*this, Opaque};
    Shown<Alignment> alignment_{*this, LeftJustify};
    Shown<bool> bold_{*this, false};
    bool autoSize_ = false;
    // The text drawn once at the device's pixel ratio; each paint only copies it.
    QPixmap cache_;
    bool cacheStale_ = true;
    TextWidths* widths_ = nullptr;
};

}  // namespace platform
