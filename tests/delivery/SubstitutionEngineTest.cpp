#include "transcription/delivery/SubstitutionEngine.h"

#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char *text;
    const char *input;
    const char *output;
    const char *expected;
};

class ReplaceWholeWord : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceWholeWord, ShapesTheReplacementLikeTheMatchedWord)
{
    const ReplaceCase &c = GetParam();
    EXPECT_EQ(replaceWholeWordPreservingCase(QString::fromUtf8(c.text), QString::fromUtf8(c.input),
                                             QString::fromUtf8(c.output))
                  .toStdString(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceWholeWord,
                         ::testing::Values(
                             // Letter case of the matched word decides the case of the replacement.
                             ReplaceCase{"gonna do it", "gonna", "going to", "going to do it"},
                             ReplaceCase{"Gonna do it", "gonna", "going to", "Going To do it"},
                             ReplaceCase{"GONNA do it", "gonna", "going to", "GOING TO do it"},
                             ReplaceCase{"gonnax gonna2 xgonna", "gonna", "going to", "gonnax gonna2 xgonna"},
                             ReplaceCase{"api Api API", "api", "API", "api Api API"},
                             ReplaceCase{"Teh end. TEH", "teh", "the", "The end. THE"},
                             // A single capital letter counts as capitalized.
                             ReplaceCase{"I said", "i", "me", "Me said"},
                             // Followed by punctuation or a symbol: replaced; by a letter or digit: not.
                             ReplaceCase{"hello, hello-world hello_world hello2 helloworld xhello", "hello", "hi",
                                         "hi, hi-world hi_world hello2 helloworld xhello"},
                             ReplaceCase{"hello!", "hello", "hi", "hi!"}, ReplaceCase{"hello+", "hello", "hi", "hi+"},
                             // Metacharacters of the input are literal.
                             ReplaceCase{"I like c++ and cc", "c++", "C plus plus", "I like c plus plus and cc"},
                             ReplaceCase{"Hello... world", "...", "", "Hello world"},
                             ReplaceCase{"Hello ... world", "...", "", "Hello ... world"},
                             ReplaceCase{"cost $5", "cost", "$1 \\1", "$1 \\1 $5"},
                             // Words outside Latin script and letters with diacritics.
                             ReplaceCase{"Grüße aus München", "grüße", "hallo", "Hallo aus München"},
                             ReplaceCase{"привет мир, Привет", "привет", "здравствуй", "здравствуй мир, Здравствуй"},
                             ReplaceCase{"我 你好 世界", "你好", "您好", "我 您好 世界"},
                             // Other letter cases outside ASCII are still found.
                             ReplaceCase{"ÉTÉ chaud", "été", "hiver", "HIVER chaud"},
                             ReplaceCase{"ΣΟΦΙΑ end", "σοφια", "γνωση", "ΓΝΩΣΗ end"},
                             // An empty input changes nothing.
                             ReplaceCase{"hello world", "", "x", "hello world"}, ReplaceCase{"", "a", "b", ""}));

struct Store {
    QTemporaryDir dir;
    PersistenceController persistence{dir.filePath(QStringLiteral("Persistence.sqlite"))};
    ManagedObjectContext &context = persistence.viewContext();

    void add(const std::optional<QString> &input, const std::optional<QString> &output)
    {
        auto row = context.insertNewObject<Substitution>();
        row->setInput(input);
        row->setOutput(output);
    }
};

TEST(ApplySubstitutions, RowsApplyInOrderThenTheExtraPair)
{
    Store store;
    EXPECT_EQ(applySubstitutions(store.context, QStringLiteral("a b")), QStringLiteral("a b"));

    store.add(QStringLiteral("a"), QStringLiteral("b"));
    store.add(QStringLiteral("b"), QStringLiteral("c"));
    // The stored input is lower-cased before use.
    store.add(QStringLiteral("GONNA"), QStringLiteral("going to"));
    // The editor's blank row and a row without values change nothing.
    store.add(QString(), QString());
    store.add(std::nullopt, std::nullopt);
    EXPECT_EQ(applySubstitutions(store.context, QStringLiteral("a, Gonna go")), QStringLiteral("c, Going To go"));

    // The extra pair comes last, with its input as typed.
    EXPECT_EQ(applySubstitutions(store.context, QStringLiteral("a x"), QStringLiteral("c"), QStringLiteral("done")),
              QStringLiteral("done x"));
    EXPECT_EQ(applySubstitutions(store.context, QStringLiteral("a x"), QString(), QStringLiteral("y")),
              QStringLiteral("c x"));
}

} // namespace
