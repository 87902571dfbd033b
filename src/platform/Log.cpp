#include "platform/Log.h"

namespace platform::log {

Q_LOGGING_CATEGORY(settings, "melodeck.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(bus, "melodeck.bus", QtWarningMsg)
Q_LOGGING_CATEGORY(files, "melodeck.files", QtWarningMsg)
Q_LOGGING_CATEGORY(desktop, "melodeck.desktop", QtWarningMsg)

}  // namespace platform::log
