#pragma once

#include <chrono>

// Milliseconds on a clock that never goes back, for recording durations.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};
