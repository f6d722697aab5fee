/*
 * Turns a recording's meter readings into a rolling list of bar levels for the waveform overlay,
 * and runs its elapsed-time model. connect() starts the time model from the recorder's start time.
 * When the recorder has been started, it also starts a polling timer whose ticks read the average
 * power, convert it to a level and append it. The overlay size, AI-tools and timer settings are
 * cached from the defaults and decide how many bars fit.
 */
#include "overlays/VoiceWaveformOverlayView.h"

#include "audio/RecordingAudio.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "overlays/OverlaySettings.h"
#include "overlays/WaveformGeometry.h"

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

VoiceWaveformOverlayView::VoiceWaveformOverlayView(UserDefaults &defaults, RecordingTimerModel::Clock clock,
                                                   QObject *parent)
    : QObject(parent), m_defaults(defaults), m_timerModel(std::move(clock))
{
    m_levelTimer.setInterval(kLevelInterval);
    QObject::connect(&m_levelTimer, &QTimer::timeout, this, &VoiceWaveformOverlayView::levelTick);
    // Read again only when one of them changes: a settings file read every 0.03 s costs more than the drawing.
    QObject::connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        // An empty key is taken as a change to any setting.
        if (key.isEmpty() || key == OverlaySettings::overlaySize || key == OverlaySettings::showAITools ||
            key == OverlaySettings::showRecordingTimer)
            readSettings();
    });
    readSettings();
}

VoiceWaveformOverlayView::~VoiceWaveformOverlayView()
{
    log(LogLevel::info, QStringLiteral("VoiceWaveformOverlayView.deinit() - Cleaning up waveform view"));
    m_timerModel.stop();
    m_levelTimer.stop();
}

void VoiceWaveformOverlayView::readSettings()
{
    const int size = m_defaults.intValue(OverlaySettings::overlaySize);
    // A missing, zero or negative size falls back to 112.
    m_overlaySize = size > 0 ? size : 112;
    m_floatingRecordShowAITools = m_defaults.boolValue(OverlaySettings::showAITools);
    m_showRecordingTimer = m_defaults.boolValue(OverlaySettings::showRecordingTimer);
}

void VoiceWaveformOverlayView::connect(RecordingAudio *audio)
{
    log(LogLevel::info, QStringLiteral("VoiceWaveformOverlayView.connect() - Starting connection to audio recorder"));
    // The time model starts even without a recorder or a start time; it then counts from now.
    const auto startedAt = audio ? audio->recordStartTime() : std::nullopt;
    m_timerModel.start(startedAt);
    m_audio = audio;
    m_connected = true;
    // A recorder that was never started (the fallback) has no meters.
    if (!audio || !startedAt) {
        log(LogLevel::error,
            QStringLiteral("VoiceWaveformOverlayView.connect() - audio.recorder is nil! Cannot start waveform timer."));
        return;
    }
    log(LogLevel::info, QStringLiteral("VoiceWaveformOverlayView.connect() - Starting timer with 0.03s interval"));
    m_levelTimer.start();
}

int VoiceWaveformOverlayView::barCount() const
{
    // The bar count depends on the insets that the AI tools and the timer take, so it changes with
    // those settings.
    const WaveformGeometry::Insets insets = WaveformGeometry::insets(floatingRecordShowAITools(), showRecordingTimer());
    return WaveformGeometry::waveformBarCount(insets.left, insets.right, WaveformGeometry::kBarPitch, overlaySize());
}

void VoiceWaveformOverlayView::addSample(float level)
{
    // The list is kept at exactly barCount() entries, with the newest sample last. The oldest
    // samples drop off the front, and a short list is padded with zeros at the front. A settings
    // change therefore resizes it on the next sample: with 30 bars and 32 stored, the push makes
    // 33 and the first 3 go.
    const size_t n = size_t(barCount());
    m_samples.push_back(level);
    if (m_samples.size() > n)
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(m_samples.size() - n));
    else if (m_samples.size() < n)
        m_samples.insert(m_samples.begin(), n - m_samples.size(), 0.0f);
    emit samplesChanged();
}

void VoiceWaveformOverlayView::process(float decibels)
{
    const std::optional<float> level = WaveformGeometry::levelForReading(decibels);
    // A reading that levelForReading() rejects is logged and dropped, and the bars stay as they
    // were.
    if (!level) {
        log(LogLevel::warning,
            QStringLiteral("VoiceWaveformOverlayView.process() - Invalid avg value: ") + QString::number(decibels));
        return;
    }
    addSample(*level);
}

void VoiceWaveformOverlayView::levelTick()
{
    if (!m_audio) {
        log(LogLevel::warning, QStringLiteral("VoiceWaveformOverlayView timer - recorder is nil"));
        return;
    }
    m_audio->updateMeters();
    // None until the sound server delivers the first samples, and again once the recording ended.
    if (const std::optional<float> power = m_audio->averagePower())
        process(*power);
}
