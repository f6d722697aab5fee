#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// Time as the account subsystem sees it: the wall clock of its debounce stamps, and the delays of
// its retries, time-outs and the periodic refresh. The system scheduler uses QTimer on the GUI
// thread; tests drive a fake one.
class AccountScheduler {
public:
    // A repeating timer; destroying the handle stops it.
    class Repeating {
    public:
        virtual ~Repeating() = default;
    };

    virtual ~AccountScheduler() = default;

    virtual QDateTime now() const = 0;
    // Runs `action` once after `delay`, unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) = 0;
    // Runs `action` every `interval` (the first time one interval from now) until the handle is destroyed.
    virtual std::unique_ptr<Repeating> every(std::chrono::milliseconds interval, QObject *context,
                                             std::function<void()> action) = 0;

    static AccountScheduler &system();
};
