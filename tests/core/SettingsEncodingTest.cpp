/*
 * Checks the JSON text that settings use for lists, dictionaries and rectangles, and the
 * UserDefaults store built on that text. The SettingsEncoding tests encode with listRawValue,
 * dictionaryRawValue and rectRawValue and decode with the matching FromRawValue templates. They
 * show that a non-finite number makes a whole encoding fail, and that each malformed text tried
 * decodes to nothing. The UserDefaultsTest fixture gives each test its own settings file under a
 * random application name and clears it in TearDown. Later tests build on that store: registered
 * defaults, raw writes through setValue, AppStorageStore change signals, and recovery from an
 * unreadable settings file.
 */
#include "core/SettingsEncoding.h"
#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/OverlayPosition.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <limits>

using namespace SettingsEncoding;

namespace {
// Turns encoder output back into JSON so tests compare structure, not exact spacing. Text that is
// neither an array nor an object, including a parse failure, gives an empty object, because
// document.object() returns one.
QJsonValue parsed(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// JSON has no form for infinity or NaN, so these values are used to make encoding fail on purpose.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(SettingsEncoding, ListsRoundTripAndEncodingFailureGivesEmptyArray)
{
    // The null QString, the non-ASCII letter, the quotes and the slash all go through JSON
    // escaping and must come back unchanged.
    const QList<QString> texts{QStringLiteral("a"), QString(), QString::fromUtf8("ü \"quoted\" /slash")};
    EXPECT_EQ(listFromRawValue<QString>(listRawValue(texts)), texts);
    EXPECT_EQ(listRawValue(QList<QString>{}), QStringLiteral("[]"));
    // A decoded "[]" is an engaged optional holding no elements, while a failed decode gives
    // nullopt, so callers can tell the two apart.
    EXPECT_EQ(listFromRawValue<QString>(QStringLiteral("[]")), QList<QString>{}); // empty, not "none"

    // The first three built-in languages are compared by code and endonym after the round trip.
    const QList<LocalizedLanguage> languages = AppConstants::languages().mid(0, 3);
    const auto back = listFromRawValue<LocalizedLanguage>(listRawValue(languages));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->at(i).code, languages[i].code);
        EXPECT_EQ(back->at(i).endonym, languages[i].endonym);
    }

    EXPECT_EQ(listRawValue(QList<double>{1.0, kInf}), QStringLiteral("[]")); // the whole list is lost
    // Enum elements are stored as their text raw value, not as an integer.
    EXPECT_EQ(listRawValue(QList<OverlayPosition>{OverlayPosition::screenCenter}),
              QStringLiteral("[\"screenCenter\"]"));
}

TEST(SettingsEncoding, UndecodableTextsGiveNothing)
{
    // Each text fails for a different reason: empty, not JSON, an object instead of an array,
    // number elements, one mixed element, an unterminated array, a bare string, and JSON null.
    const char *bad[] = {"", "not json", "{}", "[1, 2]", "[\"a\", 3]", "[\"a\"", "\"a\"", "null"};
    for (const char *text : bad)
        EXPECT_FALSE(listFromRawValue<QString>(QString::fromUtf8(text))) << text;

    // One language object lacking "endonym" spoils the whole list.
    const QString missingEndonym =
        QStringLiteral(R"([{"code":"en","fallbackName":"English","localized":"English","endonym":"English"},)"
                       R"({"code":"de","fallbackName":"German","localized":"German"}])");
    EXPECT_FALSE(listFromRawValue<LocalizedLanguage>(missingEndonym));
    // Raw values are matched by exact letter case, so "ScreenCenter" is refused even though
    // "screenCenter" is valid.
    EXPECT_FALSE(listFromRawValue<OverlayPosition>(QStringLiteral("[\"ScreenCenter\"]")));

    // A point dictionary must be a JSON object whose values are arrays of two numbers, so arrays,
    // a bare number value and non-JSON text are all refused.
    for (const char *text : {"", "[]", "[1]", "{\"a\": 1}", "x"})
        EXPECT_FALSE(dictionaryFromRawValue<QPointF>(QString::fromUtf8(text))) << text;
    // A rectangle needs exactly two pairs of two numbers. One pair, a short second pair, a string
    // coordinate, an object and three pairs all fail.
    for (const char *text : {"", "[]", "[[0,0]]", "[[0,0],[1]]", "[[0,\"1\"],[1,1]]", "{}", "[[0,0],[1,1],[2,2]]"})
        EXPECT_FALSE(rectFromRawValue(QString::fromUtf8(text))) << text;
}

TEST(SettingsEncoding, DictionariesOfPointsAndPositions)
{
    const QMap<QString, QPointF> points{{QStringLiteral("screen-1"), QPointF(10.5, -3)},
                                        {QStringLiteral("screen-2"), QPointF(0, 0)}};
    const QString raw = dictionaryRawValue(points);
    // Each point is stored as an [x, y] array under its key, so screen-1 becomes [10.5, -3].
    EXPECT_EQ(parsed(raw).toObject().value(QStringLiteral("screen-1")).toArray(), (QJsonArray{10.5, -3}));
    EXPECT_EQ(dictionaryFromRawValue<QPointF>(raw), points);
    EXPECT_EQ(dictionaryFromRawValue<QPointF>(QStringLiteral("{}")), (QMap<QString, QPointF>{}));

    QMap<QString, QPointF> withInfinite = points;
    withInfinite.insert(QStringLiteral("screen-3"), QPointF(kInf, 1));
    // A single infinite coordinate in one entry makes the whole dictionary encode as "{}". The
    // finite entries are lost too.
    EXPECT_EQ(dictionaryRawValue(withInfinite), QStringLiteral("{}"));

    const QMap<QString, OverlayPosition> positions{{QStringLiteral("s"), OverlayPosition::screenTopLeft}};
    // The exact text shows keys mapped straight to the enum's raw value, with no spaces.
    EXPECT_EQ(dictionaryRawValue(positions), QStringLiteral(R"({"s":"screenTopLeft"})"));
    EXPECT_EQ(dictionaryFromRawValue<OverlayPosition>(dictionaryRawValue(positions)), positions);
}

TEST(SettingsEncoding, RectanglesAreOriginThenSize)
{
    // A rectangle is stored as [[x, y], [width, height]], so (0, 0, 100, 50) becomes
    // [[0,0],[100,50]].
    EXPECT_EQ(parsed(rectRawValue(QRectF(0, 0, 100, 50))).toArray(),
              (QJsonArray{QJsonArray{0, 0}, QJsonArray{100, 50}}));
    // A negative origin, fractional values and a zero height all come back equal, so an empty
    // rectangle is still stored and read as a value.
    const QRectF odd(-12.25, 7.5, 640.125, 0);
    EXPECT_EQ(rectFromRawValue(rectRawValue(odd)), odd);
    // Lists and dictionaries fall back to "[]" or "{}", but a rectangle with a non-finite value
    // encodes as a null QString.
    EXPECT_EQ(rectRawValue(QRectF(0, kNaN, 1, 1)), QString());
    EXPECT_EQ(rectRawValue(QRectF(0, 0, kInf, 1)), QString());
}

class UserDefaultsTest : public ::testing::Test {
protected:
    // A private settings file per test.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QUuid::createUuid().toString(QUuid::WithoutBraces)};
    // Clears every value written during the test so its uniquely named file is left empty.
    void TearDown() override { m_defaults.clear(); }
    // Writes through plain setValue, skipping the typed encoders, so tests can plant text that the
    // decoders must reject.
    void storeRaw(const QString &key, const QVariant &value) { m_defaults.setValue(key, value); }
};

TEST_F(UserDefaultsTest, ScalarsReadTheirDefaultUntilStored)
{
    // Registered defaults answer reads without being stored, which is why contains() below is
    // still false.
    m_defaults.registerDefaults(UserDefaults::builtInDefaults());
    EXPECT_EQ(m_defaults.intValue(QStringLiteral("minimumRecordingDuration")), 400);
    EXPECT_EQ(m_defaults.intValue(QStringLiteral("overlaySize")), 112);
    EXPECT_EQ(m_defaults.intValue(QStringLiteral("floatingRecordButtonSize")), 48);
    EXPECT_TRUE(m_defaults.boolValue(QStringLiteral("isFirstLaunch")));
    EXPECT_TRUE(m_defaults.boolValue(QStringLiteral("appShowDockIcon")));
    EXPECT_FALSE(m_defaults.boolValue(QStringLiteral("showAIResultsViewAtCursorPosition")));
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("buttonPrefersDisplayUniqueID")), QString());
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("lastDetectedLanguageCode")), AppConstants::appLanguageCode());
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("saveRecordingsFolder")),
              AppConstants::defaultRecordingsFolderURL().toString());
    // contains() reports only stored keys, not registered defaults.
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("isFirstLaunch")));

    m_defaults.setValue(QStringLiteral("isFirstLaunch"), false);
    m_defaults.setValue(QStringLiteral("overlaySize"), 90);
    EXPECT_FALSE(m_defaults.boolValue(QStringLiteral("isFirstLaunch")));
    EXPECT_EQ(m_defaults.intValue(QStringLiteral("overlaySize")), 90);
    // Text that cannot be read as an int gives the registered 112, not 0.
    storeRaw(QStringLiteral("overlaySize"), QStringLiteral("garbage"));
    EXPECT_EQ(m_defaults.intValue(QStringLiteral("overlaySize")), 112);
    // Removing the stored value brings back the registered default of true.
    m_defaults.remove(QStringLiteral("isFirstLaunch"));
    EXPECT_TRUE(m_defaults.boolValue(QStringLiteral("isFirstLaunch")));
}

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesOfTheSameFile)
{
    // A separate random name, not the fixture's, so both instances below open the same new file.
    const QString application = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        UserDefaults writer(QStringLiteral("OrdellaTest"), application);
        writer.setList(QStringLiteral("messagesToNeverShowAgain"), QList<QString>{QStringLiteral("abc")});
        writer.setValue(QStringLiteral("flag"), true);
        // sync writes the values to disk before a second instance opens the same file.
        writer.sync();
    }
    UserDefaults reader(QStringLiteral("OrdellaTest"), application);
    EXPECT_EQ(reader.list<QString>(QStringLiteral("messagesToNeverShowAgain")), QList<QString>{QStringLiteral("abc")});
    EXPECT_TRUE(reader.boolValue(QStringLiteral("flag")));
    // This file is not the fixture's, so TearDown would not clear it.
    reader.clear();
}

TEST_F(UserDefaultsTest, StructuredSettingsFallBackToTheirDefaultWhenUndecodable)
{
    m_defaults.registerDefaults(UserDefaults::builtInDefaults());
    const QString key = QStringLiteral("localizedTranslationLanguages");
    const QList<LocalizedLanguage> defaults = defaultTranslationLanguages();

    // Missing key: the default.
    EXPECT_EQ(m_defaults.list<LocalizedLanguage>(key), defaults);
    // Undecodable text: the default, and the stored text is left alone.
    for (const char *bad : {"{oops", "", "[{\"code\":\"de\"}]", "42"}) {
        // Each text is malformed JSON, empty, a language missing three members, or a bare number,
        // and each must give the default list.
        storeRaw(key, QString::fromUtf8(bad));
        EXPECT_EQ(m_defaults.list<LocalizedLanguage>(key), defaults) << bad;
        EXPECT_EQ(m_defaults.stringValue(key), QString::fromUtf8(bad));
    }
    // An empty list is a value, not a missing one.
    m_defaults.setList(key, QList<LocalizedLanguage>{});
    // stringValue returns the stored raw text, so the encoded form of an empty list is visible
    // here.
    EXPECT_EQ(m_defaults.stringValue(key), QStringLiteral("[]"));
    EXPECT_TRUE(m_defaults.list<LocalizedLanguage>(key).isEmpty());
    // A list round-trips with every field.
    const QList<LocalizedLanguage> chosen{AppConstants::languages().at(17), AppConstants::languages().at(98)};
    m_defaults.setList(key, chosen);
    const QList<LocalizedLanguage> back = m_defaults.list<LocalizedLanguage>(key);
    ASSERT_EQ(back.size(), 2);
    // Index 98 of AppConstants::languages() must stay the "yue" entry, so reordering that list
    // breaks this check.
    EXPECT_EQ(back[1].code, QStringLiteral("yue"));
    EXPECT_EQ(back[1].endonym, QString::fromUtf8("廣東話"));

    // Dictionaries and an explicit fallback.
    const QString dragged = QStringLiteral("draggedOverlayPositionPerScreen");
    // Before anything is written, the dictionary reads as empty.
    EXPECT_TRUE(m_defaults.dictionary<QPointF>(dragged).isEmpty());
    m_defaults.setDictionary(dragged, QMap<QString, QPointF>{{QStringLiteral("DELL-1"), QPointF(4, 5)}});
    EXPECT_EQ(m_defaults.dictionary<QPointF>(dragged).value(QStringLiteral("DELL-1")), QPointF(4, 5));
    // An array where an object is expected cannot decode, so the second argument is returned as
    // the fallback.
    storeRaw(dragged, QStringLiteral("[[1,2]]"));
    const QMap<QString, QPointF> fallback{{QStringLiteral("x"), QPointF(1, 1)}};
    EXPECT_EQ(m_defaults.dictionary<QPointF>(dragged, fallback), fallback);
}

TEST_F(UserDefaultsTest, OptionalRectangleIsRemovedByWritingNone)
{
    const QString key = QStringLiteral("tutorialViewFrame");
    // rect gives nullopt for a missing key; no default rectangle is involved.
    EXPECT_FALSE(m_defaults.rect(key));
    m_defaults.setRect(key, QRectF(10, 20, 800, 600));
    EXPECT_EQ(m_defaults.rect(key), QRectF(10, 20, 800, 600));
    // With only one pair stored, the text is undecodable and reads as nullopt rather than a
    // partial rectangle.
    storeRaw(key, QStringLiteral("[[10,20]]"));
    EXPECT_FALSE(m_defaults.rect(key));
    // Writing nullopt removes the key instead of storing empty text.
    m_defaults.setRect(key, std::nullopt);
    EXPECT_FALSE(m_defaults.contains(key));
}

TEST_F(UserDefaultsTest, AppStorageStoreFollowsTheSetting)
{
    m_defaults.registerDefaults(UserDefaults::builtInDefaults());
    // The store reads and writes through the same UserDefaults object as the test.
    AppStorageStore store(m_defaults);
    EXPECT_EQ(store.localizedTranslationLanguages(), defaultTranslationLanguages());
    // The spy is attached after the first read, so only later changes are counted.
    QSignalSpy changed(&store, &AppStorageStore::localizedTranslationLanguagesChanged);

    const QList<LocalizedLanguage> french{AppConstants::languages().at(25)};
    store.setLocalizedTranslationLanguages(french);
    EXPECT_EQ(store.localizedTranslationLanguages(), french);
    // One set gives exactly one change signal.
    EXPECT_EQ(changed.count(), 1);

    // Written elsewhere (another view) through the same settings object.
    m_defaults.setValue(QStringLiteral("localizedTranslationLanguages"), QStringLiteral("broken"));
    EXPECT_EQ(store.localizedTranslationLanguages(), defaultTranslationLanguages());
    EXPECT_EQ(changed.count(), 2);
}

// A settings file that cannot be read is kept aside under a dated name and the settings start from
// their defaults; a readable one is read as it is.
TEST(UserDefaultsDamageTest, AnUnreadableFileIsKeptAsideAndTheSettingsStartFromTheDefaults)
{
    // Bytes to write as the settings file, and whether UserDefaults should treat it as unreadable.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool damaged;
    };
    // Arbitrary bytes, INI text holding a byte that is not valid UTF-8, and valid INI text.
    const Case cases[] = {
        {"random bytes", QByteArray("\x8f\x13\xfe\xff\x00\x92garbage\xc3", 14), true},
        {"text that is not UTF-8", QByteArray("[General]\nflag=true\nname=caf\xe9\n"), true},
        {"readable", QByteArray("[General]\nflag=true\n"), false},
    };
    for (const Case &c : cases) {
        // A new application name per case gives each case its own file.
        const QString application = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A temporary QSettings with the same organization and application yields the path
        // UserDefaults will open, without writing anything.
        const QString path =
            QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("OrdellaTest"), application)
                .fileName();
        // The settings directory may not exist yet, and the write below would fail without it.
        QDir().mkpath(QFileInfo(path).path());
        {
            // The file closes at the end of this block, before UserDefaults opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        UserDefaults defaults(QStringLiteral("OrdellaTest"), application);
        EXPECT_EQ(defaults.startedFromDamagedFile(), c.damaged) << c.name;
        EXPECT_EQ(defaults.damagedFileKeptAs().has_value(), c.damaged) << c.name;
        // flag reads true only from the readable file. A damaged file is set aside, so flag is
        // unset and reads false.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("flag")), !c.damaged) << c.name;
        if (const auto keptAs = defaults.damagedFileKeptAs()) {
            // The kept copy sits next to the original, and its name starts with the original path
            // plus ".corrupt-".
            EXPECT_TRUE(keptAs->startsWith(path + QStringLiteral(".corrupt-"))) << c.name;
            QFile kept(*keptAs);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
            // The kept copy must hold the original bytes exactly.
            EXPECT_EQ(kept.readAll(), c.bytes) << c.name;
            kept.remove();
            // New values go to a new file, not among the old bytes.
            defaults.setValue(QStringLiteral("flag"), true);
            QFile fresh(path);
            ASSERT_TRUE(fresh.open(QIODevice::ReadOnly)) << c.name;
            // Only the random-bytes case contains "garbage", so this check has force for that case
            // alone.
            EXPECT_FALSE(fresh.readAll().contains("garbage")) << c.name;
        }
        defaults.clear();
        // Removes the file so the case leaves nothing behind.
        QFile::remove(path);
    }
}
