#include "menu/MenuItems.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "menu/AboutBox.h"
#include "menu/PropertiesBox.h"
#include "playback/OpenFile.h"

namespace menu {

namespace {

// A transport item presses its button: the buttons act only on a left release after an
// armed press.
template <mainwindow::Button button>
void pressButton(core::Program& program) {
    program.state.clickArmed = platform::True;
    mainwindow::imgButtons_MouseUp(program, mainwindow::indexOf(button), platform::LeftButton, 0, 0,
                                   0);
}

template <std::int16_t mouseButton>
void stepVolume(core::Program& program) {
    mainwindow::imgVolume_MouseUp(program, mouseButton, 0, 0, 0);
}

void minimize(core::Program& program) {
    program.frmPlayer().setWindowStateValue(platform::Window::Minimized);
}

void exitProgram(core::Program& program) {
    program.Shutdown();
}

using mainwindow::Button;
using Row = MenuItemRow;

constexpr std::array<MenuItemRow, kMenuItemCount> kRows{{
    {MenuItem::Open, 120, Row::Command, " Otevřít...", false, playback::OpenFile},
    {MenuItem::Properties, 360, Row::Command, " Vlastnosti", true, showFileProperties},
    {MenuItem::SeparatorBelowFile, 600, Row::Separator, nullptr, false, nullptr},
    {MenuItem::VolumeUp, 1320, Row::Command, " Zesílit hlasitost o 10%", false,
     stepVolume<platform::LeftButton>},
    {MenuItem::VolumeDown, 1560, Row::Command, " Zeslabit hlasitost o 10%", false,
     stepVolume<platform::RightButton>},
    {MenuItem::SeparatorBelowVolume, 1800, Row::Separator, nullptr, false, nullptr},
    {MenuItem::Rewind, 2040, Row::Command, " Přetočit dozadu", true, pressButton<Button::Rewind>},
    {MenuItem::Pause, 2280, Row::Command, " Pozastavit", true, pressButton<Button::Pause>},
    {MenuItem::Play, 2520, Row::Command, " Přehrát", true, pressButton<Button::Play>},
    {MenuItem::Stop, 2760, Row::Command, " Zastavit", true, pressButton<Button::Stop>},
    {MenuItem::FastForward, 3000, Row::Command, " Přetočit dopředu", true,
     pressButton<Button::FastForward>},
    {MenuItem::SeparatorBelowTransport, 3240, Row::SolidSeparator, nullptr, false, nullptr},
    {MenuItem::About, 3480, Row::Command, " O programu", false, showAbout},
    {MenuItem::Minimize, 3720, Row::Command, " Minimalizovat", false, minimize},
    {MenuItem::Exit, 3960, Row::Command, " Konec", false, exitProgram},
}};

constexpr std::array<MenuSwitchRow, kMenuSwitchCount> kSwitchRows{{
    {MenuSwitch::OnTop, 840, "Vždy navrchu"},
    {MenuSwitch::Repeat, 1080, "Přehrávat opakovaně"},
}};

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
    for (const MenuItemRow& row : kRows) {
        if (row.item == item)
            return row;
    }
    return kRows.front();  // unreachable: every item has a row
}

bool isSeparator(MenuItem item) {
    return menuRow(item).kind != MenuItemRow::Command;
}

const std::array<MenuSwitchRow, kMenuSwitchCount>& menuSwitchRows() {
    return kSwitchRows;
}

}  // namespace menu
