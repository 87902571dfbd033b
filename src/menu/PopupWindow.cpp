/*
 * Builds the context menu's window: a panel filling the client area, with a label for each menu
 * row and a check box for each switch row. The constructor creates the panel before it calls
 * buildItems(), which parents the controls to it and files them in controls_ by item. The colours
 * carry state as well as looks: the highlight is read back from a control's background.
 */
#include "menu/PopupWindow.h"

namespace menu {

namespace {

// Items and switches end at the same right edge: 120 + 2220 and 160 + 2180 both give 2340, inside
// the panel's 2520.
constexpr platform::Twips kItemLeft = 120;
constexpr platform::Twips kItemWidth = 2220;
constexpr platform::Twips kSwitchLeft = 160;
constexpr platform::Twips kSwitchWidth = 2180;
constexpr platform::Twips kItemHeight = 195;

}  // namespace

PopupWindow::PopupWindow() : Window(ToolWindow) {
    setClientSize(kWidth, kHeight);
    setBackColor(kRestColour);
    accessible.role = platform::Accessibility::Menu;
    controls_.picPopup = new platform::PictureBox(this);
    controls_.picPopup->Move(0, 0, kWidth, kHeight);
    controls_.picPopup->setBackColor(kRestColour);
    buildItems();
}

PopupWindow::~PopupWindow() = default;

namespace {

// What assistive technology is told of an item: the highlighted one is the current item (the
// menu view tells which items can be used).
void describeItem(platform::Label& label, bool command) {
    using platform::Accessibility;
    if (!command) {
        label.accessible.role = Accessibility::Separator;
        return;
    }
    label.accessible.role = Accessibility::MenuItem;
    // The capture refers to the label itself, so it outlives this call, and the colour is read
    // each time the question is asked.
    label.accessible.current = [&label] { return label.BackColor() == kHighlightColour; };
}

}  // namespace

void PopupWindow::buildItems() {
    using platform::Label;
    for (const MenuItemRow& row : menuRows()) {
        auto* label = new Label(controls_.picPopup);
        label->Move(kItemLeft, row.top, kItemWidth, kItemHeight);
        label->setFontBold(true);
        label->setBackColor(kRestColour);
        // Items that need a file start greyed until setFileItemsEnabled(true).
        label->setForeColor(row.needsFile ? kDisabledColour : kEnabledColour);
        if (row.kind == MenuItemRow::Command) {
            label->setCaption(QString::fromUtf8(row.caption));
        } else {
            label->setCaption(QString(36, QLatin1Char('-')));
            label->setAlignment(Label::Center);
            if (row.kind == MenuItemRow::Separator)
                label->setBackStyle(Label::Transparent);  // the panel shows through
        }
        describeItem(*label, row.kind == MenuItemRow::Command);
        // Filed by item, not by row order. Controls::item() dereferences its slot unchecked, so a
        // menu item without a row must not be looked up.
        controls_.lblPopup[static_cast<size_t>(indexOf(row.item))] = label;
    }
    for (const MenuSwitchRow& row : menuSwitchRows()) {
        auto* box = new platform::CheckBox(controls_.picPopup);
        box->Move(kSwitchLeft, row.top, kSwitchWidth, kItemHeight);
        box->setCaption(QString::fromUtf8(row.caption));
        box->setForeColor(kEnabledColour);
        box->setBackColor(kRestColour);
        box->accessible.role = platform::Accessibility::MenuItem;
        box->accessible.current = [box] { return box->BackColor() == kHighlightColour; };
        controls_.chkPopup[static_cast<size_t>(indexOf(row.box))] = box;
    }
}

void PopupWindow::setFileItemsEnabled(bool enabled) {
    for (const MenuItemRow& row : menuRows()) {
        if (row.needsFile)
            controls_.item(row.item).setForeColor(enabled ? kEnabledColour : kDisabledColour);
    }
}

}  // namespace menu
