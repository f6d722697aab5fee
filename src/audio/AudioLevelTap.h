#pragma once

#include "audio/AudioLevelSource.h"

#include <memory>

class AudioCapture;
class SerialWorker;

// Levels of the sound server's default source: a capture stream of its own at 16 kHz, cut into
// buffers of 1024 frames. The capture thread only measures; the levels are handed to the GUI thread.
class AudioLevelTap : public AudioLevelSource {
public:
    AudioLevelTap();
    AudioLevelTap(std::shared_ptr<AudioCapture> capture, std::shared_ptr<SerialWorker> worker);
    ~AudioLevelTap() override;

    void start(Levels levels, Failure failure) override;
    void stop() override;

private:
    struct Receiver;
    struct Stream;

    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<SerialWorker> m_worker;
    std::shared_ptr<Receiver> m_receiver;
    std::shared_ptr<Stream> m_stream;
};
