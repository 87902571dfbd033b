#include "platform/controls/PictureBox.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/controls/QtTerms.h"
#include "platform/controls/WidgetAccess.h"

namespace platform {

PictureBox::PictureBox(ControlContainer container) : Control(container) {
    // Opaque: moving the box repaints only the box, never the skin behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(Colour colour) {
    appearanceChanged();
    backColor_ = colour;
    update();
}

void PictureBox::setScrolling() {
    const Control* container = WidgetAccess::controlOf(parentWidget());
    if (!container || !container->metaObject()->inherits(&PictureBox::staticMetaObject))
        return;
    scrollOnServer([](const QWidget& box) {
        return qt::toQColor(
            static_cast<const PictureBox*>(WidgetAccess::controlOf(&box))->BackColor());
    });
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), qt::toQColor(backColor_));
}

}  // namespace platform
