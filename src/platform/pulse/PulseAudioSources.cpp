/*
 * Keeps a copy of the sound server's capture sources and its default source and sink on the
 * object's thread. Each ready connection makes start() take a new generation and request a
 * snapshot (server info, then the source list); subscription events then request single sources or
 * server info. libpulse callbacks only copy data and post apply* calls to the object, where an
 * answer whose generation differs from m_generation is dropped, so replies for a lost or earlier
 * connection change nothing. Writes post their result the same way; mute and volume writes also
 * update the copy at once and reload the source when refused.
 */
#include "platform/pulse/PulseAudioSources.h"

#include "platform/pulse/PulseLibrary.h"

#include <algorithm>
#include <cmath>
#include <vector>

// One payload serves both chained requests of a snapshot: the server info fills the defaults, the
// list fills sources.
struct PulseAudioSources::Snapshot : PulseOperationTracker::Payload {
    PulseAudioSources *self = nullptr;
    int generation = 0;
    QString defaultSource;
    QString defaultSink;
    std::vector<AudioSourceInfo> sources;
};

// Payload of one write; carries the caller's callback until the server answers.
struct PulseAudioSources::Write : PulseOperationTracker::Payload {
    PulseAudioSources *self = nullptr;
    Done done;
};

namespace {

// Payload of a single lookup; generation is the one current when the request was made.
struct Lookup : PulseOperationTracker::Payload {
    PulseAudioSources *self = nullptr;
    int generation = 0;
};

// libpulse fields may be null; they become an empty string.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

PulseAudioSources::PulseAudioSources(std::shared_ptr<PulseConnection> connection, QObject *parent)
    : AudioSources(parent), m_connection(std::move(connection))
{
    qRegisterMetaType<AudioSourceInfo>();
    connect(m_connection.get(), &PulseConnection::ready, this, [this] {
        // start() issues requests on the context, so it runs under the connection's lock.
        PulseConnection::Lock lock(*m_connection);
        start();
    });
    connect(m_connection.get(), &PulseConnection::lost, this, [this](const QString &reason) {
        const bool wasReady = m_ready;
        // -1 makes every answer still on its way stale, and reloadSource() checks it, until
        // start() sets a new generation.
        m_generation = -1; // nothing in flight counts any more
        m_ready = false;
        m_sources.clear();
        m_defaultSource.clear();
        m_defaultSink.clear();
        m_defaultSinkMonitor.clear();
        // lost is emitted after a ready period, or once while never ready, so repeated failed
        // attempts report only the first; a later snapshot resets m_lostReported.
        if (wasReady || !m_lostReported)
            emit lost(reason);
        m_lostReported = true;
    });
    PulseConnection::Lock lock(*m_connection);
    // Server events reach onServerEvent() until the destructor removes this subscriber.
    m_subscriber = m_connection->addSubscriber(
        [this](pa_subscription_event_type_t type, std::uint32_t index) { onServerEvent(type, index); });
    // When the connection is already ready, its ready signal has passed, so the first snapshot is
    // requested here.
    if (m_connection->isReady())
        start();
}

PulseAudioSources::~PulseAudioSources()
{
    // The subscriber and all pending operations are removed under the lock, before the members
    // their callbacks reach go away.
    PulseConnection::Lock lock(*m_connection);
    m_connection->removeSubscriber(m_subscriber);
    m_operations.cancelAll();
}

AudioSourceInfo PulseAudioSources::fromPulse(const pa_source_info &info)
{
    AudioSourceInfo source;
    source.index = info.index;
    source.name = text(info.name);
    source.description = text(info.description);
    // A source without a property list gets no bus.
    if (info.proplist)
        source.bus = text(libpulse().pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS));
    // monitorOfSink stays empty for ordinary inputs; updateSinkMonitor() relies on that.
    if (info.monitor_of_sink != PA_INVALID_INDEX)
        source.monitorOfSink = text(info.monitor_of_sink_name);
    source.channels = info.channel_map.channels;
    // Volume is the channel average relative to normal volume, e.g. an average of 32768 against
    // PA_VOLUME_NORM 65536 gives 0.5; above-normal volume gives values over 1.
    source.volume = float(libpulse().pa_cvolume_avg(&info.volume)) / float(PA_VOLUME_NORM);
    source.muted = info.mute != 0;
    return source;
}

void PulseAudioSources::start()
{
    // Without a ready context the generation stays as it is and nothing is requested.
    if (!m_connection->isReady() || !m_connection->context())
        return;
    // Called on the GUI thread: a new generation makes answers for an earlier connection stale.
    m_generation = ++m_loopGeneration;
    // The snapshot carries this generation, so applySnapshot() accepts it only while no later
    // start() or loss has happened.
    requestSnapshot(m_generation);
}

void PulseAudioSources::requestSnapshot(int generation)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->self = this;
    snapshot->generation = generation;
    pa_operation *op = libpulse().pa_context_get_server_info(
        m_connection->context(),
        [](pa_context *context, const pa_server_info *info, void *userdata) {
            auto *snap = static_cast<Snapshot *>(userdata);
            // A failed server info leaves both defaults empty; the source list is still requested.
            if (info) {
                snap->defaultSource = text(info->default_source_name);
                snap->defaultSink = text(info->default_sink_name);
            }
            // The list operation is tracked with the same shared payload, so the snapshot lives as
            // long as either request is pending.
            pa_operation *list = libpulse().pa_context_get_source_info_list(
                context,
                [](pa_context *, const pa_source_info *source, int eol, void *userdata) {
                    auto *snap = static_cast<Snapshot *>(userdata);
                    // eol 0 delivers one source; a positive eol ends the list and posts the
                    // finished snapshot.
                    if (eol == 0 && source) {
                        snap->sources.push_back(fromPulse(*source));
                        return;
                    }
                    if (eol < 0)
                        return; // the context failed; lost() follows
                    // The posted call gets its own copy, so it does not depend on the payload
                    // still existing when it runs.
                    Snapshot copy = *snap;
                    QMetaObject::invokeMethod(
                        snap->self, [self = snap->self, copy] { self->applySnapshot(copy.generation, copy); },
                        Qt::QueuedConnection);
                },
                snap);
            snap->self->m_operations.add(list, snap->shared_from_this());
        },
        snapshot.get());
    m_operations.add(op, snapshot);
}

void PulseAudioSources::requestSource(int generation, std::uint32_t index)
{
    auto lookup = std::make_shared<Lookup>();
    lookup->self = this;
    lookup->generation = generation;
    pa_operation *op = libpulse().pa_context_get_source_info_by_index(
        m_connection->context(), index,
        [](pa_context *, const pa_source_info *source, int eol, void *userdata) {
            auto *request = static_cast<Lookup *>(userdata);
            // Only a real entry is posted; the end marker and a source that vanished meanwhile
            // post nothing.
            if (eol != 0 || !source)
                return;
            const AudioSourceInfo info = fromPulse(*source);
            QMetaObject::invokeMethod(
                request->self,
                [self = request->self, generation = request->generation, info] { self->applySource(generation, info); },
                Qt::QueuedConnection);
        },
        lookup.get());
    m_operations.add(op, lookup);
}

void PulseAudioSources::requestServerInfo(int generation)
{
    auto lookup = std::make_shared<Lookup>();
    lookup->self = this;
    lookup->generation = generation;
    pa_operation *op = libpulse().pa_context_get_server_info(
        m_connection->context(),
        [](pa_context *, const pa_server_info *info, void *userdata) {
            auto *request = static_cast<Lookup *>(userdata);
            // A failed request posts nothing, leaving the defaults as they were.
            if (!info)
                return;
            const QString source = text(info->default_source_name);
            const QString sink = text(info->default_sink_name);
            QMetaObject::invokeMethod(
                request->self,
                [self = request->self, generation = request->generation, source, sink] {
                    self->applyDefaults(generation, source, sink);
                },
                Qt::QueuedConnection);
        },
        lookup.get());
    m_operations.add(op, lookup);
}

void PulseAudioSources::onServerEvent(pa_subscription_event_type_t type, std::uint32_t index)
{
    // Events carry m_loopGeneration, not m_generation: after a loss the two differ, so events from
    // then on are dropped in the apply* calls.
    const int generation = m_loopGeneration;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
        // A removal needs nothing from the server, so it is posted directly with the index.
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            QMetaObject::invokeMethod(
                this, [this, generation, index] { applyRemoval(generation, index); }, Qt::QueuedConnection);
        else
            requestSource(generation, index);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        // Any server event may have moved the default source or sink, so both are asked for again.
        requestServerInfo(generation);
    }
}

void PulseAudioSources::applySnapshot(int generation, const Snapshot &snapshot)
{
    if (generation != m_generation)
        return;
    // A snapshot replaces the whole map, including sources stored before it arrived.
    m_sources.clear();
    for (const auto &source : snapshot.sources)
        m_sources.insert(source.index, source);
    m_defaultSource = snapshot.defaultSource;
    m_defaultSink = snapshot.defaultSink;
    updateSinkMonitor();
    // Only now do later changes emit signals.
    m_ready = true;
    m_lostReported = false;
    emit ready();
}

void PulseAudioSources::applySource(int generation, const AudioSourceInfo &source)
{
    if (generation != m_generation)
        return;
    const auto existing = m_sources.constFind(source.index);
    const bool isNew = existing == m_sources.cend();
    // Every field is compared, so a notification that changed nothing emits no signal.
    const bool changed = isNew || existing->name != source.name || existing->description != source.description ||
                         existing->bus != source.bus || existing->monitorOfSink != source.monitorOfSink ||
                         existing->channels != source.channels || existing->volume != source.volume ||
                         existing->muted != source.muted;
    // Before the first snapshot a source is stored silently; the snapshot then replaces the map
    // anyway.
    m_sources.insert(source.index, source);
    if (!m_ready || !changed)
        return;
    // The source may be, or have stopped being, the default sink's monitor.
    updateSinkMonitor();
    if (isNew)
        emit sourceAdded(source);
    else
        emit sourceChanged(source);
}

void PulseAudioSources::applyRemoval(int generation, std::uint32_t index)
{
    if (generation != m_generation)
        return;
    const auto it = m_sources.find(index);
    // An index not in the map, e.g. removed twice, is ignored.
    if (it == m_sources.end())
        return;
    const AudioSourceInfo removed = *it;
    m_sources.erase(it);
    if (!m_ready)
        return;
    updateSinkMonitor();
    emit sourceRemoved(removed);
}

void PulseAudioSources::applyDefaults(int generation, const QString &defaultSource, const QString &defaultSink)
{
    if (generation != m_generation)
        return;
    // The sink is stored even when unchanged; only a change of the default source is signalled.
    m_defaultSink = defaultSink;
    updateSinkMonitor();
    if (defaultSource == m_defaultSource)
        return;
    m_defaultSource = defaultSource;
    if (m_ready)
        emit defaultSourceChanged(defaultSource);
}

void PulseAudioSources::updateSinkMonitor()
{
    m_defaultSinkMonitor.clear();
    for (const auto &source : std::as_const(m_sources)) {
        // The empty check keeps ordinary sources, whose monitorOfSink is empty, from matching when
        // no default sink is known; the first match in the map's iteration order wins.
        if (!m_defaultSink.isEmpty() && source.monitorOfSink == m_defaultSink) {
            m_defaultSinkMonitor = source.name;
            return;
        }
    }
}

std::shared_ptr<PulseAudioSources::Write> PulseAudioSources::makeWrite(Done done)
{
    auto write = std::make_shared<Write>();
    write->self = this;
    write->done = std::move(done);
    return write;
}

// An operation that could not be sent fails through the event loop, so done never runs inside the
// setter.
void PulseAudioSources::finishWrite(pa_operation *operation, const std::shared_ptr<Write> &write)
{
    if (operation) {
        m_operations.add(operation, write);
        return;
    }
    if (write->done)
        QMetaObject::invokeMethod(
            this, [done = write->done] { done(false); }, Qt::QueuedConnection);
}

void PulseAudioSources::setDefaultSource(const QString &name, Done done)
{
    auto write = makeWrite(std::move(done));
    PulseConnection::Lock lock(*m_connection);
    pa_operation *op = nullptr;
    if (m_connection->isReady() && m_connection->context())
        op = libpulse().pa_context_set_default_source(m_connection->context(), name.toUtf8().constData(),
                                                      &PulseAudioSources::writeCallback, write.get());
    finishWrite(op, write);
}

void PulseAudioSources::setSourceMuted(std::uint32_t index, bool muted, Done done)
{
    // The wrapped callback reloads the source when the write is refused or never sent.
    auto write = makeWrite(undoIfRefused(index, std::move(done)));
    pa_operation *op = nullptr;
    {
        PulseConnection::Lock lock(*m_connection);
        if (m_connection->isReady() && m_connection->context())
            op = libpulse().pa_context_set_source_mute_by_index(m_connection->context(), index, muted ? 1 : 0,
                                                                &PulseAudioSources::writeCallback, write.get());
        finishWrite(op, write);
    }
    // The local copy changes only when the request actually went out.
    if (op)
        applyOwnWrite(index, [muted](AudioSourceInfo &source) { source.muted = muted; });
}

void PulseAudioSources::setSourceVolume(std::uint32_t index, float volume, Done done)
{
    auto write = makeWrite(undoIfRefused(index, std::move(done)));
    const auto it = m_sources.constFind(index);
    // The channel count comes from the local copy; an unknown source has 0 channels, so nothing is
    // sent and done receives false.
    const int channels = it == m_sources.cend() ? 0 : it->channels;
    pa_operation *op = nullptr;
    pa_cvolume levels;
    {
        PulseConnection::Lock lock(*m_connection);
        if (channels > 0 && channels <= int(PA_CHANNELS_MAX) && m_connection->isReady() && m_connection->context()) {
            // The level is clamped to 0 up to PA_VOLUME_MAX and scaled, e.g. 0.5 becomes 32768 and
            // a negative value 0.
            const double raw = std::clamp(double(volume), 0.0, double(PA_VOLUME_MAX) / PA_VOLUME_NORM) * PA_VOLUME_NORM;
            libpulse().pa_cvolume_set(&levels, unsigned(channels), pa_volume_t(std::lround(raw)));
            op = libpulse().pa_context_set_source_volume_by_index(m_connection->context(), index, &levels,
                                                                  &PulseAudioSources::writeCallback, write.get());
        }
        finishWrite(op, write);
    }
    if (op) {
        // The stored volume is read back from the levels sent, so it includes the rounding.
        const float applied = float(libpulse().pa_cvolume_avg(&levels)) / float(PA_VOLUME_NORM);
        applyOwnWrite(index, [applied](AudioSourceInfo &source) { source.volume = applied; });
    }
}

AudioSources::Done PulseAudioSources::undoIfRefused(std::uint32_t index, Done done)
{
    // A refusal reloads the source from the server, undoing the optimistic update made by
    // applyOwnWrite().
    return [this, index, done = std::move(done)](bool ok) {
        if (!ok)
            reloadSource(index);
        if (done)
            done(ok);
    };
}

void PulseAudioSources::applyOwnWrite(std::uint32_t index, const std::function<void(AudioSourceInfo &)> &change)
{
    // Reads right after our own write (the dictation's level check follows the choice at once) must
    // see it; the server's change event confirms it later, and a refused write reloads the source.
    const auto it = m_sources.find(index);
    if (it == m_sources.end())
        return;
    AudioSourceInfo updated = *it;
    change(updated);
    // An update that changes neither volume nor mute emits nothing.
    if (updated.volume == it->volume && updated.muted == it->muted)
        return;
    *it = updated;
    emit sourceChanged(updated);
}

void PulseAudioSources::reloadSource(std::uint32_t index)
{
    PulseConnection::Lock lock(*m_connection);
    // After a loss m_generation is -1, so no reload is requested until the next snapshot.
    if (m_generation >= 0 && m_connection->isReady() && m_connection->context())
        requestSource(m_generation, index);
}

void PulseAudioSources::writeCallback(pa_context *, int success, void *userdata)
{
    auto *write = static_cast<Write *>(userdata);
    // The result is posted to the object's thread; libpulse's success value maps to true when
    // non-zero.
    if (write->done)
        QMetaObject::invokeMethod(
            write->self, [done = write->done, ok = success != 0] { done(ok); }, Qt::QueuedConnection);
}
