/*
 * Paints a box in one flat colour and can turn it into a strip sliding within a parent box.
 */
#include "platform/controls/PictureBox.h"

#include <QPainter>

#include "platform/controls/QtTerms.h"
#include "platform/controls/WidgetAccess.h"

namespace platform {

PictureBox::PictureBox(ControlContainer container) : Control(container) {
    // Opaque: moving the box repaints only the box, never the skin behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(Colour colour) {
    backColor_.set(colour);
}

void PictureBox::setScrolling() {
    // Unless the parent is itself a picture box, the call has no effect.
    const auto* container =
        dynamic_cast<const PictureBox*>(WidgetAccess::controlOf(parentWidget()));
    if (!container)
        return;
    // The colours go in as functions, so each call reads the current one.
    becomeStrip([this] { return qt::toQColor(backColor_); },
                [container] { return qt::toQColor(container->BackColor()); });
}

void PictureBox::paint(QPainter& painter) {
    painter.fillRect(rect(), qt::toQColor(backColor_));
}

}  // namespace platform
