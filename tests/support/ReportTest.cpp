/*
 * Checks the pieces of a problem report: the JSON built by UploadData, the multipart body
 * ReportRequestBody writes, the settings archive from ReportArchives, and ReportUploader sending
 * to a local BackendEmulator. The emulator journals each report it receives together with a
 * verdict. zipLike() makes small files that only begin the way a zip archive does, which is enough
 * for the body and upload tests.
 */
#include "support/ReportArchives.h"
#include "support/ReportRequestBody.h"
#include "support/ReportUploader.h"
#include "support/UploadData.h"

#include "testlib/BackendEmulator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray zipLike(const char *content)
{
    return QByteArray("PK\x03\x04", 4) + content;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Returns the path, so a file can be created and named in one expression.
    return path;
}

TEST(UploadDataTest, jsonLoggedInAndOut)
{
    struct Case {
        std::optional<QString> email;
        QJsonObject user;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ann@example.com"), QJsonObject{{QStringLiteral("email"), QStringLiteral("ann@example.com")}}},
        {std::nullopt, QJsonObject{}},
    };
    for (const Case &c : cases) {
        // The text mixes a newline, quotes and non-ASCII characters to show they survive JSON
        // escaping. With no email, the user object comes out empty.
        const UploadData data = UploadData::make(QStringLiteral("line one\n\"two\" \u00e9\u6f22"), QString(), c.email);
        const QByteArray json = data.toJson();
        // The JSON is compact, so the newline in the text must appear escaped, never raw.
        EXPECT_FALSE(json.contains('\n'));
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        // QJsonObject returns its keys sorted, so this checks the set of top-level keys, not the
        // order they were written in.
        EXPECT_EQ(root.keys(), (QStringList{"app", "device_id", "info", "os", "phone", "text", "user"}));
        EXPECT_EQ(root.value("text").toString(), QStringLiteral("line one\n\"two\" \u00e9\u6f22"));
        EXPECT_EQ(root.value("phone").toString(), QString());
        EXPECT_TRUE(root.value("user").isObject());
        EXPECT_EQ(root.value("user").toObject(), c.user);
        EXPECT_TRUE(root.value("app").toString().startsWith("linux-"));
        EXPECT_TRUE(root.value("os").toString().startsWith("Linux "));
        EXPECT_EQ(root.value("device_id").toString().size(), 32);
        const QJsonObject info = root.value("info").toObject();
        EXPECT_EQ(info.keys(), QStringList{"languages"});
        EXPECT_EQ(info.value("languages").toObject().keys(), (QStringList{"app", "region", "system"}));
    }
}

TEST(ReportRequestBodyTest, bodyByteForByte)
{
    QTemporaryDir dir;
    const QString logs = writeFile(dir.filePath("ODL_logs.zip"), zipLike("logs"));
    const QString config = writeFile(dir.filePath("UserDefaultsBackup.zip"), zipLike("cfg"));
    // The boundary is the 9-character prefix plus 36 characters that uppercasing leaves unchanged,
    // 45 in all.
    const QByteArray boundary = ReportRequestBody::makeBoundary();
    EXPECT_EQ(boundary.size(), 45);
    EXPECT_TRUE(boundary.startsWith("Boundary-"));
    EXPECT_EQ(boundary.mid(9), boundary.mid(9).toUpper());

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // write() returns false on success and true on failure, as the missing-file case below shows.
    ASSERT_FALSE(ReportRequestBody::write(out, boundary, "{\"a\":1}", logs, config));
    // Each part is a boundary line, its headers, a blank line, the content and a CRLF. The closing
    // boundary carries a trailing --, and the zip bytes are copied verbatim.
    const QByteArray expected = "--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"data.json\"\r\n"
                                "Content-Type: application/json\r\n\r\n{\"a\":1}\r\n"
                                "--" +
                                boundary +
                                "\r\nContent-Disposition: form-data; name=\"logs\"; filename=\"logs.zip\"\r\n"
                                "Content-Type: application/zip\r\n\r\n" +
                                zipLike("logs") +
                                "\r\n"
                                "--" +
                                boundary +
                                "\r\nContent-Disposition: form-data; name=\"config\"; filename=\"config.zip\"\r\n"
                                "Content-Type: application/zip\r\n\r\n" +
                                zipLike("cfg") +
                                "\r\n"
                                "--" +
                                boundary + "--\r\n";
    EXPECT_EQ(out.data(), expected);

    QBuffer failed;
    failed.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ReportRequestBody::write(failed, boundary, "{}", dir.filePath("missing.zip"), config));
}

TEST(ReportArchivesTest, configBackupLeavesCredentialsOut)
{
    QTemporaryDir dir;
    // A folder that does not exist gives no archive.
    EXPECT_FALSE(ReportArchives::gatherConfigData({}, dir.filePath("no-such-folder")));

    // The token, and the user details that hold it, must be left out. The phone value checks XML
    // escaping of <, & and >, and the boolean must be written as a plist true element.
    const QVariantMap settings{{"token", "secret-token-123"},
                               {"userDetailsResponse", "{\"token\":\"secret-token-123\"}"},
                               {"sendReportViewPhone", "+100 <&>"},
                               {"soundEnabled", true},
                               {"count", 3}};
    // The plist is written to ODL_configs inside the folder and zipped to UserDefaultsBackup.zip
    // beside it.
    const auto archive = ReportArchives::gatherConfigData(settings, dir.path());
    ASSERT_TRUE(archive);
    EXPECT_EQ(*archive, dir.filePath("UserDefaultsBackup.zip"));
    QFile plist(dir.filePath("ODL_configs/UserDefaultsBackup.plist"));
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    const QByteArray xml = plist.readAll();
    EXPECT_FALSE(xml.contains("secret-token-123"));
    EXPECT_FALSE(xml.contains("userDetailsResponse"));
    EXPECT_TRUE(xml.contains("<key>sendReportViewPhone</key>\n\t<string>+100 &lt;&amp;&gt;</string>"));
    EXPECT_TRUE(xml.contains("<key>soundEnabled</key>\n\t<true/>"));
    QFile zip(*archive);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zip.read(2) == "PK");
}

class ReportUploaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.start()) << emulator.failure().toStdString();
        logs = writeFile(dir.filePath("ODL_logs.zip"), zipLike("logs"));
        config = writeFile(dir.filePath("UserDefaultsBackup.zip"), zipLike("cfg"));
        token = emulator.info().value("token").toString();
        ASSERT_FALSE(token.isEmpty());
    }

    // Waits up to 30 s for the callback. A missing result then fails the case at the caller's
    // ASSERT.
    std::optional<ReportUploader::Result> upload(const std::optional<QString> &withToken)
    {
        std::optional<ReportUploader::Result> result;
        uploader.uploadDataWithFiles(UploadData::make("it broke", "+1", QStringLiteral("ann@example.com")), logs,
                                     config, withToken, emulator.backendUrl(),
                                     [&](ReportUploader::Result r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        return result;
    }

    // Lists temporary files whose names have four dashes and an extension. Each case compares
    // against the list taken before it, so any request body file an upload leaves there makes the
    // case fail.
    QStringList bodyFilesLeft() const
    {
        return QDir(QDir::tempPath()).entryList(QStringList{QStringLiteral("*-*-*-*-*.*")}, QDir::Files);
    }

    BackendEmulator emulator;
    QTemporaryDir dir;
    QString logs;
    QString config;
    QString token;
    ReportUploader uploader;
};

TEST_F(ReportUploaderTest, outcomes)
{
    const QStringList before = bodyFilesLeft();
    struct Case {
        const char *name;
        QString fault;
        bool withToken;
        ReportUploader::Outcome outcome;
        int reportsJournaled;
        const char *verdict;
    };
    // The report journal keeps entries from earlier cases, so the counts are running totals: 1
    // after the accepted upload, 2 after the faulted one, and still 2 when no token means no
    // request. The fault string goes to the emulator as is.
    const std::vector<Case> cases{
        {"accepted", {}, true, ReportUploader::Outcome::accepted, 1, "ok"},
        {"201 is a failure", "http500:201@1", true, ReportUploader::Outcome::unexpectedResponse, 2, "fault"},
        {"no token, no request", {}, false, ReportUploader::Outcome::noToken, 2, nullptr},
    };
    for (const Case &c : cases) {
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(emulator.setFault("backend", c.fault)) << c.name;
        }
        const auto result = upload(c.withToken ? std::optional<QString>(token) : std::nullopt);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(int(result->outcome), int(c.outcome)) << c.name;
        // Only cases that reach the backend wait for a journal entry; the no-token case has none
        // to wait for.
        if (c.verdict) {
            ASSERT_TRUE(emulator.waitForJournal("report", c.reportsJournaled)) << c.name;
        }
        const auto reports = emulator.journal("report");
        EXPECT_EQ(reports.size(), c.reportsJournaled) << c.name;
        // The newest entry belongs to this case, so its verdict is the one checked.
        if (c.verdict && !reports.isEmpty()) {
            EXPECT_EQ(reports.last().value("verdict").toString(), QString::fromLatin1(c.verdict))
                << c.name << " " << QJsonDocument(reports.last()).toJson().toStdString();
        }
        EXPECT_EQ(bodyFilesLeft(), before) << c.name;
    }
}

} // namespace
