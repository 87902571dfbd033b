#include "core/Settings.h"

#include <QGuiApplication>
#include <utility>

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/Log.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/ScreenFit.h"
#include "platform/settings/NumberText.h"
#include "platform/settings/ProfileFile.h"
#include "platform/settings/SettingsLocation.h"
#include "player/PlayerModel.h"

namespace core {

namespace {

const QString kSection = QStringLiteral("General");
constexpr int kReadBuffer = 33001;
// A save follows the last change by this long: long enough that a drag or a run of volume
// steps makes one save, short enough that a session killed soon after loses nothing.
constexpr int kSaveDelayMilliseconds = 1500;
// No value is ever this; a read that gives it found no key.
const QString kMissing = QStringLiteral("\x01");

const std::array<QString, kSettingKeyCount> kKeys = {
    QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("OnTop"),
    QStringLiteral("Repeat"), QStringLiteral("Volume")};

const QString& keyName(SettingKey key) {
    return kKeys[static_cast<size_t>(key)];
}

QString positionText(float twips) {
    return platform::singleToText(twips).toLower();
}

const QString& settingsPath(Program& program) {
    if (program.settingsPath.isEmpty()) {
        program.settingsPath = platform::settingsFilePath();
        qCDebug(platform::log::settings).noquote() << "settings file:" << program.settingsPath;
    }
    return program.settingsPath;
}

// A stored value the setting does not take is skipped, as an unreadable one is.
void notTaken(SettingKey key, const QString& text) {
    qCDebug(platform::log::settings).noquote()
        << "stored value not taken:" << keyName(key) + u'=' + text;
}

std::optional<QString> storedText(const platform::ProfileFile& file, SettingKey key) {
    const QString text = file.value(kSection, keyName(key), kMissing, kReadBuffer);
    if (text == kMissing)
        return std::nullopt;
    return text;
}

void applySwitch(player::PlayerModel& model, player::Switch which, SettingKey key,
                 const QString& text) {
    const std::optional<std::int16_t> value = platform::textToInt16(text);
    if (value && platform::isCheckBoxState(*value)) {
        model.setSwitchValue(which, *value);
    } else {
        notTaken(key, text);
    }
}

// The value each key is written with now; none for the position of a window that is not in
// its normal state, or that cannot place itself.
std::array<std::optional<QString>, kSettingKeyCount> currentTexts(Program& program) {
    auto& player = program.frmPlayer();
    auto& model = program.model();
    std::array<std::optional<QString>, kSettingKeyCount> texts;
    if (platform::windowsCanBePlaced() && player.WindowState() == platform::Window::Normal) {
        texts[static_cast<size_t>(SettingKey::Left)] = positionText(player.Left());
        texts[static_cast<size_t>(SettingKey::Top)] = positionText(player.Top());
    }
    texts[static_cast<size_t>(SettingKey::OnTop)] =
        QString::number(model.switchValue(player::Switch::OnTop));
    texts[static_cast<size_t>(SettingKey::Repeat)] =
        QString::number(model.switchValue(player::Switch::Repeat));
    texts[static_cast<size_t>(SettingKey::Volume)] = QString::number(model.volume());
    return texts;
}

}  // namespace

void LoadSettings(Program& program) {
    auto& player = program.frmPlayer();
    auto& model = program.model();
    const platform::ProfileFile file = platform::ProfileFile::load(settingsPath(program));
    const auto read = [&file](SettingKey key, const QString& defaultText) {
        return file.value(kSection, keyName(key), defaultText, kReadBuffer);
    };

    // On a native Wayland session a window cannot place itself: the position is not used.
    if (platform::windowsCanBePlaced()) {
        const float defaultLeft = platform::screenWidth() / 2 - player.Width() / 2;
        const QString leftText = read(SettingKey::Left, positionText(defaultLeft));
        if (const auto left = platform::textToSingle(leftText)) {
            player.setLeft(*left);
        } else {
            notTaken(SettingKey::Left, leftText);
        }
        const float defaultTop = platform::screenHeight() / 2 - player.Height() / 2;
        const QString topText = read(SettingKey::Top, positionText(defaultTop));
        if (const auto top = platform::textToSingle(topText)) {
            player.setTop(*top);
        } else {
            notTaken(SettingKey::Top, topText);
        }
        // A position stored for a screen that is gone would leave the window out of reach.
        const platform::ScreenPoint place = platform::reachablePosition(
            {player.Left(), player.Top(), player.Width(), player.Height()},
            platform::screenAreas());
        if (place.Left != player.Left())
            player.setLeft(place.Left);
        if (place.Top != player.Top())
            player.setTop(place.Top);
    }
    applySwitch(model, player::Switch::OnTop, SettingKey::OnTop,
                read(SettingKey::OnTop, QStringLiteral("0")));
    applySwitch(model, player::Switch::Repeat, SettingKey::Repeat,
                read(SettingKey::Repeat, QStringLiteral("1")));
    const QString volumeText = read(SettingKey::Volume, QStringLiteral("50"));
    if (const auto volume = platform::textToInt32(volumeText)) {
        model.restoreVolume(*volume);
    } else {
        notTaken(SettingKey::Volume, volumeText);
    }

    // What the run starts from: the file's text of a key, or the value taken in its place.
    const auto applied = currentTexts(program);
    for (size_t i = 0; i < kSettingKeyCount; ++i) {
        const std::optional<QString> stored = storedText(file, SettingKey(i));
        program.settingsBaseline[i] = stored ? stored : applied[i];
    }
}

void SaveSettings(Program& program) {
    // The writes land in one replace of the file, ending as single writes would.
    platform::ProfileFile file = platform::ProfileFile::load(settingsPath(program));
    const auto texts = currentTexts(program);
    SettingsBaseline saved = program.settingsBaseline;
    bool anyWritten = false;
    for (int i = 0; i < kSettingKeyCount; ++i) {
        const auto& text = texts[static_cast<size_t>(i)];
        if (!text)
            continue;
        const auto key = static_cast<SettingKey>(i);
        const bool changed = text != program.settingsBaseline[static_cast<size_t>(i)];
        if (changed || !storedText(file, key)) {
            (void)file.setValue(kSection, keyName(key), *text);
            saved[static_cast<size_t>(i)] = text;
            anyWritten = true;
        }
    }
    if (anyWritten && file.save())
        program.settingsBaseline = saved;
}

SettingsSaver::SettingsSaver(Program& program) : program_(program) {
    timer_.setSingleShot(true);
    timer_.setInterval(kSaveDelayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &SettingsSaver::flush);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SettingsSaver::flush);
    connect(qApp, &QGuiApplication::saveStateRequest, this, &SettingsSaver::flush);
    platform::onExitWithoutEnd([this] { flush(); });
}

SettingsSaver::~SettingsSaver() {
    platform::onExitWithoutEnd(nullptr);
}

void SettingsSaver::changed() {
    if (program_.isShutDown())
        return;
    pending_ = true;
    timer_.start();
}

void SettingsSaver::flush() {
    if (!std::exchange(pending_, false))
        return;
    timer_.stop();
    if (!program_.isShutDown())
        SaveSettings(program_);
}

void SettingsSaver::stop() {
    pending_ = false;
    timer_.stop();
}

}  // namespace core
