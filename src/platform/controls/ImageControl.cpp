/*
 * Shows one picture at its nominal size, resizing the control when the picture changes.
 */
#include "platform/controls/ImageControl.h"

#include <QPainter>

namespace platform {

ImageControl::ImageControl(ControlContainer container) : Control(container) {}

void ImageControl::setPicture(const Picture& picture) {
    // Setting the same picture again moves nothing; a null picture is stored but leaves the
    // control's size as it was.
    if (!picture_.set(picture) || picture.isNull())
        return;
    const QSize size = picture.size();
    Move(Left(), Top(), static_cast<Twips>(size.width()) * kTwipsPerPixel,
         static_cast<Twips>(size.height()) * kTwipsPerPixel);
}

void ImageControl::paint(QPainter& painter) {
    picture_.get().draw(painter, QPointF(0, 0));
}

}  // namespace platform
