/*
 * Reads the steady clock, which never goes back, truncated to whole milliseconds since its epoch.
 */
#pragma once

#include "app/dictation/ports/MonotonicClock.h"

class SteadyMonotonicClock : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};
