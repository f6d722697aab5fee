/*
 * Checks the vocabulary of the AI item enums: ids, raw values, titles, emoji, prompt ids and the
 * PostProcess text transforms. Ids are the MD5 hex of each case name, never of the raw value, and
 * must be unique across all four hashed enums. Raw-value lookup is exact and case sensitive. The
 * parameterised suite runs each PostProcess case through apply and names each instance after the
 * case's name field.
 */
#include "ai/AIItemIds.h"
#include "ai/BuiltInPrompt.h"
#include "ai/HardCodedItem.h"
#include "ai/IntelligenceRow.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"

#include "ai/AITestSupport.h"

#include "core/IntelligenceActionCategory.h"
#include "core/IntelligenceActionCompletionType.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Walks every value and raw pair in RawValues<E>::table. It checks that the id is 32 lowercase hex
// digits equal to md5Hex of the case name, and adds it to `seen`, which is shared across enums to
// catch collisions.
template <typename E> void expectHashedIds(QSet<QString> &seen)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    for (const auto &[value, raw] : RawValues<E>::table) {
        const QString id = itemId(value);
        EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id, md5Hex(caseName(value)));
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
    }
}

TEST(AIItemVocabularyTest, IdsHashTheCaseNameNeverTheEmoji)
{
    EXPECT_EQ(itemId(BuiltInPrompt::askAI), QStringLiteral("9384170823ee21219392ed2180da945f"));
    EXPECT_EQ(itemId(ToneOfVoice::professional), md5Hex(QStringLiteral("professional")));
    EXPECT_NE(itemId(ToneOfVoice::professional), md5Hex(QStringLiteral(u"\U0001F9F3")));
    QSet<QString> seen;
    expectHashedIds<HardCodedItem>(seen);
    expectHashedIds<BuiltInPrompt>(seen);
    expectHashedIds<PostProcess>(seen);
    expectHashedIds<ToneOfVoice>(seen);
    // 3 + 4 + 5 + 7 = 19 distinct ids across the four tables.
    EXPECT_EQ(seen.size(), 3 + 4 + 5 + 7);
    // presetId gives the UUID in upper case without braces.
    EXPECT_EQ(AIItemIds::presetId(QUuid(QStringLiteral("{0d6b3f7e-9a41-4c2e-8b5d-7e1f2a3c4d5e}"))),
              QStringLiteral("0D6B3F7E-9A41-4C2E-8B5D-7E1F2A3C4D5E"));
}

TEST(AIItemVocabularyTest, RawValuesMatchExactly)
{
    // Lookup is by raw value, not by case name, so the name "askAI" itself is not found.
    EXPECT_EQ(fromRawValue<BuiltInPrompt>(u"askAI"), std::nullopt);
    EXPECT_EQ(fromRawValue<BuiltInPrompt>(u"\U0001F916"), BuiltInPrompt::askAI);
    // Case matters: "Paste" fails where "paste" matches.
    EXPECT_EQ(fromRawValue<IntelligenceActionCompletionType>(u"Paste"), std::nullopt);
    EXPECT_EQ(fromRawValue<IntelligenceActionCompletionType>(u"paste"), IntelligenceActionCompletionType::paste);
    EXPECT_EQ(fromRawValue<ToneOfVoice>(u"\U0001F610"), ToneOfVoice::neutral);
    EXPECT_EQ(fromRawValue<PostProcess>(u"trimEndingPunctuation"), PostProcess::trimEndingPunctuation);
    EXPECT_EQ(fromRawValue<IntelligenceRow>(u"postProcess"), IntelligenceRow::postProcess);
    EXPECT_EQ(rawValue(BuiltInPrompt::improveWriting), QStringLiteral(u"\u270D\uFE0F"));
}

TEST(AIItemVocabularyTest, TitlesEmojiAndPromptIds)
{
    EXPECT_EQ(title(HardCodedItem::showActionsDialog), QStringLiteral(u"\U0001F4ACShow actions dialog"));
    EXPECT_EQ(title(IntelligenceActionCategory::none), QStringLiteral("none"));
    EXPECT_EQ(title(IntelligenceRow::postProcess), QStringLiteral("Process"));
    EXPECT_EQ(emoji(PostProcess::uppercaseFirstChar), QStringLiteral(u"\U0001F170\uFE0F"));
    EXPECT_EQ(title(PostProcess::lowercaseFirstChar), QStringLiteral("start with a lowercase letter"));
    EXPECT_EQ(title(ToneOfVoice::flirt), QStringLiteral("Flirt"));
    // Prompt ids are snake_case forms of the case names.
    const std::vector<std::pair<BuiltInPrompt, QString>> prompts{{BuiltInPrompt::askAI, "ask_ai"},
                                                                 {BuiltInPrompt::addEmoji, "add_emoji"},
                                                                 {BuiltInPrompt::improveWriting, "improve_writing"},
                                                                 {BuiltInPrompt::fixGrammar, "fix_grammar"}};
    for (const auto &[prompt, id] : prompts)
        EXPECT_EQ(promptId(prompt), id);
}

// `name` doubles as the gtest instance name, so each one must be a unique identifier.
struct PostProcessCase {
    const char *name;
    PostProcess process;
    const char16_t *input;
    const char16_t *output;
};

class PostProcessTest : public ::testing::TestWithParam<PostProcessCase> {};

TEST_P(PostProcessTest, Applies)
{
    // Inputs are char16_t literals, so non-ASCII cases reach QString as UTF-16 without a
    // source-encoding step.
    EXPECT_EQ(apply(GetParam().process, QString::fromUtf16(GetParam().input)), QString::fromUtf16(GetParam().output));
}

using P = PostProcess;
// lowercaseFirstChar drops leading and trailing spaces, prepends one space and lowers the whole
// first word, plus the word after a newline; interior double spaces stay. uppercaseFirstChar maps
// "ß" to "SS" and leaves text starting with a space unchanged. trimEndingPunctuation trims
// whitespace and one final mark, but leaves text without a mark, an ellipsis or spaces-only text
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostProcessTest,
    ::testing::Values(PostProcessCase{"upperEszett", P::uppercaseAll, u"straße", u"STRASSE"},
                      PostProcessCase{"upperGreek", P::uppercaseAll, u"ﬁ ǆ", u"FI Ǆ"},
                      PostProcessCase{"lowerAll", P::lowercaseAll, u"HELLO Ärger", u"hello ärger"},
                      PostProcessCase{"lowerFirstTwoWords", P::lowercaseFirstChar, u"Hello World", u" hello World"},
                      PostProcessCase{"lowerFirstCapsWord", P::lowercaseFirstChar, u"NASA", u" nasa"},
                      PostProcessCase{"lowerFirstLeadingSpaces", P::lowercaseFirstChar, u"   Hello World",
                                      u" hello World"},
                      PostProcessCase{"lowerFirstTwoSpaces", P::lowercaseFirstChar, u"Hello  World", u" hello  World"},
                      PostProcessCase{"lowerFirstTrailingSpace", P::lowercaseFirstChar, u"Hello ", u" hello"},
                      PostProcessCase{"lowerFirstTwoLines", P::lowercaseFirstChar, u"Hello\nWorld", u" hello\nworld"},
                      PostProcessCase{"lowerFirstEmpty", P::lowercaseFirstChar, u"", u" "},
                      PostProcessCase{"upperFirstWord", P::uppercaseFirstChar, u"hello world", u"Hello world"},
                      PostProcessCase{"upperFirstEszett", P::uppercaseFirstChar, u"ßtraße", u"SStraße"},
                      PostProcessCase{"upperFirstCombining", P::uppercaseFirstChar, u"e\u0301clair", u"E\u0301clair"},
                      PostProcessCase{"upperFirstSpace", P::uppercaseFirstChar, u" hello", u" hello"},
                      PostProcessCase{"upperFirstEmpty", P::uppercaseFirstChar, u"", u""},
                      PostProcessCase{"trimStopAndSpaces", P::trimEndingPunctuation, u"Hello.  ", u"Hello"},
                      PostProcessCase{"trimLeadingAndMark", P::trimEndingPunctuation, u"  Hello!", u"Hello"},
                      PostProcessCase{"trimOnlyOne", P::trimEndingPunctuation, u"Hello!!", u"Hello!"},
                      PostProcessCase{"trimNoPunctuation", P::trimEndingPunctuation, u"Hello  ", u"Hello  "},
                      PostProcessCase{"trimEllipsis", P::trimEndingPunctuation, u"Hello\u2026", u"Hello\u2026"},
                      PostProcessCase{"trimIdeographic", P::trimEndingPunctuation, u"你好。", u"你好"},
                      PostProcessCase{"trimFullwidth", P::trimEndingPunctuation, u"你好！\n", u"你好"},
                      PostProcessCase{"trimSpacesOnly", P::trimEndingPunctuation, u"   ", u"   "},
                      PostProcessCase{"trimEmpty", P::trimEndingPunctuation, u"", u""},
                      // A full stop carrying a combining mark is one character: removed whole.
                      PostProcessCase{"trimCluster", P::trimEndingPunctuation, u"Hi.\u0301", u"Hi"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
