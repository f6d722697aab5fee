/*
 * Implements the stopwatch. Each reading subtracts the start time from a fresh call to the stored
 * clock, and restart() only moves the start.
 */
#include "core/TimeElapsed.h"

#include <cstdio>

TimeElapsed::TimeElapsed(QString name) : TimeElapsed(std::move(name), [] { return std::chrono::steady_clock::now(); })
{
}

// m_clock is declared before m_start, so it is initialised first and can be called to set the
// start.
TimeElapsed::TimeElapsed(QString name, Clock clock)
    : m_clock(std::move(clock)), m_start(m_clock()), m_name(std::move(name))
{
}

double TimeElapsed::elapsedSeconds() const
{
    return std::chrono::duration<double>(m_clock() - m_start).count();
}

QString TimeElapsed::elapsedLine(const QString &message, bool indent) const
{
    // Prints whole nanoseconds; for example, 1.5 ms prints as nanoseconds(1500000).
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock() - m_start);
    QString line;
    if (indent)
        line += QLatin1Char('\t');
    line += QStringLiteral("END OF ") + m_name + QStringLiteral(" - time elapsed: ") +
            QStringLiteral("nanoseconds(%1)").arg(nanos.count()) + QLatin1Char(' ') + message;
    return line;
}

void TimeElapsed::printElapsed(const QString &message, bool indent) const
{
    const QByteArray line = elapsedLine(message, indent).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void TimeElapsed::restart()
{
    m_start = m_clock();
}
