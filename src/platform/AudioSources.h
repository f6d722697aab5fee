#pragma once

#include "platform/AudioSourceInfo.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The sound server's capture sources, their default, mute and volume. The implementation mirrors the
// server's state on this object's (the GUI) thread, so reads never wait; writes are sent at once and
// their results come back later through `done`, on this object's thread. The signals report what the
// server announced, after the mirror was updated.
class AudioSources : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(bool ok)>;

    using QObject::QObject;

    // True once the server answered and the mirror holds its state.
    virtual bool isReady() const = 0;
    // All sources in the server's order (ascending ids), monitors included.
    virtual QList<AudioSourceInfo> sources() const = 0;
    // The server's default source name; empty when unknown.
    virtual QString defaultSourceName() const = 0;
    // The monitor source of the default sink (what the computer plays); empty when there is none.
    virtual QString defaultSinkMonitorName() const = 0;

    std::optional<AudioSourceInfo> sourceByName(const QString &name) const
    {
        for (const auto &source : sources()) {
            if (source.name == name)
                return source;
        }
        return std::nullopt;
    }

    virtual void setDefaultSource(const QString &name, Done done = {}) = 0;
    virtual void setSourceMuted(std::uint32_t index, bool muted, Done done = {}) = 0;
    // volume: 1.0 = normal (100 %); applied to every channel.
    virtual void setSourceVolume(std::uint32_t index, float volume, Done done = {}) = 0;

    // The PulseAudio (or PipeWire-Pulse) implementation on the process-wide connection.
    static std::unique_ptr<AudioSources> createDefault();

signals:
    // The server answered (again) and the mirror was filled.
    void ready();
    // The server went away; the mirror is empty until ready() comes again.
    void lost(const QString &reason);
    void sourceAdded(const AudioSourceInfo &source);
    void sourceRemoved(const AudioSourceInfo &source);
    void sourceChanged(const AudioSourceInfo &source);
    void defaultSourceChanged(const QString &name);
};
