/*
 * Keeps the list of input devices built from the sound server's non-monitor sources, picks one by
 * a fixed order of rules, and makes it the server's default source, storing the pick in
 * UserDefaults. The two listeners it owns call back into selectOptimalInputDevice, which first
 * runs refreshMicDevices to rebuild m_mics from AudioSources and then chooses over that list.
 * Writing the default sets m_suppressNextInputCallback, so the default-source listener skips the
 * echo of its own change. Mute, volume and default lookups scan the server's current source list
 * by index on every call.
 */
#include "audio/MicrophoneManager.h"

#include "audio/AudioPlatform.h"
#include "audio/DefaultInputDeviceListener.h"
#include "audio/InputDeviceListener.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "platform/AudioSources.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Only the transport type's raw name; the selection log puts it after the device name.
QString displayName(const MicDevice &device)
{
    return rawValue(device.transportType);
}

} // namespace

// The public constructor takes the same three parts, so another instance can be built on other
// sources and defaults.
MicrophoneManager &MicrophoneManager::shared()
{
    // Lives for the process, like the sound server connection it listens to.
    static MicrophoneManager *const instance = new MicrophoneManager(
        AudioPlatform::shared().sources(), &AudioPlatform::shared().sleepMonitor(), UserDefaults::standard());
    return *instance;
}

MicrophoneManager::MicrophoneManager(AudioSources &sources, SleepMonitor *sleepMonitor, UserDefaults &defaults,
                                     QObject *parent)
    : QObject(parent), m_sources(sources), m_defaults(defaults)
{
    // Initial values for the four settings keys: last id -1, external microphones preferred, no
    // user pick, and level raising on.
    m_defaults.registerDefaults({
        {QString::fromLatin1(kLastKnownInputDeviceID), -1},
        {QString::fromLatin1(kPreferExternalMicrophone), true},
        {QString::fromLatin1(kUserSelectedMicDeviceName), QString()},
        {QString::fromLatin1(kSetMicrophoneLevelToMaximum), true},
    });
    // The default-source listener is created and subscribed before any selection can run.
    m_inputDeviceHelper = std::make_unique<DefaultInputDeviceListener>(*this);
    m_inputDeviceHelper->listenForDefaultInputDeviceChange();
    // Its constructor connects to source add and remove, and to wake when sleepMonitor is
    // non-null.
    m_deviceListener = std::make_unique<InputDeviceListener>(*this, sleepMonitor);
    log(LogLevel::info, QStringLiteral("MicrophoneManager.init()"));

    // The first choice needs the server's answer; it is made again whenever the server comes back, with
    // a forced refresh (an earlier refresh may just have been refused for want of the server).
    connect(&m_sources, &AudioSources::ready, this, [this] { selectOptimalInputDevice(true, true); });
    // A lost server is only logged; the device list and selection stay until the next refresh.
    connect(&m_sources, &AudioSources::lost, this, [](const QString &reason) {
        log(LogLevel::warning, QStringLiteral("MicrophoneManager - sound server not reachable: ") + reason);
    });
    // When the server is already connected, the first choice is queued to the event loop instead
    // of waiting for ready; it is not forced, so it runs under the throttle.
    if (m_sources.isReady())
        QTimer::singleShot(0, this, [this] { selectOptimalInputDevice(true, false); });
}

MicrophoneManager::~MicrophoneManager() = default;

// Case- and space-insensitive: " PCI " gives builtin and "USB" gives usb; any bus not in the
// table, including an empty one, gives unknown.
MicDeviceTransportType MicrophoneManager::transportTypeForBus(const QString &bus)
{
    static const QMap<QString, MicDeviceTransportType> table{
        {QStringLiteral("usb"), MicDeviceTransportType::usb},
        {QStringLiteral("bluetooth"), MicDeviceTransportType::bluetooth},
        // A sound card's own input (PCI, ISA or a system-on-chip codec).
        {QStringLiteral("pci"), MicDeviceTransportType::builtin},
        {QStringLiteral("isa"), MicDeviceTransportType::builtin},
        {QStringLiteral("platform"), MicDeviceTransportType::builtin},
        {QStringLiteral("firewire"), MicDeviceTransportType::firewire},
        {QStringLiteral("ieee1394"), MicDeviceTransportType::firewire},
        {QStringLiteral("thunderbolt"), MicDeviceTransportType::thunderbolt},
        {QStringLiteral("hdmi"), MicDeviceTransportType::hdmi},
        {QStringLiteral("displayport"), MicDeviceTransportType::displayPort},
    };
    return table.value(bus.trimmed().toLower(), MicDeviceTransportType::unknown);
}

// Keyed by description, so two input devices with the same description collapse into one entry,
// and the later source's bus wins; the map is logged in key order.
QMap<QString, MicDeviceTransportType> MicrophoneManager::listOfAVCaptureDevices() const
{
    QMap<QString, MicDeviceTransportType> devices;
    for (const auto &source : m_sources.sources()) {
        if (!source.isMonitor())
            devices.insert(source.description, transportTypeForBus(source.bus));
    }
    QStringList entries;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        entries << QStringLiteral("\"%1\": %2").arg(it.key(), rawValue(it.value()));
    log(LogLevel::info, QStringLiteral("listOfAVCaptureDevices() - avCaptureDevices: [") +
                            entries.join(QStringLiteral(", ")) + QLatin1Char(']'));
    return devices;
}

std::variant<bool, MicrophoneError> MicrophoneManager::refreshMicDevices(const QString &caller, bool force)
{
    const QString prefix = QStringLiteral("refreshMicDevices(caller: ") + caller + QStringLiteral(") - ");
    // Re-entry guard: a call made while a rebuild is running returns false and leaves m_mics
    // untouched.
    if (m_refreshingMicDevices) {
        log(LogLevel::warning, prefix + QStringLiteral("already refreshing, skipping method call"));
        return false;
    }
    // Only unforced calls are throttled, and only they stamp m_lastRefreshTime. Example: stamp
    // 100.00 s, call at 100.08 s gives a gap of 0.08 ≤ 0.1 and is skipped; a call at 100.15 s runs
    // and stamps 100.15.
    if (!force) {
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        if (now - m_lastRefreshTime <= kMinRefreshInterval) {
            log(LogLevel::info, prefix + QStringLiteral("skipped (too frequent)"));
            return false;
        }
        m_lastRefreshTime = now;
    }
    m_refreshingMicDevices = true;
    // The transport map is read and logged before the readiness check.
    const auto transports = listOfAVCaptureDevices();
    if (!m_sources.isReady()) {
        // The busy flag is cleared on this early return, so later refreshes are not refused.
        m_refreshingMicDevices = false;
        return MicrophoneError{QStringLiteral("the sound server is not reachable")};
    }
    QList<MicDevice> fresh;
    for (const auto &source : m_sources.sources()) {
        // Monitors and sources with no channels are skipped; the id is the server's source index,
        // and the transport is looked up by description in the map.
        if (source.isMonitor() || source.channels < 1)
            continue;
        fresh.append(MicDevice{source.index, source.description,
                               transports.value(source.description, MicDeviceTransportType::unknown)});
    }
    // Replaced whole, and micsChanged is emitted even when the list is unchanged.
    m_mics = fresh;
    emit micsChanged();
    QString line = prefix + QStringLiteral("freshMics (") + QString::number(fresh.size()) + QStringLiteral("):");
    for (const auto &mic : std::as_const(fresh))
        line += QStringLiteral("\n   • ") + describe(mic);
    log(LogLevel::info, line);
    m_refreshingMicDevices = false;
    return true;
}

std::optional<MicDevice> MicrophoneManager::selectOptimalInputDevice(bool ignoreUserSelection, bool forceRefresh)
{
    QStringList names;
    for (const auto &mic : std::as_const(m_mics))
        names << mic.name;
    log(LogLevel::info, QStringLiteral("selectOptimalInputDevice() - shared.mics: [") +
                            names.join(QStringLiteral(", ")) + QStringLiteral("] - ignoreUserSelection: ") +
                            boolText(ignoreUserSelection));

    // The result is ignored: when the refresh is skipped or fails, the choice runs on the previous
    // m_mics.
    refreshMicDevices(QStringLiteral("Microphone.selectOptimalInputDevice()"), forceRefresh);

    // Externals are taken from the refreshed list: a microphone plugged in just now is the one the
    // device-added call must switch to. With one attached, the stored pick does not count.
    QList<MicDevice> external;
    for (const auto &mic : std::as_const(m_mics)) {
        if (isExternal(mic.transportType))
            external.append(mic);
    }
    // Example: ignoreUserSelection false and one microphone whose transport isExternal accepts
    // gives true, so the remembered pick is not consulted even if it names another device.
    const bool shouldIgnoreUserSelection = ignoreUserSelection || !external.isEmpty();
    const QString userChoice = m_defaults.stringValue(QString::fromLatin1(kUserSelectedMicDeviceName));
    log(LogLevel::info, QStringLiteral("selectOptimalInputDevice() - userSelectedMicDeviceName: ") + userChoice +
                            QStringLiteral(" / shouldIgnoreUserSelection: ") + boolText(shouldIgnoreUserSelection));

    // Rules in order: remembered user pick, the external device with the highest id when external
    // is preferred, the lowest-id device that is neither continuity nor virtual, then the lowest
    // continuity device, then the lowest virtual one.
    std::optional<MicDevice> chosen;
    QString reason;
    // Matches by name, and the first of equal names wins; an empty stored name, or one no longer
    // in the list, leaves no choice yet.
    if (!shouldIgnoreUserSelection && !userChoice.isEmpty()) {
        for (const auto &mic : std::as_const(m_mics)) {
            if (mic.name == userChoice) {
                chosen = mic;
                reason = QStringLiteral("userSelectedMicDevice");
                break;
            }
        }
    }
    // The highest id counts as most recent: among externals with ids 4 and 9, the choice is 9.
    if (!chosen && m_defaults.boolValue(QString::fromLatin1(kPreferExternalMicrophone)) && !external.isEmpty()) {
        chosen = *std::max_element(external.cbegin(), external.cend(),
                                   [](const MicDevice &a, const MicDevice &b) { return a.id < b.id; });
        reason = QStringLiteral("recentestExternalMic");
    }
    // The lowest id among the devices the predicate accepts, with the first in list order winning
    // a tie; none when nothing matches.
    const auto lowest = [this](auto predicate) -> std::optional<MicDevice> {
        std::optional<MicDevice> best;
        for (const auto &mic : std::as_const(m_mics)) {
            if (predicate(mic) && (!best || mic.id < best->id))
                best = mic;
        }
        return best;
    };
    // This step accepts every transport except continuity and virtual, so the two steps after it
    // only run when the list holds nothing else.
    if (!chosen) {
        chosen = lowest([](const MicDevice &mic) {
            return mic.transportType != MicDeviceTransportType::continuity &&
                   mic.transportType != MicDeviceTransportType::virtual_;
        });
        reason = QStringLiteral("oldestNonContinuityOrVirtualMic");
    }
    if (!chosen) {
        chosen = lowest([](const MicDevice &mic) { return mic.transportType == MicDeviceTransportType::continuity; });
        reason = QStringLiteral("continuityMic");
    }
    if (!chosen) {
        chosen = lowest([](const MicDevice &mic) { return mic.transportType == MicDeviceTransportType::virtual_; });
        reason = QStringLiteral("virtualMic");
    }
    // With an empty list, the selection is cleared to the empty MicDevice, which also skips the
    // volume raise, and the server default is left alone.
    if (!chosen) {
        log(LogLevel::warning, QStringLiteral("selectOptimalInputDevice() - UNABLE TO SELECT A MICROPHONE"));
        setSelectedMic(MicDevice{});
        log(LogLevel::info, QStringLiteral("selectOptimalInputDevice() - selected mic: "));
        return std::nullopt;
    }
    log(LogLevel::info, QStringLiteral("selectOptimalInputDevice() - ") + reason + QStringLiteral(": ") + chosen->name +
                            QStringLiteral(" (") + displayName(*chosen) + QLatin1Char(')'));
    // The default is requested before the selection is published to selectedMicChanged observers.
    setSystemDefaultInputDevice(*chosen, MicSelectionOrigin::automatic);
    setSelectedMic(*chosen);
    log(LogLevel::info, QStringLiteral("selectOptimalInputDevice() - selected mic: ") + chosen->name);
    return chosen;
}

// sourceName gives none for an unknown or monitor id; then no write happens, but the id is still
// stored and true is returned.
bool MicrophoneManager::setSystemDefaultInputDevice(const MicDevice &device, MicSelectionOrigin origin)
{
    const auto name = sourceName(device.id);
    // Only a write that changes the default brings a callback to suppress.
    if (name && *name != m_sources.defaultSourceName()) {
        // Set before the request, so the change notification the write causes finds it set.
        m_suppressNextInputCallback = true;
        // The callback captures only the id and does not touch the manager when the reply comes.
        m_sources.setDefaultSource(*name, [id = device.id](bool ok) {
            if (!ok)
                log(LogLevel::warning,
                    QStringLiteral("setSystemDefaultInputDevice() - the sound server refused device ") +
                        QString::number(id));
        });
    }
    // Chosen again at every recording start: the settings file is written only when the pick changed.
    const QString lastKnown = QString::fromLatin1(kLastKnownInputDeviceID);
    // Example: stored -1 and id 5 is written; stored 5 and id 5 writes nothing.
    if (m_defaults.value(lastKnown).toLongLong() != qint64(device.id))
        m_defaults.setValue(lastKnown, qint64(device.id));
    // Automatic picks never change the remembered name, so a later selection can return to the
    // user's device.
    if (origin == MicSelectionOrigin::user)
        m_defaults.setValue(QString::fromLatin1(kUserSelectedMicDeviceName), device.name);
    return true;
}

void MicrophoneManager::selectMicByUser(const MicDevice &device)
{
    log(LogLevel::info, QStringLiteral("MicrophoneManager.selectMicByUser() - ") + device.name);
    setSystemDefaultInputDevice(device, MicSelectionOrigin::user);
    setSelectedMic(device);
}

void MicrophoneManager::setSelectedMic(const MicDevice &device)
{
    m_selectedMic = device;
    log(LogLevel::info, QStringLiteral("selectedMic: selectedMic changed to id=%1, name=\"%2\" of transportType %3")
                            .arg(device.id)
                            .arg(device.name, rawValue(device.transportType)));
    // Emitted even when the same device is set again; the volume raise then runs again too.
    emit selectedMicChanged(device);
    // "No device" is the empty MicDevice; a server source may well have index 0.
    if (m_defaults.boolValue(QString::fromLatin1(kSetMicrophoneLevelToMaximum)) && !(device == MicDevice{}))
        maximizeMicrophoneVolume(device.id);
}

bool MicrophoneManager::maximizeSelectedMicrophoneVolume()
{
    // Compares the whole value against the empty MicDevice, not the id.
    if (m_selectedMic == MicDevice{})
        return false;
    maximizeMicrophoneVolume(m_selectedMic.id);
    return true;
}

void MicrophoneManager::maximizeMicrophoneVolume(std::uint32_t deviceID)
{
    const QString id = QString::number(deviceID);
    // Comparing with true treats an unknown device (none) as not muted, so no unmute is sent.
    if (inputDeviceMuteState(deviceID) == true) {
        m_sources.setSourceMuted(deviceID, false, [id](bool ok) {
            if (ok)
                log(LogLevel::info, QStringLiteral("maximizeMicrophoneVolume() - Unmuted microphone: ") + id);
        });
    }
    // Read from the current source list, before any unmute reply; the unmute and volume requests
    // are independent.
    const auto volume = inputVolume(deviceID);
    if (!volume) {
        log(LogLevel::warning,
            QStringLiteral("maximizeMicrophoneVolume() - Could not get current volume for device: ") + id);
        return;
    }
    log(LogLevel::info, QStringLiteral("maximizeMicrophoneVolume() - Current volume for device ") + id +
                            QStringLiteral(": ") + QString::number(double(*volume)));
    // A level below 1.0 is raised to exactly 1.0; a reading of 1.0 or more is left alone.
    if (*volume < 1.0f) {
        m_sources.setSourceVolume(deviceID, 1.0f, [id](bool ok) {
            if (ok)
                log(LogLevel::info,
                    QStringLiteral("maximizeMicrophoneVolume() - Successfully set microphone volume to maximum for "
                                   "device: ") +
                        id);
            else
                log(LogLevel::warning,
                    QStringLiteral("maximizeMicrophoneVolume() - Failed to set microphone volume to maximum for "
                                   "device: ") +
                        id);
        });
    } else {
        log(LogLevel::info,
            QStringLiteral("maximizeMicrophoneVolume() - Microphone volume already at maximum for device: ") + id);
    }
}

// Linear scan; none for monitors or unknown indexes, which makes setSystemDefaultInputDevice skip
// the write.
std::optional<QString> MicrophoneManager::sourceName(std::uint32_t deviceID) const
{
    for (const auto &source : m_sources.sources()) {
        if (source.index == deviceID && !source.isMonitor())
            return source.name;
    }
    return std::nullopt;
}

// Unlike sourceName, this lookup and inputVolume do not skip monitors.
std::optional<bool> MicrophoneManager::inputDeviceMuteState(std::uint32_t deviceID) const
{
    for (const auto &source : m_sources.sources()) {
        if (source.index == deviceID)
            return source.muted;
    }
    return std::nullopt;
}

std::optional<float> MicrophoneManager::inputVolume(std::uint32_t deviceID) const
{
    for (const auto &source : m_sources.sources()) {
        if (source.index == deviceID)
            return source.volume;
    }
    return std::nullopt;
}

// True means the request was sent after the device was found, not that the server accepted it;
// only the callback's log shows a refusal.
bool MicrophoneManager::setInputMuted(std::uint32_t deviceID, bool muted)
{
    if (!inputDeviceMuteState(deviceID))
        return false;
    m_sources.setSourceMuted(deviceID, muted, [deviceID, muted](bool ok) {
        if (!ok)
            log(LogLevel::warning, QStringLiteral("MicrophoneManager.setInputMuted() - the sound server refused %1 "
                                                  "for device %2")
                                       .arg(boolText(muted))
                                       .arg(deviceID));
    });
    return true;
}

// The volume is passed on as given, with no clamping.
bool MicrophoneManager::setInputVolume(std::uint32_t deviceID, float volume)
{
    if (!inputVolume(deviceID))
        return false;
    m_sources.setSourceVolume(deviceID, volume, [deviceID, volume](bool ok) {
        if (!ok)
            log(LogLevel::warning, QStringLiteral("MicrophoneManager.setInputVolume() - the sound server refused "
                                                  "volume %1 for device %2")
                                       .arg(double(volume))
                                       .arg(deviceID));
    });
    return true;
}

// An empty default name matches nothing, not even a source with an empty name; the logged reason
// tells an unreachable server from a missing default.
std::optional<std::uint32_t> MicrophoneManager::defaultInputDeviceID() const
{
    const QString name = m_sources.defaultSourceName();
    for (const auto &source : m_sources.sources()) {
        if (!name.isEmpty() && source.name == name)
            return source.index;
    }
    log(LogLevel::error,
        QStringLiteral("getDefaultInputDeviceID() - error getting default input device ID: ") +
            (m_sources.isReady() ? QStringLiteral("no default source") : QStringLiteral("sound server not reachable")));
    return std::nullopt;
}

QString MicrophoneManager::describe(const MicDevice &device) const
{
    return device.description(inputVolume(device.id), inputDeviceMuteState(device.id));
}

// Forwards to the shared instance, which is created on this call if it does not exist yet.
std::optional<bool> getInputDeviceMuteState(std::uint32_t deviceID)
{
    return MicrophoneManager::shared().inputDeviceMuteState(deviceID);
}
