/*
 * Accumulates the sum of squares, the peak and the sample count under the mutex in add(). update()
 * folds them into dB readings and clears the sums, so each reading covers only the samples since
 * the previous update. reset() also returns both readings to the floor.
 */
#include "audio/PowerMeter.h"

#include <algorithm>
#include <cmath>

float PowerMeter::decibels(double amplitude)
{
    // Amplitude 1.0 gives 0 dB and 0.5 about -6.02 dB; zero, negative values and anything below
    // 1e-8 give -160.
    if (amplitude <= 0)
        return kSilence;
    return std::max(kSilence, float(20.0 * std::log10(amplitude)));
}

void PowerMeter::add(std::span<const float> samples)
{
    // The sums are built before the lock is taken, so the capture thread holds it only briefly.
    double sum = 0;
    float peak = 0;
    for (float s : samples) {
        sum += double(s) * s;
        peak = std::max(peak, std::fabs(s));
    }
    std::lock_guard lock(m_mutex);
    m_sumOfSquares += sum;
    m_peak = std::max(m_peak, double(peak));
    m_count += (long long)samples.size();
}

void PowerMeter::update()
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0)
        return; // nothing new: keep the last reading
    m_average = decibels(std::sqrt(m_sumOfSquares / double(m_count)));
    m_peakReading = decibels(m_peak);
    m_sumOfSquares = 0;
    m_peak = 0;
    m_count = 0;
}

float PowerMeter::averagePower() const
{
    std::lock_guard lock(m_mutex);
    return m_average;
}

float PowerMeter::peakPower() const
{
    std::lock_guard lock(m_mutex);
    return m_peakReading;
}

void PowerMeter::reset()
{
    std::lock_guard lock(m_mutex);
    m_sumOfSquares = 0;
    m_peak = 0;
    m_count = 0;
    m_average = kSilence;
    m_peakReading = kSilence;
}
