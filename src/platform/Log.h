#pragma once

#include <QLoggingCategory>
#include <QString>
#include <mutex>

// The program's log: what failed, once, with the path or name it failed on. Warnings and
// worse go to stderr by default; QT_LOGGING_RULES="melodeck.*=true" asks for everything.
namespace platform::log {

Q_DECLARE_LOGGING_CATEGORY(settings)  // the settings file: reading, saving, its place
Q_DECLARE_LOGGING_CATEGORY(bus)       // the session bus, its names, the single-instance handoff
Q_DECLARE_LOGGING_CATEGORY(files)     // files from outside: the command line, drops, dialogs
Q_DECLARE_LOGGING_CATEGORY(desktop)   // the window system and the desktop around the player

// A failure that may come again and again (a save that fails at every change): its warning is
// written when it first comes and when its text changes, and once more only after cleared()
// (the next attempt worked).
class RepeatedFailure {
public:
    using Category = const QLoggingCategory& (*)();
    explicit RepeatedFailure(Category category) : category_(category) {}
    void occurred(const QString& text);
    void cleared();

private:
    Category category_;
    std::mutex mutex_;
    QString last_;
};

}  // namespace platform::log
