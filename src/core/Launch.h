#pragma once

#include <QApplication>
#include <memory>
#include <optional>

#include "adaptors/CommandLine.h"
#include "platform/session/InstanceHandoff.h"
#include "platform/session/SessionBus.h"

namespace core {

// The arguments as the program was given them: a file name's bytes kept, a relative name
// taken against the working folder and its ".." steps as the kernel takes them. Read before
// the application object exists, so --help needs no display.
adaptors::CommandLine readCommandLine(int argc, char** argv);
// For a command line that does not start the player: what it prints, and the exit code.
int answerCommandLine(const adaptors::CommandLine& command);

// One start of the player: the toolkit prepared, the claim on the session's one player, and
// the player's run.
class Launch {
public:
    Launch(char** argv, adaptors::CommandLine command);
    ~Launch();

    // Hands the launch to the player already running in the session, before any window is
    // made. The exit code when this process ends here; nothing when it runs the player.
    std::optional<int> claim();
    // Runs the player until it ends; the exit code.
    int run();

private:
    adaptors::CommandLine command_;
    platform::LaunchRequest request_;
    int qtArgc_ = 1;
    std::unique_ptr<QApplication> app_;
    platform::SessionConnection session_;
    platform::InstanceHandoff instance_;
};

}  // namespace core
