#pragma once

#include "platform/AudioSources.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseOperationTracker.h"

#include <QMap>

#include <functional>
#include <memory>

// AudioSources over libpulse: the server's source list, default source and default sink's monitor,
// kept current by subscription events. Server callbacks build plain values on the main loop's thread
// and hand them to this object's thread by queued calls; only that thread touches the mirror.
class PulseAudioSources : public AudioSources {
    Q_OBJECT

public:
    explicit PulseAudioSources(std::shared_ptr<PulseConnection> connection, QObject *parent = nullptr);
    ~PulseAudioSources() override;

    bool isReady() const override { return m_ready; }
    QList<AudioSourceInfo> sources() const override { return m_sources.values(); }
    QString defaultSourceName() const override { return m_defaultSource; }
    QString defaultSinkMonitorName() const override { return m_defaultSinkMonitor; }

    void setDefaultSource(const QString &name, Done done = {}) override;
    void setSourceMuted(std::uint32_t index, bool muted, Done done = {}) override;
    void setSourceVolume(std::uint32_t index, float volume, Done done = {}) override;

    static AudioSourceInfo fromPulse(const pa_source_info &info);

private:
    struct Snapshot;
    struct Write;

    void start();                                                               // lock held
    void onServerEvent(pa_subscription_event_type_t type, std::uint32_t index); // main loop thread
    void requestSnapshot(int generation);                                       // lock held
    void requestSource(int generation, std::uint32_t index);
    void requestServerInfo(int generation);
    void applySnapshot(int generation, const Snapshot &snapshot);
    void applySource(int generation, const AudioSourceInfo &source);
    void applyRemoval(int generation, std::uint32_t index);
    void applyDefaults(int generation, const QString &defaultSource, const QString &defaultSink);
    void updateSinkMonitor();
    // Our own mute or volume write, applied to the mirror when sent; reloadSource() undoes a refused one.
    void applyOwnWrite(std::uint32_t index, const std::function<void(AudioSourceInfo &)> &change);
    void reloadSource(std::uint32_t index);
    Done undoIfRefused(std::uint32_t index, Done done);
    std::shared_ptr<Write> makeWrite(Done done);
    void finishWrite(pa_operation *operation, const std::shared_ptr<Write> &write);
    static void writeCallback(pa_context *context, int success, void *write);

    std::shared_ptr<PulseConnection> m_connection;
    PulseOperationTracker m_operations; // lock held
    int m_subscriber = 0;               // lock held
    int m_loopGeneration = 0;           // lock held: the generation server events belong to
    int m_generation = 0;               // GUI thread

    QMap<std::uint32_t, AudioSourceInfo> m_sources;
    QString m_defaultSource;
    QString m_defaultSink;
    QString m_defaultSinkMonitor;
    bool m_ready = false;
    bool m_lostReported = false;
};
