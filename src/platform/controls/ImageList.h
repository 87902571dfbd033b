#pragma once

#include <vector>

#include "platform/controls/Picture.h"

namespace platform {

// The button pictures, numbered from 1 as the image list numbers them.
class ImageList {
public:
    static constexpr int kCount = 31;

    ImageList();
    int Count() const { return kCount; }
    Picture ListImages(int index) const;  // null outside 1..Count
    // The resource that holds the picture of index 1..Count.
    static QString resourceName(int index);

private:
    mutable std::vector<Picture> pictures_;
};

}  // namespace platform
