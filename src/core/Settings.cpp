#include "core/Settings.h"

#include "core/Program.h"
#include "core/ScreenFit.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"
#include "platform/NumberText.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsLocation.h"

namespace core {

namespace {

const QString kSection = QStringLiteral("General");
constexpr int kReadBuffer = 33001;

QString positionText(float twips) {
    return platform::singleToText(twips).toLower();
}

const QString& settingsPath(Program& program) {
    if (program.settingsPath.isEmpty())
        program.settingsPath = platform::settingsFilePath();
    return program.settingsPath;
}

void applySwitch(menu::PopupWindow& popup, menu::MenuSwitch which,
                 const std::optional<std::int16_t>& value) {
    if (value && platform::isCheckBoxState(*value))
        popup.setSwitchValue(which, *value);
}

}  // namespace

void LoadSettings(Program& program) {
    auto& player = program.frmPlayer();
    auto& popup = program.frmPopup();
    const platform::ProfileFile file = platform::ProfileFile::load(settingsPath(program));
    const auto read = [&file](const QString& key, const QString& defaultText) {
        return file.value(kSection, key, defaultText, kReadBuffer);
    };

    // On a native Wayland session a window cannot place itself: the position is not used.
    if (platform::windowsCanBePlaced()) {
        const float defaultLeft = platform::screenWidth() / 2 - player.Width() / 2;
        if (const auto left =
                platform::textToSingle(read(QStringLiteral("Left"), positionText(defaultLeft)))) {
            player.setLeft(*left);
        }
        const float defaultTop = platform::screenHeight() / 2 - player.Height() / 2;
        if (const auto top =
                platform::textToSingle(read(QStringLiteral("Top"), positionText(defaultTop)))) {
            player.setTop(*top);
        }
        // A position stored for a screen that is gone would leave the window out of reach.
        const ScreenPoint place =
            reachablePosition({player.Left(), player.Top(), player.Width(), player.Height()},
                              platform::screenAreas());
        if (place.Left != player.Left())
            player.setLeft(place.Left);
        if (place.Top != player.Top())
            player.setTop(place.Top);
    }
    applySwitch(popup, menu::MenuSwitch::OnTop,
                platform::textToInt16(read(QStringLiteral("OnTop"), QStringLiteral("0"))));
    applySwitch(popup, menu::MenuSwitch::Repeat,
                platform::textToInt16(read(QStringLiteral("Repeat"), QStringLiteral("1"))));
    if (const auto volume =
            platform::textToInt32(read(QStringLiteral("Volume"), QStringLiteral("50")))) {
        player.WMP.setVolume(*volume);
    }
    player.showVolumeLevel();
}

void SaveSettings(Program& program) {
    auto& player = program.frmPlayer();
    auto& popup = program.frmPopup();
    // The five writes land in one replace of the file, ending as five single writes would.
    platform::ProfileFile file = platform::ProfileFile::load(settingsPath(program));
    const bool placed = platform::windowsCanBePlaced();
    if (placed && player.WindowState() == platform::Window::Normal) {
        (void)file.setValue(kSection, QStringLiteral("Left"), positionText(player.Left()));
    }
    if (placed && player.WindowState() == platform::Window::Normal) {
        (void)file.setValue(kSection, QStringLiteral("Top"), positionText(player.Top()));
    }
    (void)file.setValue(kSection, QStringLiteral("OnTop"),
                        QString::number(popup.switchValue(menu::MenuSwitch::OnTop)));
    (void)file.setValue(kSection, QStringLiteral("Repeat"),
                        QString::number(popup.switchValue(menu::MenuSwitch::Repeat)));
    (void)file.setValue(kSection, QStringLiteral("Volume"), QString::number(player.WMP.volume()));
    (void)file.save();
}

}  // namespace core
