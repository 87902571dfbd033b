#pragma once

#include "platform/controls/Control.h"
#include "platform/controls/Picture.h"

namespace platform {

// An image that takes the size of its picture, its top-left corner staying where it is.
class ImageControl : public Control {
    Q_OBJECT
public:
    explicit ImageControl(ControlContainer container);

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);
    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

private:
    void paint(QPainter& painter) override;

    Shown<Picture> picture_{*this};
    QString tag_;
};

}  // namespace platform
