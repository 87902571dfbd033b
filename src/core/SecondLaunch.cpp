#include "core/SecondLaunch.h"

#include "adaptors/FileFromOutside.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/media/NativePath.h"

namespace core {

platform::LaunchAnswer takeSecondLaunch(Program& program, const platform::LaunchRequest& launch) {
    using platform::LaunchAnswer;
    if (program.isShutDown())
        return {LaunchAnswer::Ending, {}};
    program.frmPlayer().showActivated(launch.activation);
    if (launch.path.isEmpty())
        return {};
    // The launch has already left '..' to the kernel; what comes here is an absolute path.
    const adaptors::OutsideOutcome outcome =
        program.openFromOutside(platform::pathFromNative(launch.path), adaptors::Way::Launch);
    if (outcome.refusal == player::Refusal::Ending)
        return {LaunchAnswer::Ending, outcome.reason};
    if (!outcome.taken())
        return {LaunchAnswer::Refused, outcome.reason};
    return {};
}

}  // namespace core
