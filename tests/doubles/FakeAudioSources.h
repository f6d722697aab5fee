#pragma once

#include "platform/AudioSources.h"

#include <QMap>
#include <QStringList>

// AudioSources in memory. Tests add and remove sources and change the default as the sound server
// would (with its signals); writes from the code under test apply at once and answer `done` later
// (queued), or fail when failWrites is set.
class FakeAudioSources : public AudioSources {
    Q_OBJECT

public:
    explicit FakeAudioSources(QObject *parent = nullptr);

    bool isReady() const override { return m_ready; }
    QList<AudioSourceInfo> sources() const override { return m_sources.values(); }
    QString defaultSourceName() const override { return m_default; }
    QString defaultSinkMonitorName() const override { return m_sinkMonitor; }

    void setDefaultSource(const QString &name, Done done = {}) override;
    void setSourceMuted(std::uint32_t index, bool muted, Done done = {}) override;
    void setSourceVolume(std::uint32_t index, float volume, Done done = {}) override;

    // The server's side.
    void setReady(bool ready);
    // Adds an input (or a monitor when monitorOf is set) with the next id; returns it.
    AudioSourceInfo addSource(const QString &description, const QString &bus = QString(),
                              const QString &monitorOf = QString(), float volume = 1.0f, bool muted = false);
    void removeSource(std::uint32_t index);
    // The id the next added source gets (the server's first source may have id 0).
    void setNextIndex(std::uint32_t index) { m_nextIndex = index; }
    void changeDefaultFromOutside(const QString &name);
    void setSinkMonitor(const QString &name) { m_sinkMonitor = name; }
    AudioSourceInfo source(std::uint32_t index) const { return m_sources.value(index); }
    std::optional<AudioSourceInfo> sourceByDescription(const QString &description) const;

    bool failWrites = false;
    QStringList setDefaultCalls;

private:
    void answer(const Done &done, bool ok);

    QMap<std::uint32_t, AudioSourceInfo> m_sources;
    QString m_default;
    QString m_sinkMonitor;
    std::uint32_t m_nextIndex = 1;
    bool m_ready = true;
};
