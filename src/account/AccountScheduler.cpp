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
        QTimer::singleShot(delay, context, std::move(action));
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
