#include "core/SecondLaunch.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/desktop/Desktop.h"
#include "platform/files/ParentSteps.h"
#include "platform/media/NativePath.h"
#include "player/PlayerModel.h"

namespace core {

platform::LaunchAnswer takeSecondLaunch(Program& program, const platform::LaunchRequest& launch) {
    using platform::LaunchAnswer;
    if (program.isShutDown())
        return {LaunchAnswer::Ending, {}};
    program.frmPlayer().showActivated(launch.activation);
    if (launch.path.isEmpty())
        return {};
    // As a drop is then: the file would play behind a dialog that stays open.
    if (platform::modalWindowOpen()) {
        return {LaunchAnswer::Refused,
                QStringLiteral("běžící přehrávač čeká na odpověď v dialogu, soubor se neotevřel")};
    }
    const QString path = platform::withParentStepsResolved(platform::pathFromNative(launch.path));
    const player::OpenResult check = player::PlayerModel::checkFile(path);
    program.openWhenRunning(path);
    switch (check) {
        case player::OpenResult::Played:
        case player::OpenResult::Refused:
            return {};
        case player::OpenResult::NotMp3:
            return {LaunchAnswer::Refused, QStringLiteral("Soubor „%1“: Tento soubor není ve "
                                                          "formátu MP3!")
                                               .arg(platform::displayFileName(path))};
        case player::OpenResult::Unreadable:
            break;
    }
    return {LaunchAnswer::Refused,
            QStringLiteral("Soubor „%1“ nelze otevřít.").arg(platform::displayFileName(path))};
}

}  // namespace core
