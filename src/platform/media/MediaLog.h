#pragma once

#include <QLoggingCategory>

// The media component's log (see platform/Log.h): a file that fails to decode, an output
// that cannot be opened or goes away.
namespace platform::log {

Q_DECLARE_LOGGING_CATEGORY(media)

}  // namespace platform::log
