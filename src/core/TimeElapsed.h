#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A stopwatch on the monotonic clock, started when made. Not shared between threads.
class TimeElapsed {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TimeElapsed(QString name);
    // Reads the time from `clock` instead of the steady clock (tests).
    TimeElapsed(QString name, Clock clock);

    // Seconds since the start (or the last restart()).
    double elapsedSeconds() const;

    // Prints "[\t]END OF <name> - time elapsed: <interval> <message>" to standard output, not to the log.
    void printElapsed(const QString &message, bool indent = false) const;
    // The line printElapsed() prints, without its line feed.
    QString elapsedLine(const QString &message, bool indent = false) const;

    void restart();

    const QString &name() const { return m_name; }
    std::chrono::steady_clock::time_point start() const { return m_start; }

private:
    Clock m_clock;
    std::chrono::steady_clock::time_point m_start;
    QString m_name;
};
