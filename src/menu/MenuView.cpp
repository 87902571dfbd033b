#include "menu/MenuView.h"

#include "menu/MenuItems.h"
#include "menu/PopupMenu.h"
#include "menu/PopupWindow.h"
#include "player/PlayerModel.h"

namespace menu {

namespace {

bool isInside(const platform::Control& control, float X, float Y) {
    return X >= 0 && Y >= 0 && X < control.Width() && Y < control.Height();
}

}  // namespace

MenuView::MenuView(PopupWindow& window, player::PlayerModel& playerModel)
    : frmPopup(window), model(playerModel) {}

void MenuView::bind() {
    bindItems();
    bindModel();
}

void MenuView::bindItems() {
    auto& popup = frmPopup;
    const auto& controls = popup.controls();
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(controls.lblPopup.size()); ++i) {
        platform::Label& label = *controls.lblPopup[static_cast<size_t>(i)];
        label.handlers.MouseMove = [this, i](std::int16_t, std::int16_t, float, float) {
            lblPopup_MouseMove(*this, i);
        };
        // A click is a left press and release on the same label; the release always reaches
        // the label that was pressed, so only its place needs checking.
        label.handlers.MouseUp = [this, &label, i](std::int16_t Button, std::int16_t, float X,
                                                   float Y) {
            if (Button == platform::LeftButton && isInside(label, X, Y))
                lblPopup_Click(*this, i);
        };
        label.accessible.press = [this, i] { lblPopup_Click(*this, i); };
        const MenuItemRow& row = menuRow(static_cast<MenuItem>(i));
        if (row.kind == MenuItemRow::Command) {
            label.accessible.enabled = [this, &row] {
                return !row.needsFile || model.fileLoaded();
            };
        }
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(controls.chkPopup.size()); ++i) {
        platform::CheckBox& box = *controls.chkPopup[static_cast<size_t>(i)];
        box.handlers.MouseMove = [this, i](std::int16_t, std::int16_t, float, float) {
            chkPopup_MouseMove(*this, i);
        };
        box.Click = [this, i] { chkPopup_Click(*this, i); };
        box.accessible.press = [this, i] { clickSwitch(*this, static_cast<MenuSwitch>(i)); };
    }
    popup.Deactivate = [this] { Form_Deactivate(*this); };
    // The keys move the highlight and run the items. Escape, and a request of the window
    // system to close the menu, close it like a click elsewhere; the menu window itself is
    // unloaded only at shutdown.
    popup.KeyDown = [this](std::int16_t KeyCode, std::int16_t Shift) {
        Form_KeyDown(*this, KeyCode, Shift);
    };
    popup.CloseRequested = [this] { Form_Deactivate(*this); };
}

void MenuView::bindModel() {
    using player::PlayerModel;
    QObject::connect(&model, &PlayerModel::fileStateChanged, &context,
                     [this](bool loaded) { frmPopup.setFileItemsEnabled(loaded); });
    // A switch the model changed shows it; its click handler then closes the menu as a click
    // on it does.
    QObject::connect(&model, &PlayerModel::switchChanged, &context,
                     [this](player::Switch which, std::int16_t value) {
                         frmPopup.setSwitchValue(static_cast<MenuSwitch>(which), value);
                     });
}

}  // namespace menu
