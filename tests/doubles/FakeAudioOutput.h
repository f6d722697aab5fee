#pragma once

#include "platform/AudioOutput.h"

#include <QPointer>

#include <memory>
#include <vector>

// AudioOutput that plays nothing: it keeps what it was given; finishCurrent() ends the newest sound.
class FakeAudioOutput : public AudioOutput {
public:
    struct Played {
        std::vector<float> samples;
        int sampleRate = 0;
        float volume = 0;
        std::shared_ptr<bool> alive; // false once the stream was destroyed
        QPointer<QObject> context;
        Finished finished;
    };

    std::unique_ptr<AudioOutputStream> play(std::vector<float> samples, int sampleRate, float volume, QObject *context,
                                            Finished finished) override;

    // Reports the end of the newest sound (if its stream still exists).
    void finishCurrent(bool ok = true);

    std::vector<Played> played;
};
