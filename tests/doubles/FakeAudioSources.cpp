/*
 * Keeps the sources in a map keyed by index. The test-side calls emit the server's signals at
 * once. Writes from the code under test change state at once but answer done through a queued
 * call, so the answer runs only after control returns to the event loop.
 */
#include "FakeAudioSources.h"

FakeAudioSources::FakeAudioSources(QObject *parent) : AudioSources(parent) {}

void FakeAudioSources::answer(const Done &done, bool ok)
{
    if (done)
        QMetaObject::invokeMethod(
            this, [done, ok] { done(ok); }, Qt::QueuedConnection);
}

void FakeAudioSources::setDefaultSource(const QString &name, Done done)
{
    // Every request is logged, even one that fails; this write also fails while not ready, unlike
    // the mute and volume writes, which only need an existing index.
    setDefaultCalls << name;
    if (failWrites || !m_ready) {
        answer(done, false);
        return;
    }
    // defaultSourceChanged is queued after the done answer and only when the name differs, so
    // setting the current default again emits nothing.
    const bool changed = name != m_default;
    m_default = name;
    answer(done, true);
    if (changed)
        QMetaObject::invokeMethod(
            this, [this, name] { emit defaultSourceChanged(name); }, Qt::QueuedConnection);
}

void FakeAudioSources::setSourceMuted(std::uint32_t index, bool muted, Done done)
{
    if (failWrites || !m_sources.contains(index)) {
        answer(done, false);
        return;
    }
    m_sources[index].muted = muted;
    answer(done, true);
}

void FakeAudioSources::setSourceVolume(std::uint32_t index, float volume, Done done)
{
    if (failWrites || !m_sources.contains(index)) {
        answer(done, false);
        return;
    }
    m_sources[index].volume = volume;
    answer(done, true);
}

void FakeAudioSources::setReady(bool ready)
{
    m_ready = ready;
    if (ready)
        emit this->ready();
    else
        emit lost(QStringLiteral("test"));
}

AudioSourceInfo FakeAudioSources::addSource(const QString &description, const QString &bus, const QString &monitorOf,
                                            float volume, bool muted)
{
    AudioSourceInfo info;
    info.index = m_nextIndex++;
    info.name = QStringLiteral("source_%1").arg(info.index);
    info.description = description;
    info.bus = bus;
    info.monitorOfSink = monitorOf;
    info.channels = 1;
    info.volume = volume;
    info.muted = muted;
    m_sources.insert(info.index, info);
    // The first non-monitor source added becomes the default when none is set; a monitor never
    // becomes the default.
    if (m_default.isEmpty() && !info.isMonitor())
        m_default = info.name;
    emit sourceAdded(info);
    return info;
}

void FakeAudioSources::removeSource(std::uint32_t index)
{
    // An unknown index still emits a default-constructed info, because take() returns one when the
    // key is absent.
    const AudioSourceInfo info = m_sources.take(index);
    emit sourceRemoved(info);
}

void FakeAudioSources::changeDefaultFromOutside(const QString &name)
{
    m_default = name;
    emit defaultSourceChanged(name);
}

std::optional<AudioSourceInfo> FakeAudioSources::sourceByDescription(const QString &description) const
{
    for (const auto &source : m_sources) {
        if (source.description == description)
            return source;
    }
    return std::nullopt;
}
