#pragma once

// Continuous voice to text: speech cut into utterances by silence.
class ContinuousSpeech {
public:
    virtual ~ContinuousSpeech() = default;
    virtual bool isActive() const = 0;
    virtual void startMonitoring() = 0;
    // Inactive when it returns.
    virtual void stopMonitoring() = 0;
};
