#include "platform/controls/ImageControl.h"

#include <QPainter>

namespace platform {

ImageControl::ImageControl(ControlContainer container) : Control(container) {}

void ImageControl::setPicture(const Picture& picture) {
    picture_ = picture;
    if (!picture_.isNull()) {
        const QSize size = picture_.size();
        Move(Left(), Top(), static_cast<Twips>(size.width()) * kTwipsPerPixel,
             static_cast<Twips>(size.height()) * kTwipsPerPixel);
    }
    update();
}

void ImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    picture_.draw(painter, QPointF(0, 0));
}

}  // namespace platform
