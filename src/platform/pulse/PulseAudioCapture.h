#pragma once

#include "platform/AudioCapture.h"
#include "platform/pulse/PulseConnection.h"

#include <memory>

// AudioCapture over libpulse: a record stream of mono 32-bit float samples on the shared connection.
class PulseAudioCapture : public AudioCapture {
public:
    explicit PulseAudioCapture(std::shared_ptr<PulseConnection> connection);

    Result start(const Request &request, Samples samples, Failure failure, std::chrono::milliseconds timeout) override;

private:
    std::shared_ptr<PulseConnection> m_connection;
};
