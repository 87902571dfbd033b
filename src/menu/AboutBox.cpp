#include "menu/AboutBox.h"
#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/MessageBox.h"

namespace menu {

// The four texts are settings of the build (see the root CMakeLists.txt).
QString aboutText() {
    const QString paragraphBreak = QStringLiteral("\r\n\r\n");
    return QStringLiteral(MELODECK_ABOUT_CREDIT_TOOLS) + paragraphBreak +
           QStringLiteral(MELODECK_ABOUT_CREDIT_SKIN) + paragraphBreak +
           QStringLiteral("E-mail:\t\t") + QStringLiteral(MELODECK_ABOUT_EMAIL) +
           QStringLiteral("\r\nHome page:\t") + QStringLiteral(MELODECK_ABOUT_HOMEPAGE);
}

QString aboutCaption() {
    return QStringLiteral("O programu ") + core::kAppTitle;
}

void showAbout(core::Program& program) {
    platform::messageBox(&program.frmPlayer(), aboutText(), platform::MbInformation,
                         aboutCaption());
}

}  // namespace menu
