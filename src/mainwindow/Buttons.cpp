/*
 * Numbers the pictures of the image list: the first number of a look's run plus the button's
 * index.
 */
#include "mainwindow/Buttons.h"

namespace mainwindow {

namespace {

int firstPicture(ButtonLook look) {
    switch (look) {
        case ButtonLook::Normal:
            return 1;
        case ButtonLook::Hover:
            return 8;
        case ButtonLook::Pressed:
            return 15;
        case ButtonLook::NoFile:
            return 27;
    }
    return 1;
}

constexpr int kFirstDisplayMark = 22;

}  // namespace

int buttonPicture(Button button, ButtonLook look) {
    // Play has index 2, so its Pressed picture is 15 + 2 = 17.
    return firstPicture(look) + indexOf(button);
}

int displayMarkPicture(Button transport) {
    return kFirstDisplayMark + indexOf(transport);
}

}  // namespace mainwindow
