#include "platform/controls/PictureBox.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/controls/QtTerms.h"

namespace platform {

PictureBox::PictureBox(ControlContainer container) : Control(container) {
    // Opaque: moving the box repaints only the box, never the skin behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(Colour colour) {
    backColor_ = colour;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), qt::toQColor(backColor_));
}

}  // namespace platform
