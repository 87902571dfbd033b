#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "core/CommandLine.h"
#include "core/Program.h"
#include "platform/AppIcon.h"
#include "platform/Desktop.h"
#include "playback/OpenFile.h"

int main(int argc, char** argv) {
    // Read before the application object exists, so --help needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const core::CommandLine command = core::parseCommandLine(arguments, QDir::currentPath());
    if (command.action != core::CommandLine::Run) {
        std::fputs(command.text.toLocal8Bit().constData(),
                   command.action == core::CommandLine::Print ? stdout : stderr);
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
    if (!command.file.isEmpty()) {
        // From the event loop, where the message box and the dialog it may lead to belong.
        QTimer::singleShot(0, &app, [&program, &command] {
            if (!program.isShutDown())
                playback::OpenPath(program, command.file);
        });
    }
    const int status = QApplication::exec();
    platform::finishRenderingAppIcon();
    return status;
}
