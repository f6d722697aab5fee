#include "platform/RunningApplications.h"

#include "platform/linux/ProcRunningApplications.h"

std::unique_ptr<RunningApplications> RunningApplications::create()
{
    return std::make_unique<ProcRunningApplications>();
}
