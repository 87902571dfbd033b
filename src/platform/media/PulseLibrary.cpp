/*
 * Fills a table of function pointers from PulseAudio's client library at run time, so the program
 * needs no link-time dependency on it. The first request for the table opens the library and looks
 * up each function by name. The outcome, a complete table or null, is kept in a static and handed
 * to every later caller.
 */
#include "platform/media/PulseLibrary.h"

#include "platform/media/LoadedLibrary.h"

namespace platform {
namespace {

// The name with its ABI version, which is what runtime packages install; the plain .so link
// usually comes with development packages.
constexpr const char* kLibraryName = "libpulse.so.0";

// True only when every lookup succeeded. After false the table may be partly filled, so it must
// not be handed out.
bool load(PulseLibrary& pa) {
    void* library = openLibrary(kLibraryName);
    if (!library)
        return false;
    // The chain stops at the first failure: without pa_stream_cork, stream_flush and the members
    // after it are not looked up. The compiler cannot check that a string matches its member, so a
    // new function needs the same name in both places.
    return resolve(library, "pa_threaded_mainloop_new", pa.threaded_mainloop_new) &&
           resolve(library, "pa_threaded_mainloop_free", pa.threaded_mainloop_free) &&
           resolve(library, "pa_threaded_mainloop_start", pa.threaded_mainloop_start) &&
           resolve(library, "pa_threaded_mainloop_stop", pa.threaded_mainloop_stop) &&
           resolve(library, "pa_threaded_mainloop_lock", pa.threaded_mainloop_lock) &&
           resolve(library, "pa_threaded_mainloop_unlock", pa.threaded_mainloop_unlock) &&
           resolve(library, "pa_threaded_mainloop_wait", pa.threaded_mainloop_wait) &&
           resolve(library, "pa_threaded_mainloop_signal", pa.threaded_mainloop_signal) &&
           resolve(library, "pa_threaded_mainloop_get_api", pa.threaded_mainloop_get_api) &&
           resolve(library, "pa_threaded_mainloop_set_name", pa.threaded_mainloop_set_name) &&
           resolve(library, "pa_proplist_new", pa.proplist_new) &&
           resolve(library, "pa_proplist_free", pa.proplist_free) &&
           resolve(library, "pa_proplist_sets", pa.proplist_sets) &&
           resolve(library, "pa_context_new_with_proplist", pa.context_new_with_proplist) &&
           resolve(library, "pa_context_unref", pa.context_unref) &&
           resolve(library, "pa_context_set_state_callback", pa.context_set_state_callback) &&
           resolve(library, "pa_context_connect", pa.context_connect) &&
           resolve(library, "pa_context_disconnect", pa.context_disconnect) &&
           resolve(library, "pa_context_get_state", pa.context_get_state) &&
           resolve(library, "pa_context_rttime_new", pa.context_rttime_new) &&
           resolve(library, "pa_stream_new_with_proplist", pa.stream_new_with_proplist) &&
           resolve(library, "pa_stream_unref", pa.stream_unref) &&
           resolve(library, "pa_stream_set_state_callback", pa.stream_set_state_callback) &&
           resolve(library, "pa_stream_set_write_callback", pa.stream_set_write_callback) &&
           resolve(library, "pa_stream_connect_playback", pa.stream_connect_playback) &&
           resolve(library, "pa_stream_disconnect", pa.stream_disconnect) &&
           resolve(library, "pa_stream_get_state", pa.stream_get_state) &&
           resolve(library, "pa_stream_write", pa.stream_write) &&
           resolve(library, "pa_stream_cork", pa.stream_cork) &&
           resolve(library, "pa_stream_flush", pa.stream_flush) &&
           resolve(library, "pa_stream_update_timing_info", pa.stream_update_timing_info) &&
           resolve(library, "pa_stream_get_timing_info", pa.stream_get_timing_info) &&
           resolve(library, "pa_stream_proplist_update", pa.stream_proplist_update) &&
           resolve(library, "pa_operation_unref", pa.operation_unref) &&
           resolve(library, "pa_operation_get_state", pa.operation_get_state) &&
           resolve(library, "pa_rtclock_now", pa.rtclock_now);
}

}  // namespace

const PulseLibrary* pulseLibrary() {
    // The language runs this initializer once, and threads arriving meanwhile wait for it. A
    // failure is kept too: null stays null until the process ends, with no second attempt.
    static const PulseLibrary* const loaded = [] {
        // Static, so that the returned address outlives the lambda; the braces start every pointer
        // at null.
        static PulseLibrary pa{};
        return load(pa) ? &pa : nullptr;
    }();
    return loaded;
}

}  // namespace platform
