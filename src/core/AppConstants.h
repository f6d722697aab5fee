#pragma once

#include "core/LocalizedLanguage.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Application-wide values, each computed once on first use (thread-safe) and fixed for the process.
namespace AppConstants {

// Identity and version.
const QString &appName();            // "Ordella"
const QString &bundleIdentifier();   // reverse-DNS application id, also the syslog/desktop id
const QString &appVersion();         // short version, e.g. "1.0.0"
const QString &appBuild();           // build number
const QString &appNameWithVersion(); // "Ordella v1.0.0"
const QString &apiAppIdentifier();   // "linux-" + appVersion(), sent as "app"
const QString &osVersionString();    // "Linux " + PRETTY_NAME of os-release, sent as "os"
// No Linux meaning (overlay placement differences of older macOS); always false.
constexpr bool isMacOSBefore15()
{
    return false;
}
const QString &systemLanguageCode(); // first preferred language, cut before "-"; "??" when none
const QString &appLanguageCode();    // first language the app's interface is shown in, cut before "-"
const QString &acceptLanguage();     // Accept-Language value of account and upload requests
const QString &deviceIdentifier();   // 32 lower-case hex digits derived from /etc/machine-id
// Short date and medium time (with seconds and the day period, without the zone) in the user's
// locale (account views).
QString formatDateTime(const QDateTime &dateTime);
QString formatDateTime(const QDateTime &dateTime, const QLocale &locale);
QString mediumTimeFormat(const QLocale &locale);

// Backend and web addresses: build settings; the backend may be overridden by $ORDELLA_BACKEND_URL.
const QUrl &backendBaseURL();
const QUrl &appcastURL();
const QUrl &websiteURL();

// Brand colours (sRGB).
QColor brandColorPrimary();   // 250, 14, 85
QColor brandColorSecondary(); // 97, 22, 219

// Folders. appSupportFolder() creates the folder on its first read and logs it.
const QString &appSupportFolder();      // ~/.local/share/Ordella
const QString &logsFolder();            // appSupportFolder() + "/logs" (read without logging)
const QString &aiServerItemsPath();     // appSupportFolder() + "/AIServerItems"
const QString &aiModelItemsPath();      // appSupportFolder() + "/AIModelItems"
const QString &defaultRecordingsPath(); // ~/Documents/Ordella/recordings
const QUrl &defaultRecordingsFolderURL();

// Shared interface labels, looked up once on first use.
const QString &localizedHistory();
const QString &localizedTutorial();
const QString &localizedSubstitutions();
const QString &localizedFiles();
const QString &localizedCancel();
const QString &localizedAIPresets();
const QString &localizedReportProblem();
const QString &localizedAIActionsDialog();
const QString &localizedPresetTitle();
const QString &localizedPresetModel();
const QString &localizedPresetPrompt();
const QString &localizedAIHotkeyNotSet();
const QString &localizedSettings();
const QString &localizedClickToDismiss();
const QString &localizedLogOut();
const QString &localizedNoUpdatesFound();
const QString &localizedRunningLatestVersion(); // "... latest version of " + appName() + "!"
const QString &localizedAscending();
const QString &localizedDescending();
const QString &localizedTapToSort();
const QString &localizedCompatibilityAdvice();
const QString &localizedMouse();
const QString &localizedMicrophone();
const QString &localizedAdd();
const QString &localizedFolderWriteFallback();
const QString &localizedAccessibilityUsageFallback();
const QString &localizedMicrophoneUsageFallback();
const QString &localizedAirButton();
const QString &localizedSubstitutionInputHint();
const QString &localizedSubstitutionOutputHint();
// Example substitutions offered by the editor: input text -> output text.
const QHash<QString, QString> &defaultSubstitutions();

// The built-in language table: 100 languages then one all-empty placeholder entry.
const QList<LocalizedLanguage> &languages();
// The table sorted by `localized` (Unicode scalar order, stable).
const QList<LocalizedLanguage> &languagesSorted();

// The user's preferred interface languages, most preferred first ($LANGUAGE, else the locale).
QStringList preferredLanguages();

// Pure helpers behind the values above (tested directly).
QString osVersionStringFrom(const QByteArray &osRelease);
QString deviceIdentifierFrom(const std::optional<QByteArray> &machineId);
QString languageCodeOf(const QString &languageTag); // "pt-BR" -> "pt", "" -> "??"
QUrl backendBaseURLFrom(const QString &environmentValue);
// https anywhere, or http to this machine (localhost, 127.0.0.0/8, ::1): where tokens and user text may go.
bool isSecureOrLoopback(const QUrl &url);
// "en" when none; the only one; the second when the first is "en"; "en" otherwise.
QString systemPreferredLanguageCodeFor(const QStringList &preferredLanguages);
QList<LocalizedLanguage> defaultTranslationLanguagesFor(const QStringList &preferredLanguages);

} // namespace AppConstants

// The transcription/AI language defaults: the system's preferred language (see the rule in the
// .cpp) followed by English, or English alone.
QList<LocalizedLanguage> defaultTranslationLanguages();
