#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

namespace core {

class Program;

// The settings' keys in the order they are written.
enum class SettingKey { Left, Top, OnTop, Repeat, Volume };
inline constexpr int kSettingKeyCount = 5;

// What each key held when the program read the file (its text there, or the value taken for
// a key it lacks) or last saved it: a key whose value is still that is written only where the
// file lacks it, so a second player sharing the file keeps what it saved meanwhile.
using SettingsBaseline = std::array<std::optional<QString>, kSettingKeyCount>;

// Reads the settings file and applies the window position, the two switches and the volume.
void LoadSettings(Program& program);
// Writes the window position (while the window is in its normal state), the two switches
// and the volume to the settings file: each key whose value changed since it was read or
// last saved, and each key the file does not have.
void SaveSettings(Program& program);

// Saves the settings a little after the user changed one, so that an end that comes without
// warning (a killed session, a power cut) loses nothing; changes in quick succession (a drag,
// several steps of the volume) make one save. A change still waiting is saved at once on
// every end that leaves a moment: the event loop's end, the session saving its state, and
// an exit() from within the toolkit (the X server gone).
class SettingsSaver : public QObject {
public:
    explicit SettingsSaver(Program& program);
    ~SettingsSaver() override;
    void changed();
    // Saves a change still waiting now.
    void flush();
    void stop();

private:
    Program& program_;
    QTimer timer_;
    bool pending_ = false;
};

}  // namespace core
