#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The recording's elapsed time in whole seconds, counted from the recording's start on the steady
// clock (so an overlay rebuilt mid-recording goes on from there), updated once a second.
class RecordingTimerModel : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RecordingTimerModel(Clock clock = {}, QObject *parent = nullptr);
    ~RecordingTimerModel() override;

    // Counts from `startedAt` (now when none is given).
    void start(std::optional<std::chrono::steady_clock::time_point> startedAt = std::nullopt);
    void stop();

    double elapsedTime() const { return m_elapsedTime; }
    bool isRunning() const { return m_running; }

signals:
    void elapsedTimeChanged(double seconds);

private:
    void tick();

    Clock m_clock;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_startedAt;
    double m_elapsedTime = 0;
    bool m_running = false;
};
