/*
 * Defines the log categories, which write warnings and worse by default, and the filter that drops
 * a warning repeating the last one.
 */
#include "platform/Log.h"

namespace platform::log {

Q_LOGGING_CATEGORY(settings, "melodeck.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(bus, "melodeck.bus", QtWarningMsg)
Q_LOGGING_CATEGORY(files, "melodeck.files", QtWarningMsg)
Q_LOGGING_CATEGORY(desktop, "melodeck.desktop", QtWarningMsg)

void RepeatedFailure::occurred(const QString& text) {
    // Held over comparing, storing and writing, so two threads failing with the same text write it
    // once.
    const std::lock_guard lock(mutex_);
    if (text == last_)
        return;
    last_ = text;
    qCWarning(category_).noquote() << text;
}

void RepeatedFailure::cleared() {
    const std::lock_guard lock(mutex_);
    last_.clear();
}

}  // namespace platform::log
