/*
 * Joins the credits and contact lines set at build time into one text and shows it in an
 * information box owned by the view's boxOwner window.
 */
#include "menu/AboutBox.h"

#include "menu/MenuView.h"
#include "platform/controls/MessageBox.h"
#include "player/AppTitle.h"

namespace menu {

// The four texts are settings of the build (see the root CMakeLists.txt).
QString aboutText() {
    const QString paragraphBreak = QStringLiteral("\r\n\r\n");
    // Each setting has to be a plain string literal, because QStringLiteral builds its string at
    // compile time.
    return QStringLiteral(MELODECK_ABOUT_CREDIT_TOOLS) + paragraphBreak +
           QStringLiteral(MELODECK_ABOUT_CREDIT_SKIN) + paragraphBreak +
           QStringLiteral("E-mail:\t\t") + QStringLiteral(MELODECK_ABOUT_EMAIL) +
           QStringLiteral("\r\nHome page:\t") + QStringLiteral(MELODECK_ABOUT_HOMEPAGE);
}

QString aboutCaption() {
    return QStringLiteral("O programu ") + player::kAppTitle;
}

void showAbout(MenuView& view) {
    platform::messageBox(view.boxOwner, aboutText(), platform::MbInformation, aboutCaption());
}

}  // namespace menu
