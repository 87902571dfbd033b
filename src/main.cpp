#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "adaptors/CommandLine.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/controls/Picture.h"
#include "platform/desktop/AppIcon.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/FontConfiguration.h"
#include "platform/files/FileStatus.h"
#include "platform/media/NativePath.h"
#include "platform/session/InstanceHandoff.h"

namespace {

// A later launch in the session, taken by the running player: its file comes as a dropped
// one does, and the window comes to the front. A refusal goes back to the launch.
platform::LaunchAnswer takeLaunch(core::Program& program, const platform::LaunchRequest& launch) {
    if (program.isShutDown())
        return {platform::LaunchAnswer::Ending, {}};
    program.frmPlayer().showActivated(launch.activation);
    if (launch.path.isEmpty())
        return {};
    const player::OutsideOutcome outcome =
        program.openFromOutside(platform::pathFromNative(launch.path), player::Way::Launch);
    if (outcome.refusal == player::Refusal::Ending)
        return {platform::LaunchAnswer::Ending, outcome.reason};
    if (!outcome.taken())
        return {platform::LaunchAnswer::Refused, outcome.reason};
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the application object exists, so --help needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << platform::pathFromNative(QByteArray(argv[i]));  // a file name's bytes kept
    const adaptors::CommandLine command =
        adaptors::parseCommandLine(arguments, platform::currentFolder());
    if (command.action != adaptors::CommandLine::Run) {
        std::fputs(command.text.toLocal8Bit().constData(),
                   command.action == adaptors::CommandLine::Print ? stdout : stderr);
        return command.exitCode();
    }
    // Before the application object too, which takes the startup id from the environment.
    const platform::LaunchRequest launch{platform::nativePath(command.file),
                                         platform::launchActivationFromEnvironment()};

    // Elsewhere while the application object connects to the display.
    platform::startReadingFontConfiguration();
    platform::preferX11Platform();
    platform::chooseToolkitOptions();
    // Qt sees the program's name only: the arguments were read above, and one that Qt takes
    // for its own ("-platform" after "--") must not change or end the program.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // A player already running in the session takes the launch, before any window is made.
    platform::InstanceHandoff instance;
    if (!command.newInstance) {
        switch (instance.claim(launch)) {
            case platform::InstanceHandoff::HandedOver:
                return 0;
            case platform::InstanceHandoff::Refused:
                std::fputs(("melodeck: " + instance.refusal() + u'\n').toLocal8Bit().constData(),
                           stderr);
                return 1;
            case platform::InstanceHandoff::First:
            case platform::InstanceHandoff::Alone:
                break;
        }
    }
    QApplication::setApplicationName(QStringLiteral("Melodeck"));
    // The desktop entry's name, by which the session ties the window to it.
    QApplication::setDesktopFileName(QStringLiteral("melodeck"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::finishReadingFontConfiguration();
    platform::setUpApplication();
    // On a worker thread while the windows are made; the main window takes it when shown.
    platform::startRenderingAppIcon();
    // Also elsewhere: the skin and the buttons, read while the windows measure their texts.
    platform::Picture::startParsing(mainwindow::PlayerWindow::picturesAtStart());

    core::Program program;
    platform::onEndRequested([&program] { program.Shutdown(); });
    program.Form_Load();
    if (!command.file.isEmpty())
        program.openFromOutside(command.file, player::Way::CommandLine);
    // Launches that came during start-up are newer than the command line's file: after it.
    instance.serve(
        [&program](const platform::LaunchRequest& later) { return takeLaunch(program, later); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [&instance] { instance.withdraw(); });
    const int status = QApplication::exec();
    platform::finishRenderingAppIcon();
    platform::Picture::finishParsing();
    return status;
}
