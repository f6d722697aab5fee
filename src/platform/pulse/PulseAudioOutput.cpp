/*
 * Starts one playback stream per call: builds a PulsePlaybackStream holding the samples and finish
 * callback, starts it under the connection's lock and hands ownership to the caller.
 */
#include "platform/pulse/PulseAudioOutput.h"

#include "platform/pulse/PulsePlaybackStream.h"

PulseAudioOutput::PulseAudioOutput(std::shared_ptr<PulseConnection> connection) : m_connection(std::move(connection)) {}

std::unique_ptr<AudioOutputStream> PulseAudioOutput::play(std::vector<float> samples, int sampleRate, float volume,
                                                          QObject *context, Finished finished)
{
    auto stream = std::make_unique<PulsePlaybackStream>(m_connection, std::move(samples), context, std::move(finished));
    PulseConnection::Lock lock(*m_connection);
    stream->startLocked(sampleRate, volume);
    return stream;
}
