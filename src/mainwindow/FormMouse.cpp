#include "mainwindow/Dragging.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/PopupMenu.h"
#include "platform/WindowMove.h"

namespace mainwindow {

void Form_MouseDown(core::Program& program, std::int16_t, std::int16_t, float, float) {
    platform::startWindowMove(&program.frmPlayer());
}

void Form_MouseUp(core::Program& program, std::int16_t Button, std::int16_t, float, float) {
    if (Button == platform::RightButton)
        menu::ShowPopupMenu(program);
}

}  // namespace mainwindow
