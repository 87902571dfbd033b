#include "core/Launch.h"

#include <cstdio>

#include "adaptors/MediaControls.h"
#include "core/Program.h"
#include "core/SecondLaunch.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/controls/Picture.h"
#include "platform/desktop/AppIcon.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/FontConfiguration.h"
#include "platform/files/FileStatus.h"
#include "platform/files/ParentSteps.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/NativePath.h"

namespace core {

adaptors::CommandLine readCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << platform::pathFromNative(QByteArray(argv[i]));  // a file name's bytes kept
    adaptors::CommandLine command =
        adaptors::parseCommandLine(arguments, platform::currentFolder());
    command.file = platform::withParentStepsResolved(command.file);
    return command;
}

int answerCommandLine(const adaptors::CommandLine& command) {
    std::fputs(command.text.toLocal8Bit().constData(),
               command.action == adaptors::CommandLine::Print ? stdout : stderr);
    return command.exitCode();
}

Launch::Launch(char** argv, adaptors::CommandLine command)
    : command_(std::move(command)),
      // Before the application object, which takes the startup id from the environment.
      request_{platform::nativePath(command_.file), platform::launchActivationFromEnvironment()} {
    // The environment is complete before the first thread starts: setenv() frees the array
    // that getenv() on another thread may be walking (fontconfig's worker reads it hundreds
    // of times).
    platform::preferX11Platform();
    platform::chooseToolkitOptions();
    platform::MediaPlayer::describeProcess();
    // Elsewhere while the application object connects to the display.
    platform::startReadingFontConfiguration();
    // Qt sees the program's name only: the arguments were read before, and one that Qt takes
    // for its own ("-platform" after "--") must not change or end the program.
    app_ = std::make_unique<QApplication>(qtArgc_, argv);
}

Launch::~Launch() = default;

std::optional<int> Launch::claim() {
    session_.open();
    if (command_.newInstance)
        return std::nullopt;
    // A bus that cannot be reached now may come: the player is the session's one then.
    if (!session_.isConnected()) {
        instance_.serveOnceConnected();
        return std::nullopt;
    }
    switch (instance_.claim(request_, session_.connection())) {
        case platform::InstanceHandoff::HandedOver:
            return 0;
        case platform::InstanceHandoff::Refused:
            std::fputs(("melodeck: " + instance_.refusal() + u'\n').toLocal8Bit().constData(),
                       stderr);
            return 1;
        case platform::InstanceHandoff::First:
        case platform::InstanceHandoff::Alone:
            break;
    }
    return std::nullopt;
}

int Launch::run() {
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

    Program program;
    program.sessionBus = &session_;
    // A --new-instance copy never holds the single-instance name.
    program.mainPlayer = instance_.ownsName();
    platform::onEndRequested([&program] { program.Shutdown(); });
    program.Form_Load();
    if (!command_.file.isEmpty())
        program.openFromOutside(command_.file, adaptors::Way::CommandLine);
    // Launches that came during start-up are newer than the command line's file: after it.
    instance_.serve([&program](const platform::LaunchRequest& later) {
        return takeSecondLaunch(program, later);
    });
    // The media controls' main name goes with the single-instance name.
    QObject::connect(&instance_, &platform::InstanceHandoff::nameOwnedChanged, &instance_,
                     [&program](bool owned) {
                         if (adaptors::MediaControls* controls = program.mediaControls())
                             controls->useMainName(owned);
                     });
    QObject::connect(&session_, &platform::SessionConnection::reconnected, &session_,
                     [this, &program](const QDBusConnection& connection) {
                         instance_.rejoin(connection);
                         if (adaptors::MediaControls* controls = program.mediaControls())
                             controls->offer(connection, instance_.ownsName());
                     });
    session_.watch();
    QObject::connect(app_.get(), &QCoreApplication::aboutToQuit, app_.get(), [this] {
        session_.stop();
        instance_.withdraw();
    });
    const int status = QApplication::exec();
    platform::finishRenderingAppIcon();
    platform::Picture::finishParsing();
    return status;
}

}  // namespace core
