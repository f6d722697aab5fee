/*
 * Checks the AI record types and their helpers against fixed inputs: list decoding, where one bad
 * element fails the whole list; JSON round trips that drop absent and unknown keys; the five-key
 * request dictionary; the wording of each completion error; and how a status code and body are
 * judged as a reply. Each parameterized suite feeds a table of cases through one test body and
 * names each case from its name field. The last test writes and reads a list file in a temporary
 * folder. It reads the log through LogTail to see what a missing file, a bad file and an
 * unwritable folder produce.
 */
#include "ai/AICompletionError.h"
#include "ai/AICompletionPromptId.h"
#include "ai/AIModelItem.h"
#include "ai/AIServerItem.h"
#include "ai/CodableHelpers.h"
#include "ai/CompletionResponse.h"
#include "ai/ReplyJudgement.h"

#include "ai/AITestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One JSON text decoded both as a server list and as a model list. Each count is the expected list
// size, and -1 means that type fails to decode, for models as well as servers.
struct DecodeCase {
    const char *name;
    const char *json;
    int servers; // -1: the list fails to decode
    int models;
};

class ListDecodingTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ListDecodingTest, DecodesWholeListsOrNothing)
{
    const QByteArray json(GetParam().json);
    const auto servers = CodableHelpers::decodeArray<AIServerItem>(json);
    const auto models = CodableHelpers::decodeArray<AIModelItem>(json);
    // decodeArray returns a variant whose first alternative is the decoded list, so
    // holds_alternative picks between the list's size and -1.
    EXPECT_EQ(std::holds_alternative<QList<AIServerItem>>(servers) ? std::get<0>(servers).size() : -1,
              GetParam().servers);
    EXPECT_EQ(std::holds_alternative<QList<AIModelItem>>(models) ? std::get<0>(models).size() : -1, GetParam().models);
}

// 'empty object' shows that a server decodes with no keys while a model does not. 'nulls' shows
// that null values count as absent. 'oneBadElement' and 'notAnObject' show that a single bad
// element fails the whole list instead of being skipped.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListDecodingTest,
    ::testing::Values(
        DecodeCase{"empty", "[]", 0, 0}, DecodeCase{"notAnArray", "{}", -1, -1},
        DecodeCase{"malformed", "[{\"name\":", -1, -1}, DecodeCase{"empty object", "[{}]", 1, -1},
        DecodeCase{"nulls", R"([{"name":"N","model":null,"features":null,"uuid":null,"url":null}])", 1, 1},
        DecodeCase{"wrongTypeName", R"([{"name":5}])", -1, -1},
        DecodeCase{"wrongTypeModels", R"([{"name":"A","models":"m","features":"f"}])", -1, -1},
        DecodeCase{"oneBadElement", R"([{"name":"A"},{"name":"B","languages":[1],"models":[1]},{"name":"C"}])", -1, -1},
        DecodeCase{"notAnObject", R"([{"name":"A"}, 3])", -1, -1}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.name);
        // gtest parameter names may hold only letters, digits and underscores, so 'empty object'
        // becomes 'emptyobject'.
        name.remove(QLatin1Char(' '));
        return name.toStdString();
    });

TEST(AIRecordsTest, RecordsRoundTripWithoutAbsentKeys)
{
    // An empty object decodes to a server with nothing set. It writes back as an empty object
    // because unset fields are left out, not written as null.
    const auto server = std::get<AIServerItem>(AIServerItem::fromJson(QJsonObject{}));
    EXPECT_EQ(server.toJson(), QJsonObject());
    // A null 'features' reads as unset and the unknown 'extra' key is dropped, so toJson returns
    // only name, model and languages.
    const auto model = std::get<AIModelItem>(AIModelItem::fromJson(
        QJsonDocument::fromJson(R"({"name":"N","model":"m","features":null,"languages":["en"],"extra":1})").object()));
    EXPECT_FALSE(model.features);
    EXPECT_EQ(model.toJson(), QJsonDocument::fromJson(R"({"name":"N","model":"m","languages":["en"]})").object());
    // Equality covers every field; identity is the name.
    AIModelItem other = model;
    other.languages = QStringList{QStringLiteral("de")};
    EXPECT_NE(model, other);
    EXPECT_EQ(model.id(), other.id());
    // The hash follows the changed languages too, so two records with the same name but different
    // languages hash apart here.
    EXPECT_NE(qHash(model), qHash(other));
}

TEST(AIRecordsTest, RequestDictionaryHoldsAllFiveKeys)
{
    const QJsonObject empty = AICompletionPromptId{}.requestDictionary();
    // QJsonObject keeps its keys sorted, which gives this order. A default prompt id still writes
    // every key, each as an empty string.
    EXPECT_EQ(empty.keys(), (QStringList{"app_lang", "prompt_id", "prompt_param", "text", "text_lang"}));
    for (const QString &key : empty.keys())
        EXPECT_EQ(empty.value(key), QJsonValue(QString()));
    // The constructor takes prompt id, parameter, text, text language and app language in that
    // order, as the two checked keys show.
    const QJsonObject filled = AICompletionPromptId{"tone", "Formal", "hi", "de", "en"}.requestDictionary();
    EXPECT_EQ(filled.value("prompt_param").toString(), QStringLiteral("Formal"));
    EXPECT_EQ(filled.value("text_lang").toString(), QStringLiteral("de"));
}

TEST(AIRecordsTest, ErrorTexts)
{
    using Kind = AICompletionError::Kind;
    // requestError and decodingError append their detail after a fixed prefix and a colon; each of
    // the other kinds has one fixed sentence.
    const std::vector<std::pair<AICompletionError, QString>> cases{
        {AICompletionError::requestError("boom"), "Request error during AI processing: boom"},
        {AICompletionError::decodingError("bad"), "Decoding error during AI processing: bad"},
        {AICompletionError::of(Kind::noServersAvailableForModel),
         "No servers available for the requested AI processing model."},
        {AICompletionError::of(Kind::invalidServerURL), "Invalid server URL for AI processing."},
        {AICompletionError::of(Kind::invalidToken), "Invalid token for AI processing."},
        {AICompletionError::of(Kind::invalidResponse), "Invalid response from the AI processing server."},
        {AICompletionError::of(Kind::noResult), "Failed to produce a valid result."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.localizedDescription(), text);
}

// status is the HTTP status handed to judge. text is the expected completion for a Success, or
// 'domain|message' for a Stop, and is not checked for the other verdicts.
struct JudgeCase {
    const char *name;
    int status;
    const char *body;
    int verdict; // index in ReplyJudgement::Verdict
    const char *text;
};

class ReplyJudgementTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(ReplyJudgementTest, Judges)
{
    const auto verdict = ReplyJudgement::judge(GetParam().status, QByteArray(GetParam().body));
    // Index 0 is Success and 2 is Stop, as the checks below use. The table expects 1 for a 2xx
    // reply without a readable completion and 3 for the remaining replies.
    ASSERT_EQ(int(verdict.index()), GetParam().verdict);
    if (const auto *success = std::get_if<ReplyJudgement::Success>(&verdict)) {
        EXPECT_EQ(success->completion, QString::fromUtf8(GetParam().text));
    }
    if (const auto *stop = std::get_if<ReplyJudgement::Stop>(&verdict)) {
        EXPECT_EQ(stop->domain + QLatin1Char('|') + stop->message, QString::fromUtf8(GetParam().text));
        // The stop's code is the status passed in, including 0 for a reply with no HTTP status.
        EXPECT_EQ(stop->code, GetParam().status);
    }
}

// Success needs a 2xx status and a 'completion' string, which may be empty. A Stop needs the JSON
// boolean true under 'stop', since 'true' as text does not count, and the 302 case shows that not
// every status qualifies. A missing error becomes 'UnknownError' and a missing message becomes 'An
// unknown error occurred.'
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyJudgementTest,
    ::testing::Values(JudgeCase{"ok", 200, R"({"completion":"X","server":"a"})", 0, "X"},
                      JudgeCase{"okEmpty", 201, R"({"completion":""})", 0, ""},
                      JudgeCase{"okMissing", 200, R"({"server":"a"})", 1, ""},
                      JudgeCase{"okCut", 200, R"({"compl)", 1, ""},
                      JudgeCase{"stop", 500, R"({"stop":true,"error":"E","message":"M"})", 2, "E|M"},
                      JudgeCase{"stopBare", 401, R"({"stop":true})", 2, "UnknownError|An unknown error occurred."},
                      JudgeCase{"stopNotHttp", 0, R"({"stop":true,"message":"M"})", 2, "UnknownError|M"},
                      JudgeCase{"stopFalse", 500, R"({"stop":false,"error":"E"})", 3, ""},
                      JudgeCase{"stopText", 500, R"({"stop":"true"})", 3, ""},
                      JudgeCase{"html", 502, "<html></html>", 3, ""},
                      JudgeCase{"redirectWithStop", 302, R"({"stop":true})", 3, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AIRecordsTest, ListFilesAreWrittenAtomicallyForTheOwnerAndBadFilesLoadEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AIModelItems"));
    LogTail log;
    // No file exists yet, so loading yields an empty list and logs a warning rather than an error.
    EXPECT_TRUE(CodableHelpers::retrieveArray<AIModelItem>(path).isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("[WARNING]: CodableHelpers.retrieveArray() - failed to load ") +
                                    path + QStringLiteral(", will treat it as empty!")));

    // persistArray writes compact JSON holding only the keys that are set.
    CodableHelpers::persistArray(QList<AIModelItem>{AIModelItem{QStringLiteral("A")}}, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(R"([{"name":"A"}])"));
    // The mask 0x0077 covers the group and other permission bits, so neither group nor others may
    // have any access to the file.
    EXPECT_EQ(file.permissions() & 0x0077, QFileDevice::Permissions());
    // Only the target file remains in the folder, so the write leaves no temporary file next to
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("AIModelItems")});
    file.close();

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The JSON is valid, but its element has no name, which a model requires. The load therefore
    // fails with the error log line instead of the missing-file warning.
    file.write(R"([{"model":"no name"}])");
    file.close();
    LogTail errorLog;
    EXPECT_TRUE(CodableHelpers::retrieveArray<AIModelItem>(path).isEmpty());
    EXPECT_TRUE(errorLog.text().contains(QStringLiteral("[ERROR]: CodableHelpers.retrieveArray() - error loading ") +
                                         path + QStringLiteral(", error: ")));

    // A folder that cannot take the file: logged, nothing else.
    LogTail saveLog;
    // The 'missing' subfolder is never created, so the save fails; the test only checks the log
    // line and that the call returns.
    CodableHelpers::persistArray(QList<AIModelItem>{}, dir.filePath(QStringLiteral("missing/AIModelItems")));
    EXPECT_TRUE(saveLog.text().contains(QStringLiteral("CodableHelpers.persistArray() - error saving ")));
}

} // namespace
