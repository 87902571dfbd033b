/*
 * Fills the callback slots of the two windows, their views and the outside-file adaptor with
 * lambdas that hand each request to the part that carries it out. The lambdas keep references into
 * the program, so the popup window and its view must exist before this runs and must not be
 * replaced afterwards.
 */
#include "core/Wiring.h"

#include "adaptors/FileFromOutside.h"
#include "adaptors/MediaControls.h"
#include "core/Program.h"
#include "core/Settings.h"
#include "mainwindow/OpenFile.h"
#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/MenuView.h"
#include "menu/PopupMenu.h"
#include "menu/PopupWindow.h"
#include "player/PlayerModel.h"

namespace core {

void wireEvents(Program& program) {
    auto& playerView = program.playerView();
    auto& menuView = program.menuView();
    playerView.MenuRequested = [&menuView] { menu::ShowPopupMenu(menuView); };
    playerView.MenuRequestedAt = [&menuView](platform::Twips left, platform::Twips top) {
        menu::ShowPopupMenuAt(menuView, left, top);
    };
    menuView.boxOwner = &program.frmPlayer();
    menuView.ShownChanged = [&playerView](bool shown) { playerView.setTopmostSuspended(shown); };
    menuView.OpenRequested = [&playerView] { mainwindow::OpenFile(playerView); };
    menuView.MinimizeRequested = [&program] {
        program.frmPlayer().setWindowStateValue(platform::Window::Minimized);
    };
    // This is the save at the end: shutdown stops the delayed saver, then unloads the popup before
    // the main window, so the position is read before that window unloads.
    program.frmPopup().QueryUnload = [&program] { SaveSettings(program); };
    auto& fromOutside = program.fromOutside();
    // Busy is looked up at each call, not fixed when wired.
    program.frmPlayer().TakesFiles = [&fromOutside] { return !fromOutside.busy(); };
    program.frmPlayer().FileDropped = [&fromOutside](const QString& path) {
        fromOutside.open(path, adaptors::Way::Drop);
    };
    fromOutside.Tell = [&playerView](const QString& text, bool dialogAfter) {
        mainwindow::tellRefused(playerView, text, dialogAfter);
    };
    fromOutside.DialogStartsAt = [&program](const QString& path) {
        program.frmPlayer().CD.InitDir = path;
    };
    playerView.bind();
    menuView.bind();
}

}  // namespace core
