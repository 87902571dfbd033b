#pragma once

#include "platform/controls/Control.h"

namespace platform {

// An opaque container filled with its background colour; it clips its child controls.
class PictureBox : public Control {
    Q_OBJECT
public:
    explicit PictureBox(ControlContainer container);

    Colour BackColor() const { return backColor_; }
    void setBackColor(Colour colour);
    // The box is a strip that slides sideways inside another picture box, as a scrolling
    // line does; it is then shown as one control over the whole of that box, its slides
    // drawn as cheaply as the window system allows.
    void setScrolling();

private:
    void paint(QPainter& painter) override;

    Shown<Colour> backColor_{*this, 0x00C0C0C0};
};

}  // namespace platform
