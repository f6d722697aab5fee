#include "account/AccountScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

bool runEventsUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(10s);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

// A delayed action is armed on its context: it runs once and leaves no timer behind, and a context that
// goes first takes the armed timer with it, so a finished request's time-out never wakes the process.
TEST(AccountSchedulerTest, ADelayedActionLivesAndDiesWithItsContext)
{
    struct Case {
        const char *name;
        bool contextGoesFirst;
    };
    const Case cases[] = {{"context stays", false}, {"context goes before the delay", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        int runs = 0;
        AccountScheduler::system().after(20ms, context.get(), [&runs] { ++runs; });
        const QList<QTimer *> armed = context->findChildren<QTimer *>();
        ASSERT_EQ(armed.size(), 1);
        const QPointer<QTimer> timer(armed.first());
        EXPECT_TRUE(timer->isActive());
        if (c.contextGoesFirst) {
            context.reset();
            EXPECT_TRUE(timer.isNull());
            QCoreApplication::processEvents();
            EXPECT_EQ(runs, 0);
            continue;
        }
        ASSERT_TRUE(runEventsUntil([&] { return runs > 0 && timer.isNull(); }));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(context->findChildren<QTimer *>().isEmpty());
    }
}

// An action that ends its own context (a reply's time-out aborting and dropping the reply) runs to its end.
TEST(AccountSchedulerTest, AnActionMayEndItsOwnContext)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    AccountScheduler::system().after(0ms, context.get(), [&] {
        context.reset();
        ran = true;
    });
    ASSERT_TRUE(runEventsUntil([&] { return ran; }));
    EXPECT_EQ(context, nullptr);
}
