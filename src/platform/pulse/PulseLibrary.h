#pragma once

#include <pulse/pulseaudio.h>

#include <QString>

// libpulse, opened on first use instead of linked: the library and all it pulls in (its codecs,
// systemd, gcrypt) load when the sound server is first reached, after the launch, not before main().
// Our calls go through the table: libpulse().pa_context_connect(...).
#define ORDELLA_PULSE_FUNCTIONS(X)                                                                                     \
    X(pa_channel_map_init_mono)                                                                                        \
    X(pa_context_connect)                                                                                              \
    X(pa_context_disconnect)                                                                                           \
    X(pa_context_errno)                                                                                                \
    X(pa_context_get_server_info)                                                                                      \
    X(pa_context_get_source_info_by_index)                                                                             \
    X(pa_context_get_source_info_list)                                                                                 \
    X(pa_context_get_state)                                                                                            \
    X(pa_context_new_with_proplist)                                                                                    \
    X(pa_context_set_default_source)                                                                                   \
    X(pa_context_set_source_mute_by_index)                                                                             \
    X(pa_context_set_source_volume_by_index)                                                                           \
    X(pa_context_set_state_callback)                                                                                   \
    X(pa_context_set_subscribe_callback)                                                                               \
    X(pa_context_subscribe)                                                                                            \
    X(pa_context_unref)                                                                                                \
    X(pa_cvolume_avg)                                                                                                  \
    X(pa_cvolume_set)                                                                                                  \
    X(pa_operation_cancel)                                                                                             \
    X(pa_operation_get_state)                                                                                          \
    X(pa_operation_unref)                                                                                              \
    X(pa_proplist_free)                                                                                                \
    X(pa_proplist_gets)                                                                                                \
    X(pa_proplist_new)                                                                                                 \
    X(pa_proplist_sets)                                                                                                \
    X(pa_sample_spec_valid)                                                                                            \
    X(pa_stream_connect_playback)                                                                                      \
    X(pa_stream_connect_record)                                                                                        \
    X(pa_stream_disconnect)                                                                                            \
    X(pa_stream_drain)                                                                                                 \
    X(pa_stream_drop)                                                                                                  \
    X(pa_stream_get_buffer_attr)                                                                                       \
    X(pa_stream_get_context)                                                                                           \
    X(pa_stream_get_device_name)                                                                                       \
    X(pa_stream_get_state)                                                                                             \
    X(pa_stream_new_with_proplist)                                                                                     \
    X(pa_stream_peek)                                                                                                  \
    X(pa_stream_readable_size)                                                                                         \
    X(pa_stream_set_buffer_attr)                                                                                       \
    X(pa_stream_set_read_callback)                                                                                     \
    X(pa_stream_set_state_callback)                                                                                    \
    X(pa_stream_set_write_callback)                                                                                    \
    X(pa_stream_unref)                                                                                                 \
    X(pa_stream_write)                                                                                                 \
    X(pa_strerror)                                                                                                     \
    X(pa_threaded_mainloop_free)                                                                                       \
    X(pa_threaded_mainloop_get_api)                                                                                    \
    X(pa_threaded_mainloop_in_thread)                                                                                  \
    X(pa_threaded_mainloop_lock)                                                                                       \
    X(pa_threaded_mainloop_new)                                                                                        \
    X(pa_threaded_mainloop_set_name)                                                                                   \
    X(pa_threaded_mainloop_signal)                                                                                     \
    X(pa_threaded_mainloop_start)                                                                                      \
    X(pa_threaded_mainloop_stop)                                                                                       \
    X(pa_threaded_mainloop_unlock)                                                                                     \
    X(pa_threaded_mainloop_wait)                                                                                       \
    X(pa_timeval_add)                                                                                                  \
    X(pa_usec_to_bytes)

struct PulseLibrary {
#define ORDELLA_PULSE_DECLARE(name) decltype(&::name) name = nullptr;
    ORDELLA_PULSE_FUNCTIONS(ORDELLA_PULSE_DECLARE)
#undef ORDELLA_PULSE_DECLARE

    // Why the library cannot be used (not installed, too old); empty when every function was found.
    QString error;
    bool isLoaded() const
    {
        return error.isEmpty();
    }
};

// Loaded by the first call, from any thread, and kept for the life of the process. When it is not
// loaded, every function is null: check isLoaded() before the first call.
const PulseLibrary &libpulse();
