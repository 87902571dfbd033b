/*
 * Defines the media log category, which lets warnings and worse through by default.
 */
#include "platform/media/MediaLog.h"

namespace platform::log {

Q_LOGGING_CATEGORY(media, "melodeck.media", QtWarningMsg)

}  // namespace platform::log
