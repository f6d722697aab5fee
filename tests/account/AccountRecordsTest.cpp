/*
 * Checks that account reply records are built from JSON only when each required member is present
 * with the right type, and that the token stays out of logs, descriptions and the stored form. The
 * `object` helper turns a literal into a QJsonObject, and each test passes it to `fromJson`,
 * `fromDict` or `decoded` and inspects the optional result. The user-details test is table-driven,
 * with a fresh LogTail per case.
 */
#include "AccountTestSupport.h"

#include "account/LoginConfirmResponse.h"
#include "account/LoginEmailResponse.h"
#include "account/UserDetailsResponse.h"

#include <QJsonDocument>

namespace {
// Text that fails to parse yields an empty object rather than an error here, so each literal must
// be valid JSON for its case to test what it names.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(AccountRecordsTest, LoginRepliesNeedTheirMembersWithTheirTypes)
{
    EXPECT_TRUE(LoginEmailResponse::fromJson(object(R"({"uuid":"u","message":"m"})")));
    EXPECT_FALSE(LoginEmailResponse::fromJson(object(R"({"uuid":"u"})")));
    // A `uuid` of the wrong type is rejected just like a missing `message`.
    EXPECT_FALSE(LoginEmailResponse::fromJson(object(R"({"uuid":1,"message":"m"})")));

    const auto confirm =
        LoginConfirmResponse::fromJson(object(R"({"user":{"email":"e@x.org"},"token":"t","requests":4})"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->email, QStringLiteral("e@x.org"));
    EXPECT_EQ(confirm->requests, 4);
    EXPECT_EQ(confirm->token, QStringLiteral("t"));
    EXPECT_FALSE(LoginConfirmResponse::fromJson(object(R"({"user":{"email":"e@x.org"},"token":"t"})")));
    // `requests` must be a JSON whole number: the string "4" and the fraction 4.5 are both
    // refused.
    EXPECT_FALSE(LoginConfirmResponse::fromJson(object(R"({"user":{"email":"e@x.org"},"token":"t","requests":"4"})")));
    EXPECT_FALSE(LoginConfirmResponse::fromJson(object(R"({"user":{"email":"e@x.org"},"token":"t","requests":4.5})")));
}

TEST(AccountRecordsTest, UserDetailsFromTheUserInformation)
{
    struct Case {
        const char *what;
        const char *json;
        bool made;
        const char *email;
        const char *guid;
        const char *token;
    };
    // `made` says whether `fromDict` should give a value, and a null guid or token means that
    // member is expected as nullopt.
    const Case cases[] = {
        {"email and guid one level deeper",
         R"({"token":"tok-1","requests":0,"user":{"user":{"email":"deep@x.org","guid":"g-1"}}})", true, "deep@x.org",
         "g-1", "tok-1"},
        {"email only", R"({"requests":1,"user":{"email":"flat@x.org"}})", true, "flat@x.org", nullptr, nullptr},
        {"no requests", R"({"token":"tok-2","user":{"email":"x@x.org"}})", false, nullptr, nullptr, nullptr},
        {"no user object", R"({"token":"tok-3","requests":1,"user":7})", false, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // A fresh LogTail per case means the log checks see only the messages from that case.
        LogTail log;
        const auto details = UserDetailsResponse::fromDict(object(c.json));
        ASSERT_EQ(details.has_value(), c.made) << c.what;
        EXPECT_FALSE(log.contains(QStringLiteral("tok-"))) << c.what;
        EXPECT_FALSE(log.contains(QStringLiteral("@x.org"))) << c.what;
        // The fixed failure message is logged exactly when no record is made.
        EXPECT_EQ(log.contains(QStringLiteral("UserDetailsResponse.init() - unable to extract user details")), !c.made)
            << c.what;
        if (!details)
            continue;
        EXPECT_EQ(details->email, QString::fromUtf8(c.email));
        EXPECT_EQ(details->guid, c.guid ? std::optional<QString>(QString::fromUtf8(c.guid)) : std::nullopt);
        EXPECT_EQ(details->token, c.token ? std::optional<QString>(QString::fromUtf8(c.token)) : std::nullopt);
        EXPECT_FALSE(details->description().contains(QStringLiteral("tok-")));
    }
}

TEST(AccountRecordsTest, StoredFormNeverHoldsTheToken)
{
    // The arguments are email, guid, requests and token, in that order.
    const UserDetailsResponse withToken{QStringLiteral("a@x.org"), QStringLiteral("g"), 2, QStringLiteral("secret")};
    const QByteArray encoded = withToken.encoded();
    EXPECT_FALSE(encoded.contains("secret"));
    EXPECT_FALSE(encoded.contains("token"));

    // A value written by an earlier version still carries its token, which is read but not written back.
    const auto old = UserDetailsResponse::decoded(R"({"email":"a@x.org","requests":2,"token":"legacy"})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->token, QStringLiteral("legacy"));
    EXPECT_EQ(old->guid, std::nullopt);
    EXPECT_FALSE(old->encoded().contains("legacy"));

    // The inputs are text that isn't JSON, a JSON null, a record missing `requests`, and one
    // missing `email`.
    for (const QByteArray &bad : {QByteArray("not json"), QByteArray("null"), QByteArray(R"({"email":"a@x.org"})"),
                                  QByteArray(R"({"requests":1})")})
        EXPECT_FALSE(UserDetailsResponse::decoded(bad)) << bad.constData();
}
