/*
 * Deleters that let unique_ptr release libpulse operations and property lists through the
 * functions of the loaded library.
 */
#pragma once

#include "platform/pulse/PulseLibrary.h"

#include <memory>

// unique_ptr owners for libpulse objects.
struct PulseOperationUnref {
    void operator()(pa_operation *op) const { libpulse().pa_operation_unref(op); }
};
using PulseOperation = std::unique_ptr<pa_operation, PulseOperationUnref>;

struct PulseProplistFree {
    void operator()(pa_proplist *list) const { libpulse().pa_proplist_free(list); }
};
using PulseProplist = std::unique_ptr<pa_proplist, PulseProplistFree>;
