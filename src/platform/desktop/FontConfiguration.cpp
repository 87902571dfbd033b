/*
 * Runs FcInit() on a worker thread and keeps its future in a function-local static, through which
 * the finishing call waits for it.
 */
#include "platform/desktop/FontConfiguration.h"

#include <fontconfig/fontconfig.h>
#include <future>

#include "platform/Log.h"

namespace platform {

namespace {

std::future<void>& reading() {
    static std::future<void> done;
    return done;
}

}  // namespace

void startReadingFontConfiguration() {
    if (!reading().valid())
        reading() = std::async(std::launch::async, [] {
            if (!FcInit())
                qCWarning(log::desktop) << "the font configuration could not be read (FcInit)";
        });
}

void finishReadingFontConfiguration() {
    // get() empties the future, so another finishing call returns at once.
    if (reading().valid())
        reading().get();
}

}  // namespace platform
