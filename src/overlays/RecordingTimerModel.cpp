/*
 * Counts a recording's elapsed whole seconds with a single-shot timer that re-arms itself on each
 * tick for the next whole-second boundary. start() zeroes the count and ticks at once. stop()
 * zeroes it and emits, so listeners show zero. The clock can be supplied and defaults to the
 * steady clock.
 */
#include "overlays/RecordingTimerModel.h"

#include "core/LogManager.h"

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

RecordingTimerModel::RecordingTimerModel(Clock clock, QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RecordingTimerModel::tick);
}

RecordingTimerModel::~RecordingTimerModel()
{
    log(LogLevel::info, QStringLiteral("RecordingTimerModel.deinit() - Cleaning up recording timer"));
}

void RecordingTimerModel::start(std::optional<std::chrono::steady_clock::time_point> startedAt)
{
    log(LogLevel::info, QStringLiteral("RecordingTimerModel.start() - Starting recording timer"));
    m_timer.stop();
    m_startedAt = startedAt.value_or(m_clock());
    m_running = true;
    m_elapsedTime = 0;
    tick();
}

void RecordingTimerModel::stop()
{
    log(LogLevel::info, QStringLiteral("RecordingTimerModel.stop() - Stopping recording timer"));
    m_timer.stop();
    m_running = false;
    m_elapsedTime = 0;
    emit elapsedTimeChanged(m_elapsedTime);
}

void RecordingTimerModel::tick()
{
    using namespace std::chrono;
    // Clamped at zero so that a start time later than now reads as 0 s, not negative.
    const auto since = std::max(m_clock() - m_startedAt, steady_clock::duration::zero());
    const auto whole = duration_cast<seconds>(since);
    const double elapsed = double(whole.count());
    if (elapsed != m_elapsedTime) {
        m_elapsedTime = elapsed;
        emit elapsedTimeChanged(m_elapsedTime);
    }
    // Wake at the next whole second of the recording, not a second after this tick.
    const auto next = duration_cast<milliseconds>(whole + seconds(1) - since) + milliseconds(1);
    // At 2.4 s, whole is 2 s and next is 600 + 1 ms; the extra millisecond puts the wake just past
    // the boundary, so the truncation there yields 3.
    m_timer.start(next);
}
