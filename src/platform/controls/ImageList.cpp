#include "platform/controls/ImageList.h"

namespace platform {

ImageList::ImageList() : pictures_(kCount) {}

Picture ImageList::ListImages(int index) const {
    if (index < 1 || index > kCount)
        return {};
    // Read on first use: start-up needs only a few of the pictures.
    Picture& picture = pictures_[static_cast<size_t>(index - 1)];
    if (picture.isNull()) {
        picture = Picture::fromResource(resourceName(index));
    }
    return picture;
}

QString ImageList::resourceName(int index) {
    return QStringLiteral(":/assets/list-%1.svg").arg(index, 2, 10, QChar('0'));
}

}  // namespace platform
