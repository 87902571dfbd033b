#include "menu/PopupWindow.h"

#include <QGuiApplication>
#include <QWindow>

namespace menu {

namespace {

constexpr platform::Twips kItemLeft = 120;
constexpr platform::Twips kItemWidth = 2220;
constexpr platform::Twips kSwitchLeft = 160;
constexpr platform::Twips kSwitchWidth = 2180;
constexpr platform::Twips kItemHeight = 195;

struct ItemLayout {
    int index;
    platform::Twips top;
    const char* caption;  // nullptr: a separator
    bool enabled;
};

// In the order they stand on screen; the index is the item's identity.
constexpr std::array<ItemLayout, 15> kItems{{
    {0, 120, " Otevřít...", true},
    {1, 360, " Vlastnosti", false},
    {2, 600, nullptr, true},
    {13, 1320, " Zesílit hlasitost o 10%", true},
    {14, 1560, " Zeslabit hlasitost o 10%", true},
    {3, 1800, nullptr, true},
    {4, 2040, " Přetočit dozadu", false},
    {5, 2280, " Pozastavit", false},
    {6, 2520, " Přehrát", false},
    {7, 2760, " Zastavit", false},
    {8, 3000, " Přetočit dopředu", false},
    {9, 3240, nullptr, true},
    {10, 3480, " O programu", true},
    {11, 3720, " Minimalizovat", true},
    {12, 3960, " Konec", true},
}};

constexpr std::array<std::pair<platform::Twips, const char*>, 2> kSwitches{{
    {840, "Vždy navrchu"},
    {1080, "Přehrávat opakovaně"},
}};

}  // namespace

PopupWindow::PopupWindow() : Window(ToolWindow) {
    setClientSize(kWidth, kHeight);
    setBackColor(kRestColour);
    picPopup = new platform::PictureBox(this);
    picPopup->Move(0, 0, kWidth, kHeight);
    picPopup->setBackColor(kRestColour);
    buildItems();
}

PopupWindow::~PopupWindow() = default;

void PopupWindow::buildItems() {
    using platform::Label;
    for (const ItemLayout& item : kItems) {
        auto* label = new Label(picPopup);
        label->Move(kItemLeft, item.top, kItemWidth, kItemHeight);
        label->setFontBold(true);
        label->setBackColor(kRestColour);
        label->setForeColor(item.enabled ? kEnabledColour : kDisabledColour);
        if (item.caption) {
            label->setCaption(QString::fromUtf8(item.caption));
        } else {
            label->setCaption(QString(36, QLatin1Char('-')));
            label->setAlignment(Label::Center);
            // The two upper separators let the panel show through.
            if (item.index != 9)
                label->setBackStyle(Label::Transparent);
        }
        lblPopup[static_cast<size_t>(item.index)] = label;
    }
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        auto* box = new platform::CheckBox(picPopup);
        box->Move(kSwitchLeft, kSwitches[i].first, kSwitchWidth, kItemHeight);
        box->setCaption(QString::fromUtf8(kSwitches[i].second));
        box->setForeColor(kEnabledColour);
        box->setBackColor(kRestColour);
        chkPopup[i] = box;
    }
}

void PopupWindow::attachTo(platform::Window& owner) {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    owner_ = &owner;
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

void PopupWindow::placeAt(platform::Twips left, platform::Twips top) {
    setLeft(left);
    setTop(top);
    if (!owner_)
        return;
    // A popup is placed relative to its parent surface; Qt works that out from the global
    // position, once the main window's surface exists.
    create();
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(owner_->windowHandle());
    move(static_cast<int>(left / platform::kTwipsPerPixel),
         static_cast<int>(top / platform::kTwipsPerPixel));
}

}  // namespace menu
