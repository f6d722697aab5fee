#pragma once

#include "core/diagnostics/ODLLanguageInfo.h"
#include "core/diagnostics/ODLScreenInfo.h"
#include "core/diagnostics/ScreensAndLanguages.h"

#include <QList>
#include <QString>

#include <optional>

// The machine description that login and user-information requests send as "info": the screens
// and the languages, collected when the request is made.
class ODLSystemInfo {
public:
    // The screens Qt knows (in its order; the one with the focused window, else the primary one,
    // is primary) and the language codes.
    ODLSystemInfo();
    ODLSystemInfo(QList<ODLScreenInfo> screens, ODLLanguageInfo languages);

    const QList<ODLScreenInfo> &screens() const { return m_screens; }
    const ODLLanguageInfo &languages() const { return m_languages; }

    // The JSON array of the screens.
    std::optional<QString> screensJSON() const;
    // The JSON object of the languages.
    std::optional<QString> languagesJSON() const;
    // {"screens": screensJSON, "languages": languagesJSON} with both as strings ("" when absent).
    std::optional<QString> screensAndLanguagesJSON() const;

    // The region code of the current locale, "??" when it has none.
    static QString currentRegionCode();

private:
    QList<ODLScreenInfo> m_screens;
    ODLLanguageInfo m_languages;
};
