#pragma once

#include <functional>

#include "platform/controls/Control.h"

namespace platform {

// A check box with the states 0 (clear), 1 (ticked) and 2 (greyed). Its Click handler runs
// after every change of the state, whether the user or the program made it.
class CheckBox : public Control {
    Q_OBJECT
public:
    explicit CheckBox(ControlContainer container);

    std::int16_t Value() const { return value_; }
    // Returns false (and changes nothing) for a value the box does not accept.
    bool setValue(std::int16_t value);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    Colour ForeColor() const { return foreColor_; }
    void setForeColor(Colour colour);
    Colour BackColor() const { return backColor_; }
    void setBackColor(Colour colour);

    std::function<void()> Click;

private:
    void paint(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

    Shown<std::int16_t> value_{*this, 0};
    Shown<QString> caption_{*this};
    Shown<Colour> foreColor_{*this, 0x00000000};
    Shown<Colour> backColor_{*this, 0x00C0C0C0};
};

}  // namespace platform
