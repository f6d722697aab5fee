#pragma once

#include <mutex>
#include <span>

// Average (RMS) and peak power in dBFS of the samples added since the last update(), the way a
// recorder's meters report them: update() takes a reading, the getters return the last reading.
// Thread-safe: samples come from the capture thread, readings from anywhere.
class PowerMeter {
public:
    static constexpr float kSilence = -160.0f; // the floor, for digital silence

    void add(std::span<const float> samples);
    void update();
    float averagePower() const;
    float peakPower() const;
    void reset();

    static float decibels(double amplitude);

private:
    mutable std::mutex m_mutex;
    double m_sumOfSquares = 0;
    double m_peak = 0;
    long long m_count = 0;
    float m_average = kSilence;
    float m_peakReading = kSilence;
};
