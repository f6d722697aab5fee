/*
 * Pins the Linux behaviour of AppConstants. It covers identity strings built from configuration
 * macros, os-release parsing, a device identifier derived from the machine id, locale date-time
 * formatting, language-code cutting, folders under the test home, and backend URL override checks.
 * It also covers untranslated labels and the language table with its sorted copy and default
 * translation choices. Most checks call the `...From` variants, which take their input as an
 * argument, so parsing rules are tested with fixed text instead of the real system files and
 * environment.
 */
#include "core/AppConstants.h"

#include "testlib/TestEnvironment.h"

#include <OrdellaConfig.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(AppConstants, IdentityForLinux)
{
    EXPECT_EQ(AppConstants::appName(), QStringLiteral("Ordella"));
    // Version and build are compared with the configuration macros, so these checks follow
    // whatever the build sets.
    EXPECT_EQ(AppConstants::appVersion(), QStringLiteral(ORDELLA_VERSION));
    EXPECT_EQ(AppConstants::appBuild(), QStringLiteral(ORDELLA_BUILD_NUMBER));
    EXPECT_EQ(AppConstants::appNameWithVersion(), QStringLiteral("Ordella v") + QStringLiteral(ORDELLA_VERSION));
    EXPECT_EQ(AppConstants::apiAppIdentifier(), QStringLiteral("linux-") + QStringLiteral(ORDELLA_VERSION));
    EXPECT_TRUE(AppConstants::osVersionString().startsWith(QStringLiteral("Linux ")));
    // A length above 6 means something follows the "Linux " prefix.
    EXPECT_GT(AppConstants::osVersionString().size(), 6);
    // On Linux the macOS check must always answer false.
    EXPECT_FALSE(AppConstants::isMacOSBefore15());
    EXPECT_EQ(AppConstants::brandColorPrimary().toRgb(), QColor(250, 14, 85));
    EXPECT_EQ(AppConstants::brandColorSecondary().toRgb(), QColor(97, 22, 219));
}

// PRETTY_NAME is found among other keys and may be double-quoted, single-quoted or bare. Backslash
// escapes inside double quotes are undone, and surrounding spaces and a trailing CR are trimmed.
// The result always gets the "Linux " prefix.
TEST(AppConstants, OsVersionFromOsRelease)
{
    struct Case {
        const char *osRelease;
        const char *expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Linux Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'\n", "Linux Fedora Linux 40 (Workstation Edition)"},
        {"PRETTY_NAME=Arch\n", "Linux Arch"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Linux Say \"hi\""},
        {"  PRETTY_NAME=\"Spaced\"  \r\n", "Linux Spaced"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppConstants::osVersionStringFrom(QByteArray(c.osRelease)), QString::fromUtf8(c.expected))
            << c.osRelease;
    // Without a pretty name the system's own product name stands in.
    EXPECT_TRUE(AppConstants::osVersionStringFrom("ID=x\n").startsWith(QStringLiteral("Linux ")));
}

TEST(AppConstants, DeviceIdentifierIsAnApplicationSpecificIdOfTheMachine)
{
    // Identifiers must be exactly 32 lowercase hex digits.
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex32.match(AppConstants::deviceIdentifier()).hasMatch());
    EXPECT_EQ(AppConstants::deviceIdentifier(), AppConstants::deviceIdentifier());
    // Values systemd-id128 machine-id --app-specific=7c3b91c1-8ad5-4928-aee9-d791912f71a0 gives on
    // machines with these ids.
    const std::pair<const char *, const char *> known[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4", "0041ef4fe9424ad88990b30ee42528e0"},
        {"00112233445566778899aabbccddeeff", "78fb943402a84878a6a4d8fa62b7726b"},
        {"00112233445566778899AABBCCDDEEFF", "78fb943402a84878a6a4d8fa62b7726b"},
    };
    // The second and third known ids differ only in letter case and map to the same value, so the
    // machine id is case-folded before it is derived from.
    for (const auto &[machineId, expected] : known)
        EXPECT_EQ(AppConstants::deviceIdentifierFrom(QByteArray(machineId)), QString::fromLatin1(expected))
            << machineId;
    // Never the machine id itself nor its plain digest, which any other program could compute.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray machineId = file.readAll().trimmed();
        EXPECT_NE(AppConstants::deviceIdentifier(), QString::fromLatin1(machineId));
        EXPECT_NE(AppConstants::deviceIdentifier(),
                  QString::fromLatin1(QCryptographicHash::hash(machineId, QCryptographicHash::Md5).toHex()));
    }
    // Unreadable id: the same placeholder value everywhere.
    const QString placeholder = AppConstants::deviceIdentifierFrom(std::nullopt);
    EXPECT_TRUE(hex32.match(placeholder).hasMatch());
    EXPECT_EQ(placeholder, AppConstants::deviceIdentifierFrom(std::nullopt));
    EXPECT_NE(placeholder,
              QString::fromLatin1(QCryptographicHash::hash("C02ORDELLA00", QCryptographicHash::Md5).toHex()));
}

// The expected text is the locale's short date, one space, then a time with seconds. The Korean,
// Persian and Bulgarian cases show that the time part follows the locale, including native digits
// and suffixes, rather than a fixed hh:mm:ss.
TEST(AppConstants, DateTimeShowsTheWholeMediumTimeOfTheLocale)
{
    const QDateTime when(QDate(2025, 3, 7), QTime(15, 4, 5));
    struct Case {
        const char *locale;
        const char *time; // what must follow the short date
    };
    const Case cases[] = {
        {"en_US", "3:04:05 PM"}, {"de_DE", "15:04:05"}, {"en_GB", "15:04:05"},    {"ko_KR", "오후 3시 4분 5초"},
        {"zh_CN", "15:04:05"},   {"fa_IR", "۱۵:۰۴:۰۵"}, {"bg_BG", "15:04:05 ч."},
    };
    for (const Case &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(AppConstants::formatDateTime(when, locale),
                  locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::fromUtf8(c.time))
            << c.locale;
    }
}

TEST(AppConstants, LanguageCodeIsCutBeforeTheRegion)
{
    const std::pair<const char *, const char *> cases[] = {{"pt-BR", "pt"}, {"zh-Hans", "zh"}, {"de_DE", "de"},
                                                           {"en", "en"},    {"", "??"},        {"-x", "??"}};
    for (const auto &[tag, code] : cases)
        EXPECT_EQ(AppConstants::languageCodeOf(QString::fromLatin1(tag)), QString::fromLatin1(code)) << tag;
}

TEST(AppConstants, FoldersFollowXdgAndAppSupportIsCreated)
{
    // Every path is built from TestEnvironment::home(), so the expected folders follow the test's
    // home rather than the real user's.
    const QString home = TestEnvironment::home();
    EXPECT_EQ(AppConstants::logsFolder(), home + QStringLiteral("/.local/share/Ordella/logs"));
    EXPECT_EQ(AppConstants::appSupportFolder(), home + QStringLiteral("/.local/share/Ordella"));
    // Asking for the support folder must leave it existing as a directory.
    EXPECT_TRUE(QFileInfo(AppConstants::appSupportFolder()).isDir());
    EXPECT_EQ(AppConstants::aiServerItemsPath(), AppConstants::appSupportFolder() + QStringLiteral("/AIServerItems"));
    EXPECT_EQ(AppConstants::aiModelItemsPath(), AppConstants::appSupportFolder() + QStringLiteral("/AIModelItems"));
    EXPECT_EQ(AppConstants::defaultRecordingsPath(), home + QStringLiteral("/Documents/Ordella/recordings"));
    EXPECT_EQ(AppConstants::defaultRecordingsFolderURL(), QUrl::fromLocalFile(AppConstants::defaultRecordingsPath()));
}

TEST(AppConstants, BackendUrlIsTheBuildSettingUnlessTheEnvironmentGivesAValidOne)
{
    const QUrl built(QStringLiteral(ORDELLA_BACKEND_URL));
    const std::pair<const char *, QUrl> cases[] = {
        {"", built},
        {"https://api.example.com/v1", QUrl(QStringLiteral("https://api.example.com/v1"))},
        {"http://127.0.0.1:9999", QUrl(QStringLiteral("http://127.0.0.1:9999"))},
        {"  http://127.0.0.1:9999 ", QUrl(QStringLiteral("http://127.0.0.1:9999"))},
        {"not a url", built},
        {"file:///etc/passwd", built},
        {"https://", built},
        {"http://api.example.com", built}, // tokens would travel in the clear
        {"http://localhost:8081", QUrl(QStringLiteral("http://localhost:8081"))},
        {"http://[::1]:8081", QUrl(QStringLiteral("http://[::1]:8081"))},
        {"http://127.0.0.2", QUrl(QStringLiteral("http://127.0.0.2"))},
        {"http://10.0.0.1", built},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(AppConstants::backendBaseURLFrom(QString::fromLatin1(value)), expected) << value;
}

TEST(AppConstants, LabelsEqualTheirEnglishKeysWithoutTranslations)
{
    EXPECT_EQ(AppConstants::localizedHistory(), QStringLiteral("History"));
    EXPECT_EQ(AppConstants::localizedSettings(), QStringLiteral("Settings"));
    EXPECT_EQ(AppConstants::localizedAIHotkeyNotSet(),
              QStringLiteral("The Al hotkey is not set. Assign a hotkey for the Al action to use this feature."));
    EXPECT_EQ(
        AppConstants::localizedFolderWriteFallback(),
        QString::fromUtf8("We couldn\u2019t write to your selected folder. Falling back to the default location."));
    EXPECT_EQ(AppConstants::localizedRunningLatestVersion(),
              QStringLiteral("You are currently running the latest version of Ordella!"));
    // The same reference on each call shows the label is stored once, not rebuilt per call.
    EXPECT_EQ(&AppConstants::localizedHistory(), &AppConstants::localizedHistory()); // computed once
    const auto &substitutions = AppConstants::defaultSubstitutions();
    EXPECT_EQ(substitutions.size(), 2);
    // "..." maps to an empty string that is present, not to the "missing" default.
    EXPECT_EQ(substitutions.value(QStringLiteral("..."), QStringLiteral("missing")), QString());
    EXPECT_EQ(substitutions.value(QStringLiteral("Some text wrong detected")), QStringLiteral("Needed text"));
}

TEST(LanguageTable, HundredLanguagesThenTheEmptyPlaceholder)
{
    const QList<LocalizedLanguage> &table = AppConstants::languages();
    // 100 languages plus one empty placeholder at the end.
    ASSERT_EQ(table.size(), 101);
    EXPECT_EQ(table.first().code, QStringLiteral("en"));
    EXPECT_TRUE(table.last().code.isEmpty() && table.last().fallbackName.isEmpty() &&
                table.last().localized.isEmpty() && table.last().endonym.isEmpty());
    QSet<QString> codes;
    for (const LocalizedLanguage &language : table) {
        codes.insert(language.code);
        // With no translations loaded, each localized name equals its fallback name.
        EXPECT_EQ(language.localized, language.fallbackName);
    }
    // 101 distinct codes, the empty placeholder included, means no code appears twice.
    EXPECT_EQ(codes.size(), 101);
    for (const char *code : {"no", "nn", "zh", "yue", "jw", "haw"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
    const auto entry = [&](const char *code) {
        return *std::find_if(table.cbegin(), table.cend(),
                             [&](const auto &l) { return l.code == QLatin1String(code); });
    };
    EXPECT_EQ(entry("haw").endonym, QString::fromUtf8("ʻŌlelo Hawaiʻi"));
    EXPECT_EQ(entry("mi").fallbackName, QString::fromUtf8("Māori"));
    EXPECT_EQ(entry("uz").endonym, QStringLiteral("O'zbek"));
}

TEST(LanguageTable, SortedCopyIsByScalarValuesAndStartsWithThePlaceholder)
{
    // The placeholder comes first because its empty name sorts lowest. The order compares code
    // points as UCS-4, not locale collation.
    const QList<LocalizedLanguage> &sorted = AppConstants::languagesSorted();
    ASSERT_EQ(sorted.size(), 101);
    EXPECT_TRUE(sorted.first().code.isEmpty());
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].localized.toUcs4(), sorted[i].localized.toUcs4());
    EXPECT_EQ(sorted.at(1).fallbackName, QStringLiteral("Afrikaans"));
}

TEST(LanguageTable, DefaultTranslationLanguagesFollowThePreferredLanguages)
{
    struct Case {
        QStringList preferred;
        QStringList expectedCodes;
    };
    // Each preferred tag is cut to its language code. Duplicates, English and codes missing from
    // the table are dropped. If exactly one language remains, the result is that language followed
    // by en; otherwise it is en alone. For example {"de", "fr"} leaves two languages and gives
    // only en.
    const Case cases[] = {
        {{}, {"en"}},
        {{"de-DE"}, {"de", "en"}},
        {{"en-US", "de"}, {"de", "en"}},
        {{"de", "fr"}, {"en"}},
        {{"en"}, {"en"}},
        {{"xx"}, {"en"}}, // not in the table
        {{"en", "en-GB"}, {"en"}},
        {{"yue"}, {"yue", "en"}},
        // A regional and a plain tag of one language are one preference ("de_DE:de").
        {{"de-DE", "de"}, {"de", "en"}},
        {{"en-US", "en", "fr"}, {"fr", "en"}},
        {{"de-DE", "de", "fr"}, {"en"}},
    };
    for (const Case &c : cases) {
        QStringList codes;
        for (const LocalizedLanguage &language : AppConstants::defaultTranslationLanguagesFor(c.preferred))
            codes.append(language.code);
        EXPECT_EQ(codes, c.expectedCodes) << c.preferred.join(QLatin1Char(',')).toStdString();
    }
    // The variant without arguments uses the machine's own preferences, so it is only checked to
    // be non-empty and to end with en.
    EXPECT_FALSE(defaultTranslationLanguages().isEmpty());
    EXPECT_EQ(defaultTranslationLanguages().last().code, QStringLiteral("en"));
}
