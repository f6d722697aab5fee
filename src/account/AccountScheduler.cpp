#include "account/AccountScheduler.h"

#include <QTimer>

namespace {

class QtRepeating : public AccountScheduler::Repeating {
public:
    QtRepeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> action)
    {
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(action));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class SystemScheduler : public AccountScheduler {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override
    {
        // The timer belongs to the context, so it ends with it: a request's time-out whose reply has
        // finished must not wake the idle process a minute later.
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)]() mutable {
            timer->deleteLater();
            const auto run = std::move(action); // the action may end the context, and the timer with it
            run();
        });
        timer->start(delay);
    }

    std::unique_ptr<Repeating> every(std::chrono::milliseconds interval, QObject *context,
                                     std::function<void()> action) override
    {
        return std::make_unique<QtRepeating>(interval, context, std::move(action));
    }
};

} // namespace

AccountScheduler &AccountScheduler::system()
{
    static SystemScheduler instance;
    return instance;
}
