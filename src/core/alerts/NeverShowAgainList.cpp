/*
 * Records and checks the messages the user hid as SHA-256 digests in the UserDefaults list under
 * kSettingKey. Every call reads the stored list afresh, so separate instances always agree.
 */
#include "core/alerts/NeverShowAgainList.h"

#include "core/StringUtilities.h"
#include "core/UserDefaults.h"

NeverShowAgainList::NeverShowAgainList(UserDefaults &defaults) : m_defaults(defaults) {}

// An empty string when hashing fails; contains and add both treat an empty digest as nothing to
// look up or store.
QString NeverShowAgainList::digestOf(const QString &messageText)
{
    return StringUtilities::sha256HexString(messageText).value_or(QString());
}

bool NeverShowAgainList::contains(const QString &messageText) const
{
    // A missing digest counts as not listed.
    const QString digest = digestOf(messageText);
    return !digest.isEmpty() && m_defaults.list<QString>(QString::fromLatin1(kSettingKey)).contains(digest);
}

void NeverShowAgainList::add(const QString &messageText)
{
    const QString key = QString::fromLatin1(kSettingKey);
    QList<QString> digests = m_defaults.list<QString>(key);
    const QString digest = digestOf(messageText);
    // Already listed digests are not appended, so each appears at most once.
    if (digest.isEmpty() || digests.contains(digest))
        return;
    digests.append(digest);
    m_defaults.setList(key, digests);
}
