#include "platform/controls/ImageList.h"

namespace platform {

ImageList::ImageList() {
    pictures_.reserve(kCount);
    for (int i = 1; i <= kCount; ++i) {
        pictures_.push_back(Picture::fromResource(
            QStringLiteral(":/assets/list-%1.svg").arg(i, 2, 10, QChar('0'))));
    }
}

Picture ImageList::ListImages(int index) const {
    if (index < 1 || index > kCount)
        return {};
    return pictures_[static_cast<size_t>(index - 1)];
}

}  // namespace platform
