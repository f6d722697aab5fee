/*
 * Pins the raw values, case lists, titles and helper predicates of the shared enums and small
 * value types that stored data depends on. Text enums go through expectTextRawValues, which checks
 * allCases order, conversion in both directions, and refusal of near-miss spellings. Integer enums
 * are checked against tables of accepted and rejected numbers. The LocalizedLanguage and MicDevice
 * tests fix which fields take part in equality and hashing, which JSON members a language needs,
 * and how a device description is built.
 */
#include "core/AppActivity.h"
#include "core/HistoryManagerLogLevel.h"
#include "core/IntelligenceActionCategory.h"
#include "core/IntelligenceActionCompletionType.h"
#include "core/LocalizedLanguage.h"
#include "core/LoginState.h"
#include "core/MenuOption.h"
#include "core/MicDevice.h"
#include "core/OverlayPosition.h"
#include "core/ShortcutAction.h"
#include "core/SingleModifierDirection.h"
#include "core/SortOrder.h"
#include "core/SpecialKeycode.h"
#include "core/Valid_kAudioFormatOpusSamplingRates.h"

#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

namespace {
// Every case's raw value, in declaration order; each round-trips, and a raw value in another letter
// case is refused.
template <typename E> void expectTextRawValues(const QStringList &expected)
{
    // The expected list must match allCases in order and length, so adding or reordering a case
    // means updating the list here.
    const QList<E> cases = allCases<E>();
    ASSERT_EQ(cases.size(), expected.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), expected[i]);
        EXPECT_EQ(fromRawValue<E>(expected[i]), cases[i]);
        QString otherCase = expected[i];
        // Flips only the first letter's case, so "idle" becomes "Idle" and "AVB" becomes "aVB",
        // and each must be refused.
        otherCase[0] = otherCase[0].isUpper() ? otherCase[0].toLower() : otherCase[0].toUpper();
        EXPECT_FALSE(fromRawValue<E>(otherCase).has_value()) << otherCase.toStdString();
    }
    EXPECT_FALSE(fromRawValue<E>(QString()).has_value());
    // A trailing space is refused, so raw values are not trimmed before matching.
    EXPECT_FALSE(fromRawValue<E>(expected.first() + QLatin1Char(' ')).has_value());
}
} // namespace

TEST(SharedEnums, TextRawValuesAreTheStorageFormat)
{
    expectTextRawValues<AppActivity>(
        {"idle", "recording", "processing", "filesMenuViewRecording", "continuousSpeechActive"});
    expectTextRawValues<LoginState>({"logout", "loggedIn", "loginProgress"});
    expectTextRawValues<SortOrder>({"none", "ascend", "descend"});
    expectTextRawValues<OverlayPosition>({"appBottomRight", "screenCenter", "screenBottomRight", "screenBottomLeft",
                                          "screenTopRight", "screenTopLeft", "customDragged"});
    expectTextRawValues<SingleModifierDirection>({"left", "right", "up", "down"});
    // Transport raw values contain spaces and hyphens ("Built-in", "Continuity Camera") and start
    // with capitals, unlike the other text enums.
    expectTextRawValues<MicDeviceTransportType>({"AVB", "Bluetooth", "Built-in", "DisplayPort", "Firewire", "HDMI",
                                                 "PCI", "Thunderbolt", "USB", "Virtual", "Continuity Camera",
                                                 "Unknown"});
    expectTextRawValues<ShortcutAction>({"recordAndTranscribe", "voiceToDialog", "recordAndProcessWithAI",
                                         "copyTextAndAskAI", "showIntelligence", "recordAndTranscribeToFlat",
                                         "recordAndTranscribeToCaps", "transcribeLast", "showHistory",
                                         "showSubstitutions", "showFileToText", "continuousVoiceToText"});
    expectTextRawValues<IntelligenceActionCompletionType>({"paste", "dialog"});
    expectTextRawValues<IntelligenceActionCategory>({"none", "action", "translation"});
}

TEST(SharedEnums, IntegerRawValuesAcceptOnlyTheirCases)
{
    // A raw integer, and the level it should decode to, or nullopt if it must be refused.
    struct Case {
        long long raw;
        std::optional<HistoryManagerLogLevel> level;
    };
    // Only 0 through 4 are levels. 5, -1 and 65536 sit just past, below and far above that range.
    const Case levels[] = {{0, HistoryManagerLogLevel::info},
                           {1, HistoryManagerLogLevel::warning},
                           {2, HistoryManagerLogLevel::error},
                           {3, HistoryManagerLogLevel::debug},
                           {4, HistoryManagerLogLevel::success},
                           {5, std::nullopt},
                           {-1, std::nullopt},
                           {65536, std::nullopt}};
    for (const Case &c : levels) {
        EXPECT_EQ(fromRawValue<HistoryManagerLogLevel>(c.raw), c.level) << c.raw;
        if (c.level) {
            // Checks the reverse direction for each accepted level.
            EXPECT_EQ(rawValue(*c.level), c.raw);
        }
    }

    EXPECT_EQ(fromRawValue<SpecialKeycode>(999), SpecialKeycode::none); // stands for "no special key", not nil
    EXPECT_EQ(fromRawValue<SpecialKeycode>(51), SpecialKeycode::backspace);
    EXPECT_EQ(fromRawValue<SpecialKeycode>(36), SpecialKeycode::enter);
    EXPECT_EQ(fromRawValue<SpecialKeycode>(53), SpecialKeycode::escape);
    EXPECT_EQ(fromRawValue<SpecialKeycode>(48), SpecialKeycode::tab);
    // Neighbours of accepted codes (49, 998, 1000) and the negative of 999 are refused, so the
    // accepted codes are an exact set, not a range.
    for (long long other : {0LL, 49LL, 61LL, 998LL, 1000LL, -999LL})
        EXPECT_FALSE(fromRawValue<SpecialKeycode>(other).has_value()) << other;
    // none comes first even though its raw value 999 is the largest, so allCases is not sorted by
    // raw value.
    EXPECT_EQ(allCases<SpecialKeycode>(),
              (QList<SpecialKeycode>{SpecialKeycode::none, SpecialKeycode::backspace, SpecialKeycode::enter,
                                     SpecialKeycode::escape, SpecialKeycode::tab}));

    QList<int> rates;
    // rawValue gives each rate as an int, ready to compare against the plain list below.
    for (auto rate : allCases<Valid_kAudioFormatOpusSamplingRates>())
        rates.append(rawValue(rate));
    EXPECT_EQ(rates, (QList<int>{8000, 12000, 16000, 24000, 48000}));
    // 44100 is not one of the accepted cases, so it is refused.
    EXPECT_FALSE(fromRawValue<Valid_kAudioFormatOpusSamplingRates>(44100).has_value());
}

TEST(SharedEnums, LocalizedTextsFallBackToTheirKeys)
{
    // No localized text exists for this case, so its raw value is returned.
    EXPECT_EQ(localizedDescription(AppActivity::filesMenuViewRecording), QStringLiteral("filesMenuViewRecording"));
    EXPECT_EQ(localizedTitle(OverlayPosition::customDragged), QStringLiteral("Manually Positioned"));
    EXPECT_EQ(localizedTitle(OverlayPosition::appBottomRight), QStringLiteral("App Bottom-Right"));
    EXPECT_EQ(localizedTitle(SingleModifierDirection::up), QStringLiteral("Up"));
    // Only none has a plain title. The other titles start with an emoji and have no space after
    // it.
    EXPECT_EQ(title(IntelligenceActionCategory::none), QStringLiteral("none"));
    // The U+FE0F variation selector after the symbol is part of the expected title.
    EXPECT_EQ(title(IntelligenceActionCategory::action), QString::fromUtf8("\u26A1\uFE0FAction"));
    EXPECT_EQ(title(IntelligenceActionCategory::translation), QString::fromUtf8("\U0001F310Translate to"));
    EXPECT_EQ(title(IntelligenceActionCompletionType::paste), QString::fromUtf8("\U0001F4CBPaste"));
    EXPECT_EQ(title(IntelligenceActionCompletionType::dialog), QString::fromUtf8("\U0001F4ACDialog"));
}

TEST(SharedEnums, ShortcutActionTitlesEmojiAndRecordingKinds)
{
    struct Case {
        ShortcutAction action;
        const char *title;
        // A u32string compares code point by code point, so a missing U+FE0F selector is caught.
        std::u32string emoji;
        bool recording;
    };
    const Case cases[] = {
        {ShortcutAction::recordAndTranscribe, "Voice to text", U"\U0001F399\uFE0F", true},
        {ShortcutAction::voiceToDialog, "Voice to Dialog", U"\U0001F5E3\uFE0F", true},
        {ShortcutAction::recordAndProcessWithAI, "Voice to text and use AI", U"\U0001F916", true},
        {ShortcutAction::copyTextAndAskAI, "Copy text and use AI", U"\U0001F4CB", false},
        {ShortcutAction::showIntelligence, "Show AI Presets", U"\U0001F9E0", false},
        {ShortcutAction::recordAndTranscribeToFlat, "voice to text (start with lowercase)", U"\U0001F521", true},
        {ShortcutAction::recordAndTranscribeToCaps, "VOICE TO TEXT (ALL CAPS)", U"\U0001F520", true},
        {ShortcutAction::transcribeLast, "Convert last recording to text", U"\U0001F504", false},
        {ShortcutAction::showHistory, "Show History", U"\U0001F4DC", false},
        {ShortcutAction::showSubstitutions, "Show Substitution Editor", U"\U0001F501", false},
        {ShortcutAction::showFileToText, "Convert a File to Text", U"\U0001F4C4", false},
        {ShortcutAction::continuousVoiceToText, "Continuous Voice to Text", U"\u267E\uFE0F", false},
    };
    // The table must cover every ShortcutAction case, so a new case fails here until a row is
    // added.
    ASSERT_EQ(std::size(cases), size_t(allCases<ShortcutAction>().size()));
    for (const Case &c : cases) {
        EXPECT_EQ(title(c.action), QString::fromUtf8(c.title));
        EXPECT_EQ(emoji(c.action).toStdU32String(), c.emoji) << c.title;
        // Five actions count as recording. continuousVoiceToText does not, even though it takes
        // voice.
        EXPECT_EQ(isRecordingAction(c.action), c.recording) << c.title;
    }
}

TEST(LocalizedLanguage, IdentityIsTheCodeAlone)
{
    // Fields are in the order code, fallbackName, localized, endonym.
    const LocalizedLanguage a{"de", "German", "German", "Deutsch"};
    const LocalizedLanguage b{"de", "Other", "Anders", "X"};
    const LocalizedLanguage c{"en", "German", "German", "Deutsch"};
    // Equal codes make two languages equal, even when every other field differs.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<LocalizedLanguage>({a, b}).size(), 1);
    // Both Qt and standard hashed containers collapse a and b into one entry and keep c apart.
    EXPECT_EQ((std::unordered_set<LocalizedLanguage>{a, b, c}).size(), 2u);
}

TEST(LocalizedLanguage, DisplayNameNeedsBothNames)
{
    EXPECT_EQ((LocalizedLanguage{"de", "German", "German", "Deutsch"}.displayName()),
              QStringLiteral("German (Deutsch)"));
    // An empty endonym gives an empty string rather than "German ()".
    EXPECT_EQ((LocalizedLanguage{"de", "German", "German", ""}.displayName()), QString());
    // An empty localized name also gives an empty string.
    EXPECT_EQ((LocalizedLanguage{"de", "German", "", "Deutsch"}.displayName()), QString());
}

TEST(LocalizedLanguage, JsonNeedsAllFourTextMembers)
{
    const LocalizedLanguage de{"de", "German", "Deutsch (loc)", "Deutsch"};
    const QJsonObject json = de.toJson();
    // QJsonObject keeps its keys sorted, so this order is alphabetical, not the order of
    // insertion.
    EXPECT_EQ(json.keys(), (QStringList{"code", "endonym", "fallbackName", "localized"}));
    const auto back = LocalizedLanguage::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fallbackName, de.fallbackName);
    EXPECT_EQ(back->localized, de.localized);
    EXPECT_EQ(back->endonym, de.endonym);
    // For each of the four members, removing it or giving it a number makes fromJson fail.
    for (const char *member : {"code", "fallbackName", "localized", "endonym"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(member));
        EXPECT_FALSE(LocalizedLanguage::fromJson(missing)) << member;
        QJsonObject wrongType = json;
        wrongType.insert(QLatin1String(member), 3);
        EXPECT_FALSE(LocalizedLanguage::fromJson(wrongType)) << member;
    }
}

TEST(MicDevice, DescriptionLeavesOutFailedQueriesAndMarksExternalTransports)
{
    struct Case {
        MicDeviceTransportType type;
        // nullopt stands for a volume or mute query that failed; that part is then left out of the
        // description.
        std::optional<float> volume;
        std::optional<bool> muted;
        const char *expected;
    };
    const Case cases[] = {
        {MicDeviceTransportType::usb, 0.5f, false,
         R"(id=73, name="Desk Mic", type=USB, volume=0.50, muted=false, external=true)"},
        {MicDeviceTransportType::bluetooth, 1.0f, true,
         R"(id=73, name="Desk Mic", type=Bluetooth, volume=1.00, muted=true, external=false)"},
        {MicDeviceTransportType::builtin, std::nullopt, false,
         R"(id=73, name="Desk Mic", type=Built-in, muted=false, external=false)"},
        {MicDeviceTransportType::hdmi, 0.126f, std::nullopt,
         R"(id=73, name="Desk Mic", type=HDMI, volume=0.13, external=true)"},
        {MicDeviceTransportType::virtual_, std::nullopt, std::nullopt,
         R"(id=73, name="Desk Mic", type=Virtual, external=false)"},
    };
    for (const Case &c : cases) {
        const MicDevice device{73, QStringLiteral("Desk Mic"), c.type};
        // Volume is printed with two decimals, so 0.126 appears as 0.13.
        EXPECT_EQ(device.description(c.volume, c.muted), QString::fromUtf8(c.expected));
    }
    // The external set is exactly DisplayPort, Firewire, HDMI, Thunderbolt and USB. Bluetooth,
    // built-in and virtual devices are not external.
    for (auto type : allCases<MicDeviceTransportType>()) {
        const bool external = type == MicDeviceTransportType::displayPort || type == MicDeviceTransportType::firewire ||
                              type == MicDeviceTransportType::hdmi || type == MicDeviceTransportType::thunderbolt ||
                              type == MicDeviceTransportType::usb;
        EXPECT_EQ(isExternal(type), external) << rawValue(type).toStdString();
    }
}

TEST(MicDevice, EqualityAndHashUseIdNameAndTransport)
{
    const MicDevice a{1, QStringLiteral("Mic"), MicDeviceTransportType::usb};
    EXPECT_EQ(a, (MicDevice{1, QStringLiteral("Mic"), MicDeviceTransportType::usb}));
    EXPECT_EQ(qHash(a), qHash(MicDevice{1, QStringLiteral("Mic"), MicDeviceTransportType::usb}));
    EXPECT_NE(a, (MicDevice{2, QStringLiteral("Mic"), MicDeviceTransportType::usb}));
    // Names are compared with case, so "mic" differs from "Mic".
    EXPECT_NE(a, (MicDevice{1, QStringLiteral("mic"), MicDeviceTransportType::usb}));
    EXPECT_NE(a, (MicDevice{1, QStringLiteral("Mic"), MicDeviceTransportType::pci}));
    // A changeMic option carries its device. Other kinds carry none.
    EXPECT_EQ(MenuOption::changeMic(a).mic, a);
    EXPECT_FALSE(MenuOption::of(MenuOption::Kind::quit).mic.has_value());
}
