/*
 * Defines the popup menu as constant tables: where each item and switch stands, its caption, and
 * for items whether a file is needed and which function a click runs. Each command is a plain
 * function taking the view, which passes it on to the player model, to a callback of the view or
 * to an information box. Other code reads the tables in screen order or looks up a row by its
 * item.
 */
#include "menu/MenuItems.h"

#include "menu/AboutBox.h"
#include "menu/MenuView.h"
#include "menu/PropertiesBox.h"
#include "player/PlayerModel.h"

namespace menu {

namespace {

// Makes a plain function from a PlayerModel method, so that the method fits the row's run pointer.
template <void (player::PlayerModel::*command)()>
void give(MenuView& view) {
    (view.model.*command)();
}

template <int steps>
void stepVolume(MenuView& view) {
    view.model.stepVolume(steps);
}

void openFile(MenuView& view) {
    // Calling an empty std::function throws, so an unbound callback is skipped.
    if (view.OpenRequested)
        view.OpenRequested();
}

void minimize(MenuView& view) {
    if (view.MinimizeRequested)
        view.MinimizeRequested();
}

using player::PlayerModel;
using Row = MenuItemRow;

// Rows follow the screen, not the enum: VolumeUp has value 13 but stands fourth. The tops are 240
// apart, and the gap between 600 and 1320 holds the two switches. Separators have a null run, so
// kind must be checked before calling it.
constexpr std::array<MenuItemRow, kMenuItemCount> kRows{{
    {MenuItem::Open, 120, Row::Command, " Otevřít...", false, openFile},
    {MenuItem::Properties, 360, Row::Command, " Vlastnosti", true, showFileProperties},
    {MenuItem::SeparatorBelowFile, 600, Row::Separator, nullptr, false, nullptr},
    {MenuItem::VolumeUp, 1320, Row::Command, " Zesílit hlasitost o 10%", false, stepVolume<1>},
    {MenuItem::VolumeDown, 1560, Row::Command, " Zeslabit hlasitost o 10%", false, stepVolume<-1>},
    {MenuItem::SeparatorBelowVolume, 1800, Row::Separator, nullptr, false, nullptr},
    {MenuItem::Rewind, 2040, Row::Command, " Přetočit dozadu", true, give<&PlayerModel::rewind>},
    {MenuItem::Pause, 2280, Row::Command, " Pozastavit", true, give<&PlayerModel::pause>},
    {MenuItem::Play, 2520, Row::Command, " Přehrát", true, give<&PlayerModel::play>},
    {MenuItem::Stop, 2760, Row::Command, " Zastavit", true, give<&PlayerModel::stop>},
    {MenuItem::FastForward, 3000, Row::Command, " Přetočit dopředu", true,
     give<&PlayerModel::toEnd>},
    {MenuItem::SeparatorBelowTransport, 3240, Row::SolidSeparator, nullptr, false, nullptr},
    {MenuItem::About, 3480, Row::Command, " O programu", false, showAbout},
    {MenuItem::Minimize, 3720, Row::Command, " Minimalizovat", false, minimize},
    {MenuItem::Exit, 3960, Row::Command, " Konec", false, give<&PlayerModel::end>},
}};

constexpr std::array<MenuSwitchRow, kMenuSwitchCount> kSwitchRows{{
    {MenuSwitch::OnTop, 840, "Vždy navrchu"},
    {MenuSwitch::Repeat, 1080, "Přehrávat opakovaně"},
}};

// Runs at compile time. A row left out of the table would be zero-filled and count as a second
// Open, so the check fails for it as well as for a duplicate.
constexpr bool everyItemOnce() {
    std::array<int, kMenuItemCount> seen{};
    for (const MenuItemRow& row : kRows)
        ++seen[static_cast<size_t>(indexOf(row.item))];
    for (int count : seen) {
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(everyItemOnce(), "every menu item has exactly one row");

}  // namespace

const std::array<MenuItemRow, kMenuItemCount>& menuRows() {
    return kRows;
}

const MenuItemRow& menuRow(MenuItem item) {
    // Searched by item, because an item's value is not its position in the table.
    for (const MenuItemRow& row : kRows) {
        if (row.item == item)
            return row;
    }
    return kRows.front();  // unreachable: every item has a row
}

const std::array<MenuSwitchRow, kMenuSwitchCount>& menuSwitchRows() {
    return kSwitchRows;
}

}  // namespace menu
