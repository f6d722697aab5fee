#pragma once

#include "platform/AudioOutput.h"
#include "platform/pulse/PulseConnection.h"

#include <memory>

// AudioOutput over libpulse: one playback stream per sound on the shared connection.
class PulseAudioOutput : public AudioOutput {
public:
    explicit PulseAudioOutput(std::shared_ptr<PulseConnection> connection);

    std::unique_ptr<AudioOutputStream> play(std::vector<float> samples, int sampleRate, float volume, QObject *context,
                                            Finished finished) override;

private:
    std::shared_ptr<PulseConnection> m_connection;
};
