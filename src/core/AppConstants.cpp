/*
 * Supplies the application's fixed values and values derived from the environment: names and
 * version strings, the OS description from os-release, language preferences from $LANGUAGE or the
 * system locale, a per-machine device identifier, the backend URL with its environment override,
 * data folders, brand colours and localized labels. Most accessors return a reference to a
 * function-local static that is computed on the first call and reused afterwards, so later changes
 * to the environment or to the language are not seen. The helpers ending in From or For take their
 * inputs as arguments, and the accessors pass them what they read from files and the environment.
 */
#include "core/AppConstants.h"

#include "core/Localization.h"
#include "core/LogManager.h"

#include <OrdellaConfig.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cctype>

namespace AppConstants {

namespace {

// Falls back to the home directory when Qt reports no writable location; otherwise an empty
// location would put the folders built on it directly under the filesystem root.
QString homeFolder(QStandardPaths::StandardLocation location)
{
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        path = QDir::homePath();
    return path;
}

// Application data lives directly in <XDG data home>/Ordella (the organisation-and-application
// form of QStandardPaths::AppDataLocation would nest it twice).
QString appSupportPath()
{
    return homeFolder(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ordella");
}

std::optional<QByteArray> readMachineId()
{
    // Tried in order. A file that is missing, unreadable or blank after trimming moves on to the
    // next one, and nullopt means neither gave an id.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return std::nullopt;
}

// Stands in for an unreadable machine id; the same on every machine.
constexpr char kPlaceholderSerial[] = "C02ORDELLA00";

// This application's own UUID: the device identifier is derived from the machine id with it, so no
// other program can compute it (and the machine id itself never leaves the computer).
constexpr char kApplicationId[] = "7c3b91c18ad54928aee9d791912f71a0";

struct LanguageRow {
    const char *code;
    const char *englishName;
    const char *endonym;
};

// The English row must stay first, because defaultTranslationLanguagesFor takes table.first() as
// English. The final empty row becomes an entry with an empty code and empty names.
constexpr LanguageRow kLanguageRows[] = {
    {"en", "English", "English"},
    {"af", "Afrikaans", "Afrikaans"},
    {"am", "Amharic", "አማርኛ"},
    {"ar", "Arabic", "العربية"},
    {"as", "Assamese", "অসমীয়া"},
    {"az", "Azerbaijani", "Azərbaycan"},
    {"ba", "Bashkir", "Башҡортса"},
    {"be", "Belarusian", "Беларуская"},
    {"bg", "Bulgarian", "Български"},
    {"bn", "Bengali", "বাংলা"},
    {"bo", "Tibetan", "བོད་ཡིག"},
    {"br", "Breton", "Brezhoneg"},
    {"bs", "Bosnian", "Bosanski"},
    {"ca", "Catalan", "Català"},
    {"cs", "Czech", "Čeština"},
    {"cy", "Welsh", "Cymraeg"},
    {"da", "Danish", "Dansk"},
    {"de", "German", "Deutsch"},
    {"el", "Greek", "Ελληνικά"},
    {"es", "Spanish", "Español"},
    {"et", "Estonian", "Eesti"},
    {"eu", "Basque", "Euskara"},
    {"fa", "Persian", "فارسی"},
    {"fi", "Finnish", "Suomi"},
    {"fo", "Faroese", "Føroyskt"},
    {"fr", "French", "Français"},
    {"gl", "Galician", "Galego"},
    {"gu", "Gujarati", "ગુજરાતી"},
    {"ha", "Hausa", "Hausa"},
    {"haw", "Hawaiian", "ʻŌlelo Hawaiʻi"},
    {"he", "Hebrew", "עברית"},
    {"hi", "Hindi", "हिन्दी"},
    {"hr", "Croatian", "Hrvatski"},
    {"ht", "Haitian Creole", "Kreyòl ayisyen"},
    {"hu", "Hungarian", "Magyar"},
    {"hy", "Armenian", "Հայերեն"},
    {"id", "Indonesian", "Bahasa Indonesia"},
    {"is", "Icelandic", "Íslenska"},
    {"it", "Italian", "Italiano"},
    {"ja", "Japanese", "日本語"},
    {"jw", "Javanese", "Basa Jawa"},
    {"ka", "Georgian", "ქართული"},
    {"kk", "Kazakh", "Қазақ"},
    {"km", "Khmer", "ភាសាខ្មែរ"},
    {"kn", "Kannada", "ಕನ್ನಡ"},
    {"ko", "Korean", "한국어"},
    {"la", "Latin", "Latina"},
    {"lb", "Luxembourgish", "Lëtzebuergesch"},
    {"ln", "Lingala", "Lingála"},
    {"lo", "Lao", "ລາວ"},
    {"lt", "Lithuanian", "Lietuvių"},
    {"lv", "Latvian", "Latviešu"},
    {"mg", "Malagasy", "Malagasy"},
    {"mi", "Māori", "Te Reo Māori"},
    {"mk", "Macedonian", "Македонски"},
    {"ml", "Malayalam", "മലയാളം"},
    {"mn", "Mongolian", "Монгол"},
    {"mr", "Marathi", "मराठी"},
    {"ms", "Malay", "Bahasa Melayu"},
    {"mt", "Maltese", "Malti"},
    {"my", "Myanmar", "မြန်မာ"},
    {"ne", "Nepali", "नेपाली"},
    {"nl", "Dutch", "Nederlands"},
    {"nn", "Norwegian Nynorsk", "Nynorsk"},
    {"no", "Norwegian", "Norsk"},
    {"oc", "Occitan", "Occitan"},
    {"pa", "Punjabi", "ਪੰਜਾਬੀ"},
    {"pl", "Polish", "Polski"},
    {"ps", "Pashto", "پښتو"},
    {"pt", "Portuguese", "Português"},
    {"ro", "Romanian", "Română"},
    {"ru", "Russian", "Русский"},
    {"sa", "Sanskrit", "संस्कृतम्"},
    {"sd", "Sindhi", "سنڌي"},
    {"si", "Sinhala", "සිංහල"},
    {"sk", "Slovak", "Slovenčina"},
    {"sl", "Slovenian", "Slovenščina"},
    {"sn", "Shona", "Shona"},
    {"so", "Somali", "Soomaali"},
    {"sq", "Albanian", "Shqip"},
    {"sr", "Serbian", "Српски"},
    {"su", "Sundanese", "Basa Sunda"},
    {"sv", "Swedish", "Svenska"},
    {"sw", "Swahili", "Kiswahili"},
    {"ta", "Tamil", "தமிழ்"},
    {"te", "Telugu", "తెలుగు"},
    {"tg", "Tajik", "Тоҷикӣ"},
    {"th", "Thai", "ไทย"},
    {"tk", "Turkmen", "Türkmen"},
    {"tl", "Tagalog", "Tagalog"},
    {"tr", "Turkish", "Türkçe"},
    {"tt", "Tatar", "Татар"},
    {"uk", "Ukrainian", "Українська"},
    {"ur", "Urdu", "اردو"},
    {"uz", "Uzbek", "O'zbek"},
    {"vi", "Vietnamese", "Tiếng Việt"},
    {"yi", "Yiddish", "ייִדיש"},
    {"yo", "Yoruba", "Yorùbá"},
    {"yue", "Cantonese", "廣東話"},
    {"zh", "Chinese", "中文"},
    {"", "", ""},
};

} // namespace

const QString &appName()
{
    static const QString value = QStringLiteral("Ordella");
    return value;
}

const QString &bundleIdentifier()
{
    static const QString value = QStringLiteral("com.ordella.Ordella");
    return value;
}

const QString &appVersion()
{
    // An empty build-time version yields "0.0.0"; appBuild below falls back to "0" in the same
    // way.
    static const QString value = [] {
        const QString version = QStringLiteral(ORDELLA_VERSION);
        return version.isEmpty() ? QStringLiteral("0.0.0") : version;
    }();
    return value;
}

const QString &appBuild()
{
    static const QString value = [] {
        const QString build = QStringLiteral(ORDELLA_BUILD_NUMBER);
        return build.isEmpty() ? QStringLiteral("0") : build;
    }();
    return value;
}

const QString &appNameWithVersion()
{
    static const QString value = appName() + QStringLiteral(" v") + appVersion();
    return value;
}

const QString &apiAppIdentifier()
{
    // e.g. version 1.2.3 gives "linux-1.2.3".
    static const QString value = QStringLiteral("linux-") + appVersion();
    return value;
}

QString osVersionStringFrom(const QByteArray &osRelease)
{
    QString prettyName;
    // Every PRETTY_NAME line is parsed, and the last one wins. A quote is stripped only when the
    // same quote character opens and closes the value, and shell escapes are undone, e.g.
    // PRETTY_NAME="Example OS 1" gives "Linux Example OS 1".
    for (const QByteArray &rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        QByteArray value = line.mid(int(sizeof("PRETTY_NAME=") - 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        value.replace("\\\"", "\"").replace("\\\\", "\\").replace("\\$", "$").replace("\\`", "`");
        prettyName = QString::fromUtf8(value).trimmed();
    }
    // Without a usable line, including the empty input used when neither file opens, Qt's product
    // name is used.
    if (prettyName.isEmpty())
        prettyName = QSysInfo::prettyProductName();
    return QStringLiteral("Linux ") + prettyName;
}

const QString &osVersionString()
{
    static const QString value = [] {
        // The first file that opens is used even if it has no PRETTY_NAME; the second path is read
        // only when the first cannot be opened.
        for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly))
                return osVersionStringFrom(file.readAll());
        }
        return osVersionStringFrom(QByteArray());
    }();
    return value;
}

QString languageCodeOf(const QString &languageTag)
{
    QString tag = languageTag;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString code = tag.section(QLatin1Char('-'), 0, 0);
    return code.isEmpty() ? QStringLiteral("??") : code;
}

QStringList preferredLanguages()
{
    QStringList result;
    // $LANGUAGE is the user's ordered list of message languages (GNU gettext convention).
    const QString languageList = qEnvironmentVariable("LANGUAGE");
    for (const QString &entry : languageList.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Encoding and modifier suffixes are cut and duplicates dropped, e.g.
        // LANGUAGE="de_DE.UTF-8:de:de_DE" yields de-DE and de. C and POSIX name no language and
        // are skipped.
        QString tag = entry.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        tag.replace(QLatin1Char('_'), QLatin1Char('-'));
        if (!tag.isEmpty() && tag != QLatin1String("C") && tag != QLatin1String("POSIX") && !result.contains(tag))
            result.append(tag);
    }
    // The system locale is used only when $LANGUAGE gives nothing, and a C locale leaves the list
    // empty.
    if (result.isEmpty()) {
        const QLocale locale = QLocale::system();
        if (locale.language() != QLocale::C) {
            QString tag = locale.name();
            tag.replace(QLatin1Char('_'), QLatin1Char('-'));
            result.append(tag);
        }
    }
    return result;
}

const QString &systemLanguageCode()
{
    static const QString value = [] {
        const QStringList languages = preferredLanguages();
        return languages.isEmpty() ? QStringLiteral("??") : languageCodeOf(languages.first());
    }();
    return value;
}

const QString &appLanguageCode()
{
    // The interface is shown in the first preferred language that has a translation; English otherwise.
    static const QString value = [] {
        const QString translated = QCoreApplication::translate("Localizable", "History");
        for (const QString &tag : preferredLanguages()) {
            const QString code = languageCodeOf(tag);
            if (code == QLatin1String("en"))
                return code;
            if (translated != QLatin1String("History"))
                return code;
        }
        return QStringLiteral("en");
    }();
    return value;
}

const QString &acceptLanguage()
{
    static const QString value = [] {
        const QStringList languages = preferredLanguages();
        QString code;
        if (!languages.isEmpty()) {
            const QLocale locale(languages.first());
            if (locale.language() != QLocale::C)
                code = languageCodeOf(locale.name());
        }
        if (code.isEmpty() || code == QLatin1String("??"))
            code = QStringLiteral("en");
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("getAcceptLanguageHeaderVal() - firstLanguageCode: ") + code);
        return code;
    }();
    return value;
}

QString deviceIdentifierFrom(const std::optional<QByteArray> &machineId)
{
    // As systemd's application-specific machine ids: HMAC-SHA256 keyed with the machine id's 16 bytes
    // over the application's 16 bytes, the first 128 bits marked as a version 4 UUID.
    QByteArray key = machineId ? *machineId : QByteArray(kPlaceholderSerial);
    const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // A machine id is normally 32 hex characters and is used as its 16 raw bytes; any other key,
    // the placeholder included, is used byte for byte.
    if (key.size() == 32 && std::all_of(key.begin(), key.end(), isHexDigit))
        key = QByteArray::fromHex(key);
    // The message is the application id's bytes and the key is the machine id; only the first 16
    // of the 32 MAC bytes are kept.
    QByteArray id =
        QMessageAuthenticationCode::hash(QByteArray::fromHex(kApplicationId), key, QCryptographicHash::Sha256).left(16);
    // Byte 6's high nibble becomes 4 (version 4) and byte 8's top two bits become 10 (the standard
    // UUID variant). The result is 32 lowercase hex digits without hyphens.
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return QString::fromLatin1(id.toHex());
}

const QString &deviceIdentifier()
{
    static const QString value = [] {
        const std::optional<QByteArray> id = readMachineId();
        // A missing machine id is logged but still yields an identifier, derived from the
        // placeholder.
        if (!id)
            LogManager::shared().log(LogLevel::error, QStringLiteral("Can not get serialNumberAsCFString"));
        return deviceIdentifierFrom(id);
    }();
    return value;
}

QString mediumTimeFormat(const QLocale &locale)
{
    // The long form without its time zone: hours, minutes, seconds and the day period where the
    // locale shows one, in the locale's own order.
    const QString full = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : full) {
        // Quote characters toggle a literal section. An unquoted 't', the time-zone field, is
        // dropped, while quoted text and the quotes themselves are kept, e.g. "HH:mm:ss t" becomes
        // "HH:mm:ss".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format += c;
    }
    // Removes parentheses left empty by a zone written as "(t)"; simplified() then collapses the
    // leftover spaces.
    format.replace(QLatin1String("()"), QString());
    return format.simplified();
}

QString formatDateTime(const QDateTime &dateTime)
{
    return formatDateTime(dateTime, QLocale());
}

QString formatDateTime(const QDateTime &dateTime, const QLocale &locale)
{
    // Short date and medium time joined by one space, both in the given locale; the one-argument
    // overload uses the default QLocale.
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dateTime.time(), mediumTimeFormat(locale));
}

bool isSecureOrLoopback(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    // A host that is not an IP literal parses to a null address and is rejected, so http to any
    // named host other than localhost fails.
    return !address.isNull() && address.isLoopback();
}

QUrl backendBaseURLFrom(const QString &environmentValue)
{
    // Tokens travel to this address: accept an override only over https, or plain http on this machine.
    const QUrl fromEnvironment(environmentValue.trimmed(), QUrl::StrictMode);
    // StrictMode makes malformed input invalid, so it fails isSecureOrLoopback. An empty or
    // refused override gives the build-time default.
    if (!environmentValue.trimmed().isEmpty() && isSecureOrLoopback(fromEnvironment))
        return fromEnvironment;
    return QUrl(QStringLiteral(ORDELLA_BACKEND_URL));
}

const QUrl &backendBaseURL()
{
    static const QUrl value = [] {
        const QString fromEnvironment = qEnvironmentVariable("ORDELLA_BACKEND_URL");
        const QUrl url = backendBaseURLFrom(fromEnvironment);
        // Logs only when an override was set but not taken; an accepted override equals the URL
        // parsed from it.
        if (!fromEnvironment.isEmpty() && url != QUrl(fromEnvironment.trimmed()))
            LogManager::shared().log(
                LogLevel::error, QStringLiteral("AppConstants.backendBaseURL - ignoring invalid ORDELLA_BACKEND_URL"));
        return url;
    }();
    return value;
}

const QUrl &appcastURL()
{
    static const QUrl value(QStringLiteral(ORDELLA_APPCAST_URL));
    return value;
}

const QUrl &websiteURL()
{
    static const QUrl value(QStringLiteral(ORDELLA_WEBSITE_URL));
    return value;
}

QColor brandColorPrimary()
{
    return QColor::fromRgbF(0.9803921568627451f, 0.054901960784313725f, 0.3333333333333333f);
}

QColor brandColorSecondary()
{
    return QColor::fromRgbF(0.3803921568627451f, 0.08627450980392157f, 0.8588235294117647f);
}

const QString &appSupportFolder()
{
    static const QString value = [] {
        const QString path = appSupportPath();
        // The folder is created on the first call. If that fails, the error is logged and the path
        // is still returned.
        if (!QFileInfo::exists(path) && !QDir().mkpath(path))
            LogManager::shared().log(LogLevel::error,
                                     QStringLiteral("Failed to create Application Support directory: ") +
                                         QStringLiteral("could not create ") + path);
        LogManager::shared().log(LogLevel::info, QStringLiteral("AppConstants.appSupportFolder: ") + path);
        return path;
    }();
    return value;
}

// Built on appSupportPath rather than appSupportFolder, so calling it neither creates the folder
// nor logs.
const QString &logsFolder()
{
    // The log itself reads this, so it must not log.
    static const QString value = appSupportPath() + QStringLiteral("/logs");
    return value;
}

const QString &aiServerItemsPath()
{
    // Goes through appSupportFolder, so the first call also creates the application data folder.
    static const QString value = appSupportFolder() + QStringLiteral("/AIServerItems");
    return value;
}

const QString &aiModelItemsPath()
{
    static const QString value = appSupportFolder() + QStringLiteral("/AIModelItems");
    return value;
}

const QString &defaultRecordingsPath()
{
    // Lives under the user's documents folder, not under the application data folder.
    static const QString value = homeFolder(QStandardPaths::DocumentsLocation) + QStringLiteral("/Ordella/recordings");
    return value;
}

const QUrl &defaultRecordingsFolderURL()
{
    static const QUrl value = QUrl::fromLocalFile(defaultRecordingsPath());
    return value;
}

// Each label becomes a function with its own static, translated on its first call and fixed
// afterwards.
#define ORDELLA_LABEL(name, key, comment)                                                                              \
    const QString &name()                                                                                              \
    {                                                                                                                  \
        static const QString value = localized(key, comment);                                                          \
        return value;                                                                                                  \
    }

ORDELLA_LABEL(localizedHistory, "History",
              "Name of the function that keeps track of and gives access to previous requests.")
ORDELLA_LABEL(localizedTutorial, "Tutorial",
              "Name of the function that acts as a tutorial to help user with learning how to use the app.")
ORDELLA_LABEL(localizedSubstitutions, "Substitutions",
              "Name of the function that keeps track of and gives access to substitutions.")
ORDELLA_LABEL(localizedFiles, "Files", "Name of the menu that allows transcription of files.")
ORDELLA_LABEL(localizedCancel, "Cancel", "Cancel an action")
ORDELLA_LABEL(localizedAIPresets, "AI Presets",
              "Name of the function that allows 'Artificial Intelligence' interactions.")
ORDELLA_LABEL(localizedReportProblem, "Report problem", "Name of the Send Report window.")
ORDELLA_LABEL(localizedAIActionsDialog, "AI Actions Dialog", "Name of the function that shows AI results.")
ORDELLA_LABEL(localizedPresetTitle, "Title", "Title for the Title of a preset.")
ORDELLA_LABEL(localizedPresetModel, "Model", "Title for the Model of a preset.")
ORDELLA_LABEL(localizedPresetPrompt, "System prompt", "Title for the Prompt of a preset.")
ORDELLA_LABEL(localizedAIHotkeyNotSet,
              "The Al hotkey is not set. Assign a hotkey for the Al action to use this feature.",
              "Shown to user in case they forgot to set a hotkey for the AI feature.")
ORDELLA_LABEL(localizedSettings, "Settings", "Name of the function that gives access to app settings.")
ORDELLA_LABEL(localizedClickToDismiss, "Click here to dismiss", "Indicates a way out of an action or popup.")
ORDELLA_LABEL(localizedLogOut, "Log Out", "Button on toast that allows user to log out")
ORDELLA_LABEL(localizedNoUpdatesFound, "No updates found!", "Indicates that no updates were found.")
ORDELLA_LABEL(localizedAscending, "Ascending", "Ascending as used in a data sorting order.")
ORDELLA_LABEL(localizedDescending, "Descending", "Descending as used in a data sorting order.")
ORDELLA_LABEL(localizedTapToSort, "Tap to Sort", "Telling user they can tap this to sort data.")
ORDELLA_LABEL(localizedCompatibilityAdvice,
              "Please review thoroughly and take precautions to avoid the compatibility issue mentioned above.",
              "Info on how to solve a compatibility issue.")
ORDELLA_LABEL(localizedMouse, "mouse", "A computer mouse. (pointing device)")
ORDELLA_LABEL(localizedMicrophone, "Microphone", "Label before menu that allows user to select a microphone.")
ORDELLA_LABEL(localizedAdd, "Add", "To add something.")
ORDELLA_LABEL(localizedFolderWriteFallback,
              "We couldn\u2019t write to your selected folder. Falling back to the default location.",
              "Shown when folder write access fails and app uses default recordings folder instead")
ORDELLA_LABEL(localizedAccessibilityUsageFallback, "Used to detect shortcuts and paste transcription results.",
              "Fallback shown when NSAccessibilityUsageDescription is not found")
ORDELLA_LABEL(localizedMicrophoneUsageFallback, "Used to record your voice for transcription.",
              "Fallback shown when NSMicrophoneUsageDescription is not found")
ORDELLA_LABEL(localizedAirButton, "Air Button", "Name shown in menus and tabs for the floating record button")
ORDELLA_LABEL(localizedSubstitutionInputHint, "Text to match, case insensitive", "Describes the text to be replaced.")
ORDELLA_LABEL(localizedSubstitutionOutputHint, "Text to replace, can be empty", "Describes the text to replace with.")

#undef ORDELLA_LABEL

const QString &localizedRunningLatestVersion()
{
    // The localized prefix is followed by the application name and an exclamation mark.
    static const QString value = localized("You are currently running the latest version of ",
                                           "Tells user they are running latest version of <appname>") +
                                 appName() + QLatin1Char('!');
    return value;
}

const QHash<QString, QString> &defaultSubstitutions()
{
    // "..." maps to an empty replacement. Both sides of the second pair are an example, localized
    // on the first call.
    static const QHash<QString, QString> value{
        {QStringLiteral("..."), QString()},
        {localized("Some text wrong detected", "An example of text to be replaced."),
         localized("Needed text", "An example of text to replace with.")},
    };
    return value;
}

const QList<LocalizedLanguage> &languages()
{
    static const QList<LocalizedLanguage> value = [] {
        QList<LocalizedLanguage> table;
        table.reserve(qsizetype(std::size(kLanguageRows)));
        for (const LanguageRow &row : kLanguageRows) {
            const QString english = QString::fromUtf8(row.englishName);
            // The empty sentinel row is not passed to localized(), so its localized name stays
            // empty.
            table.append(LocalizedLanguage{QString::fromLatin1(row.code), english,
                                           english.isEmpty() ? QString() : localized(row.englishName),
                                           QString::fromUtf8(row.endonym)});
        }
        return table;
    }();
    return value;
}

const QList<LocalizedLanguage> &languagesSorted()
{
    static const QList<LocalizedLanguage> value = [] {
        // A stable sort by localized name: equal names keep table order, and the empty sentinel
        // sorts first.
        QList<LocalizedLanguage> sorted = languages();
        // QString's operator< compares UTF-16 code units; compare by scalar values instead.
        std::stable_sort(sorted.begin(), sorted.end(), [](const LocalizedLanguage &a, const LocalizedLanguage &b) {
            // toUcs4 turns surrogate pairs into single code points, so characters above U+FFFF
            // sort by their value and not by their surrogate units.
            return a.localized.toUcs4() < b.localized.toUcs4();
        });
        return sorted;
    }();
    return value;
}

QString systemPreferredLanguageCodeFor(const QStringList &preferredLanguages)
{
    // Linux lists regional and plain variants of one language side by side ("de_DE:de"); those are
    // one preference, not two.
    QStringList codes;
    for (const QString &tag : preferredLanguages) {
        const QString code = languageCodeOf(tag);
        if (!codes.contains(code))
            codes.append(code);
    }
    // No preference gives "en", and a single language gives itself. With several, the second is
    // chosen only when English is first, e.g. [en-US, fr] gives fr, [de-DE, de] gives de and [de,
    // fr] gives en.
    if (codes.isEmpty())
        return QStringLiteral("en");
    if (codes.size() == 1)
        return codes.first();
    if (codes.first() == QLatin1String("en"))
        return codes.at(1);
    return QStringLiteral("en");
}

QList<LocalizedLanguage> defaultTranslationLanguagesFor(const QStringList &preferredLanguages)
{
    const QString code = systemPreferredLanguageCodeFor(preferredLanguages);
    const QList<LocalizedLanguage> &table = languages();
    QList<LocalizedLanguage> result;
    // The matching row, if there is one, comes first; a code missing from the table adds nothing.
    for (const LocalizedLanguage &language : table) {
        if (language.code == code) {
            result.append(language);
            break;
        }
    }
    // English is appended unless it is already present, so the result is [preferred, English], or
    // just [English] when the code is en or unknown.
    const LocalizedLanguage &english = table.first();
    if (std::none_of(result.cbegin(), result.cend(),
                     [&](const LocalizedLanguage &l) { return l.code == english.code; }))
        result.append(english);
    return result;
}

} // namespace AppConstants

// Reads the current preferences on each call; unlike most accessors here, nothing is cached.
QList<LocalizedLanguage> defaultTranslationLanguages()
{
    return AppConstants::defaultTranslationLanguagesFor(AppConstants::preferredLanguages());
}
