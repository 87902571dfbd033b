#include <QApplication>

#include "core/Program.h"
#include "platform/Desktop.h"

int main(int argc, char** argv) {
    platform::preferX11Platform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Melodeck"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setUpApplication();

    core::Program program;
    platform::onEndRequested([&program] { program.Shutdown(); });
    program.Form_Load();
    return QApplication::exec();
}
