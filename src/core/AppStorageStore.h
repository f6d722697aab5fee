#pragma once

#include "core/LocalizedLanguage.h"

#include <QList>
#include <QObject>

class UserDefaults;

// Holds the translation-language list ("localizedTranslationLanguages") for the views that pick
// languages; reads and writes through the settings and follows changes made elsewhere.
class AppStorageStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kKey = "localizedTranslationLanguages";

    explicit AppStorageStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The stored list, or defaultTranslationLanguages() when missing or undecodable.
    QList<LocalizedLanguage> localizedTranslationLanguages() const { return m_languages; }
    void setLocalizedTranslationLanguages(const QList<LocalizedLanguage> &languages);

signals:
    void localizedTranslationLanguagesChanged();

private:
    void reload();

    UserDefaults &m_defaults;
    QList<LocalizedLanguage> m_languages;
};
