#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <vector>

// Time that moves only when the test says so, and the delayed calls that fall due on the way.
class FakeClock {
public:
    qint64 now = 0;

    std::function<qint64()> nowFunction()
    {
        return [this] { return now; };
    }
    std::function<void(int, std::function<void()>)> callLaterFunction()
    {
        return [this](int delayMs, std::function<void()> call) {
            m_pending.push_back({now + delayMs, std::move(call)});
        };
    }

    // Moves to `ms`, running every call due by then in time order.
    void advanceTo(qint64 ms)
    {
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const Pending &a, const Pending &b) { return a.due < b.due; });
            if (next == m_pending.end() || next->due > ms)
                break;
            now = next->due;
            auto call = std::move(next->call);
            m_pending.erase(next);
            call();
        }
        now = ms;
    }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        qint64 due;
        std::function<void()> call;
    };
    std::vector<Pending> m_pending;
};
