#pragma once

#include <QFont>
#include <QPixmap>

#include "platform/controls/ClockCellLayout.h"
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
    // The caption changes many times a minute (a clock): its changes are drawn as cheaply
    // as the window system allows.
    void setChangingOften() { Control::setChangingOften(); }

private:
    // Everything but the text that a clock's cells show.
    struct CellsLook {
        QString pattern;
        qreal ratio = 0;
        QSize size;
        Colour fore = 0;
        Colour back = 0;
        BackStyle backStyle = Opaque;
        Alignment alignment = LeftJustify;
        const TextWidths* font = nullptr;  // one for each font
        bool operator==(const CellsLook&) const = default;
    };

    void paint(QPainter& painter) override;
    void lookChanged() override;
    TextCells textCells(qreal ratio) override;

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
    // The cells of a clock's text in the look they were found for.
    CellsLook cellsLook_;
    ClockCellLayout cells_;
    quint64 cellsSerial_ = 0;
};

}  // namespace platform
