#pragma once

#include "platform/RunningApplications.h"

class FakeRunningApplications final : public RunningApplications {
public:
    QStringList names;

    QStringList processNames() const override { return names; }
};
