#pragma once

#include <pulse/pulseaudio.h>

namespace platform {

// The functions of PulseAudio's client library the media component calls, from the library
// loaded when they are first needed, as SDL's are: a program that never plays a file does not
// load it, and a machine without it still plays through SDL.
struct PulseLibrary {
    decltype(&pa_threaded_mainloop_new) threaded_mainloop_new;
    decltype(&pa_threaded_mainloop_free) threaded_mainloop_free;
    decltype(&pa_threaded_mainloop_start) threaded_mainloop_start;
    decltype(&pa_threaded_mainloop_stop) threaded_mainloop_stop;
    decltype(&pa_threaded_mainloop_lock) threaded_mainloop_lock;
    decltype(&pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
    decltype(&pa_threaded_mainloop_wait) threaded_mainloop_wait;
    decltype(&pa_threaded_mainloop_signal) threaded_mainloop_signal;
    decltype(&pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
    decltype(&pa_threaded_mainloop_set_name) threaded_mainloop_set_name;
    decltype(&pa_proplist_new) proplist_new;
    decltype(&pa_proplist_free) proplist_free;
    decltype(&pa_proplist_sets) proplist_sets;
    decltype(&pa_context_new_with_proplist) context_new_with_proplist;
    decltype(&pa_context_unref) context_unref;
    decltype(&pa_context_set_state_callback) context_set_state_callback;
    decltype(&pa_context_connect) context_connect;
    decltype(&pa_context_disconnect) context_disconnect;
    decltype(&pa_context_get_state) context_get_state;
    decltype(&pa_context_rttime_new) context_rttime_new;
    decltype(&pa_stream_new_with_proplist) stream_new_with_proplist;
    decltype(&pa_stream_unref) stream_unref;
    decltype(&pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback;
    decltype(&pa_stream_connect_playback) stream_connect_playback;
    decltype(&pa_stream_disconnect) stream_disconnect;
    decltype(&pa_stream_get_state) stream_get_state;
    decltype(&pa_stream_write) stream_write;
    decltype(&pa_stream_cork) stream_cork;
    decltype(&pa_stream_flush) stream_flush;
    decltype(&pa_stream_update_timing_info) stream_update_timing_info;
    decltype(&pa_stream_get_timing_info) stream_get_timing_info;
    decltype(&pa_stream_proplist_update) stream_proplist_update;
    decltype(&pa_operation_unref) operation_unref;
    decltype(&pa_operation_get_state) operation_get_state;
    decltype(&pa_rtclock_now) rtclock_now;
};

// Loads the library on the first call, from any thread; stays loaded. Null when the library
// or one of the functions is missing: the output is then SDL's.
const PulseLibrary* pulseLibrary();

}  // namespace platform
