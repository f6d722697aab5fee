#pragma once

#include "platform/pulse/PulseHandles.h"

#include <list>
#include <memory>

// Keeps the operations an owner started together with the state their callbacks use, so the state
// lives until the operation is over, and cancels what is still running when the owner goes away.
// Used with the main loop's lock held.
class PulseOperationTracker {
public:
    struct Payload : std::enable_shared_from_this<Payload> {
        virtual ~Payload() = default;
    };

    PulseOperationTracker() = default;
    ~PulseOperationTracker() { cancelAll(); }
    PulseOperationTracker(const PulseOperationTracker &) = delete;
    PulseOperationTracker &operator=(const PulseOperationTracker &) = delete;

    // Takes the operation (may be null: then nothing is kept) and the state its callback uses; one
    // payload may serve a chain of operations.
    void add(pa_operation *operation, std::shared_ptr<Payload> payload)
    {
        prune();
        if (operation)
            m_running.push_back({PulseOperation(operation), std::move(payload)});
    }

    void cancelAll()
    {
        for (auto &entry : m_running) {
            if (libpulse().pa_operation_get_state(entry.operation.get()) == PA_OPERATION_RUNNING)
                libpulse().pa_operation_cancel(entry.operation.get());
        }
        m_running.clear();
    }

private:
    void prune()
    {
        m_running.remove_if([](const Entry &entry) {
            return libpulse().pa_operation_get_state(entry.operation.get()) != PA_OPERATION_RUNNING;
        });
    }

    struct Entry {
        PulseOperation operation;
        std::shared_ptr<Payload> payload;
    };
    std::list<Entry> m_running;
};
