#pragma once

#include <vector>

// Mono PCM samples in [-1, 1] at one sample rate.
struct PcmAudio {
    std::vector<float> samples;
    int sampleRate = 0;

    double duration() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};
