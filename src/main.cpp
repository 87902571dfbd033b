#include <QApplication>
#include <QDir>
#include <cstdio>

#include "adaptors/CommandLine.h"
#include "core/Program.h"
#include "platform/AppIcon.h"
#include "platform/Desktop.h"

int main(int argc, char** argv) {
    // Read before the application object exists, so --help needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const adaptors::CommandLine command =
        adaptors::parseCommandLine(arguments, QDir::currentPath());
    if (command.action != adaptors::CommandLine::Run) {
        std::fputs(command.text.toLocal8Bit().constData(),
                   command.action == adaptors::CommandLine::Print ? stdout : stderr);
        return command.exitCode();
    }

    platform::preferX11Platform();
    platform::chooseToolkitOptions();
    // Qt sees the program's name only: the arguments were read above, and one that Qt takes
    // for its own ("-platform" after "--") must not change or end the program.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Melodeck"));
    // The desktop entry's name, by which the session ties the window to it.
    QApplication::setDesktopFileName(QStringLiteral("melodeck"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setUpApplication();
    // On a worker thread while the windows are made; the main window takes it when shown.
    platform::startRenderingAppIcon();

    core::Program program;
    platform::onEndRequested([&program] { program.Shutdown(); });
    program.Form_Load();
    if (!command.file.isEmpty())
        program.openWhenRunning(command.file);
    const int status = QApplication::exec();
    platform::finishRenderingAppIcon();
    return status;
}
