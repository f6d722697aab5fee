#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// A single-shot timer of the input layer (the modifier hand-over, the registration retry). The
// event tap takes a factory so that tests decide when a timer fires instead of waiting on the clock.
class InputTimer {
public:
    using Timeout = std::function<void()>;
    using Factory = std::function<std::unique_ptr<InputTimer>(std::chrono::milliseconds interval, Timeout timeout)>;

    virtual ~InputTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Timers on the event loop of the calling thread.
    static Factory qtTimers();
};

class QtInputTimer final : public InputTimer {
public:
    QtInputTimer(std::chrono::milliseconds interval, Timeout timeout)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [timeout = std::move(timeout)] { timeout(); });
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

inline InputTimer::Factory InputTimer::qtTimers()
{
    return [](std::chrono::milliseconds interval, Timeout timeout) -> std::unique_ptr<InputTimer> {
        return std::make_unique<QtInputTimer>(interval, std::move(timeout));
    };
}
