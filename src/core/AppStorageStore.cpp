/*
 * Keeps an in-memory copy of the stored translation-language list. The constructor loads it, and
 * writes go only to the settings. reload() picks up those writes through the settings' change
 * signal and signals a change only when the encoded list differs.
 */
#include "core/AppStorageStore.h"

#include "core/AppConstants.h"
#include "core/SettingsEncoding.h"
#include "core/UserDefaults.h"

AppStorageStore::AppStorageStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    reload();
    // An empty key counts as a change to every key, so it also rereads the list.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key.isEmpty() || key == QLatin1String(kKey))
            reload();
    });
}

void AppStorageStore::setLocalizedTranslationLanguages(const QList<LocalizedLanguage> &languages)
{
    // m_languages is not updated here; it changes when valueChanged for this key reaches reload().
    m_defaults.setList(QString::fromLatin1(kKey), languages);
}

void AppStorageStore::reload()
{
    const QList<LocalizedLanguage> languages =
        m_defaults.list<LocalizedLanguage>(QString::fromLatin1(kKey), defaultTranslationLanguages());
    // Equality of languages looks at the code only; a renamed entry is a change too.
    if (SettingsEncoding::listRawValue(languages) == SettingsEncoding::listRawValue(m_languages))
        return;
    m_languages = languages;
    emit localizedTranslationLanguagesChanged();
}
