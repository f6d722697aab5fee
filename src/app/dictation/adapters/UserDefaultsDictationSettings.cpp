/*
 * Reads the dictation settings: the sound options come straight from SoundHelper, and the timing
 * options come from the user defaults with built-in fallbacks. It also stores the last detected
 * language back into the defaults.
 */
#include "app/dictation/adapters/UserDefaultsDictationSettings.h"

#include "audio/SoundHelper.h"
#include "core/UserDefaults.h"

#include <algorithm>

namespace {
int intSetting(const UserDefaults &defaults, const QString &key, int fallback)
{
    // A missing key, or a value that does not convert to an int, gives the fallback rather than 0.
    bool ok = false;
    const int value = defaults.value(key).toInt(&ok);
    return ok ? value : fallback;
}
} // namespace

UserDefaultsDictationSettings::UserDefaultsDictationSettings(UserDefaults &defaults, SoundHelper &sounds)
    : m_defaults(defaults), m_sounds(sounds)
{
}

bool UserDefaultsDictationSettings::soundEnabled() const
{
    return m_sounds.soundEnabled();
}

bool UserDefaultsDictationSettings::playSoundOnRecordingStart() const
{
    return m_sounds.playSoundOnRecordingStart();
}

QString UserDefaultsDictationSettings::recordingStartSoundName() const
{
    return m_sounds.recordingStartSoundName();
}

bool UserDefaultsDictationSettings::playSoundOnRecordingStop() const
{
    return m_sounds.playSoundOnRecordingStop();
}

QString UserDefaultsDictationSettings::recordingStopSoundName() const
{
    return m_sounds.recordingStopSoundName();
}

int UserDefaultsDictationSettings::minimumRecordingDuration() const
{
    // 400 when unset; the flow compares it in milliseconds.
    return intSetting(m_defaults, QStringLiteral("minimumRecordingDuration"), 400);
}

// Example: a stored 50 gives 100, and a stored "abc" gives the fallback 1500.
int UserDefaultsDictationSettings::cttsSilenceTresholdMs() const
{
    // Shorter pauses would cut words apart; a stored nonsense value must not do that either.
    return std::max(intSetting(m_defaults, QStringLiteral("cttsSilenceTresholdMs"), 1500), 100);
}

int UserDefaultsDictationSettings::tapAndRecordTimeoutMinutes() const
{
    // 10 minutes when unset.
    return intSetting(m_defaults, QStringLiteral("tapAndRecordTimeoutMinutes"), 10);
}

bool UserDefaultsDictationSettings::floatingButtonActivation() const
{
    const QVariant value = m_defaults.value(QStringLiteral("floatingButtonActivation"));
    // With no stored value the floating button is on; a stored value is read as a bool.
    return value.isValid() ? value.toBool() : true;
}

void UserDefaultsDictationSettings::setLastDetectedLanguageCode(const QString &code)
{
    // Written back on each call, so the defaults always hold the most recent detected language.
    m_defaults.setValue(QStringLiteral("lastDetectedLanguageCode"), code);
}
