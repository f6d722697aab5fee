#pragma once

#include "platform/SleepMonitor.h"

// A sleep monitor the test wakes by hand.
class FakeSleepMonitor : public SleepMonitor {
    Q_OBJECT

public:
    using SleepMonitor::SleepMonitor;
    void wake() { emit didWake(); }
};
