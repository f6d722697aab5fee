#pragma once

#include "overlays/RecordingTimerModel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class RecordingAudio;
class UserDefaults;

// The recording overlay's model: the recorder's level read every 0.03 s into one linear sample per
// bar (newest last), and the elapsed time. Lives as long as the overlay that shows it. GUI thread.
class VoiceWaveformOverlayView : public QObject {
    Q_OBJECT

public:
    static constexpr int kLevelInterval = 30; // ms

    explicit VoiceWaveformOverlayView(UserDefaults &defaults, RecordingTimerModel::Clock clock = {},
                                      QObject *parent = nullptr);
    ~VoiceWaveformOverlayView() override;

    // Starts the time label and, when the recorder has been started, the level timer.
    void connect(RecordingAudio *audio);
    // The bar count for the overlay's size and the current settings.
    int barCount() const;
    // Appends one level and keeps exactly barCount() entries (zeros in front when there are fewer).
    void addSample(float level);
    // A recorder reading in dBFS: added as a level, or dropped with a warning when out of range.
    void process(float decibels);

    const std::vector<float> &samples() const { return m_samples; }
    RecordingTimerModel &timerModel() { return m_timerModel; }
    bool isLevelTimerRunning() const { return m_levelTimer.isActive(); }

    // The settings as read at the last sample (they are read afresh for each one).
    int overlaySize() const { return m_overlaySize; }
    bool floatingRecordShowAITools() const { return m_floatingRecordShowAITools; }
    bool showRecordingTimer() const { return m_showRecordingTimer; }

signals:
    void samplesChanged();

private:
    void levelTick();
    void readSettings();

    UserDefaults &m_defaults;
    std::vector<float> m_samples;
    RecordingTimerModel m_timerModel;
    QTimer m_levelTimer;
    QPointer<RecordingAudio> m_audio;
    bool m_connected = false;
    int m_overlaySize = 112;
    bool m_floatingRecordShowAITools = false;
    bool m_showRecordingTimer = true;
};
