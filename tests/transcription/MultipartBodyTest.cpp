/*
 * Checks that MultipartBody produces the exact form-data bytes for a recording, with and without a
 * JSON "ai" part. It also checks that reading the body as a device gives the same bytes as the
 * static assembled() helper. A small file in a temporary directory is the file part. The file-only
 * body is compared with a hand-built byte string. The ai body is checked for its part count,
 * placement and dropped member, then read piecewise, after a seek, and for its size, and a missing
 * file is tried last.
 */
#include "transcription/MultipartBody.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MultipartBodyTest, TheStreamedBodyIsByteForByteTheDocumentedOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec_1.caf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length 6 keeps the embedded zero byte; built from the literal alone, QByteArray
    // would stop at the first \x00 and the test would compare a shorter file.
    file.write(QByteArray("caff\x00\x01", 6));
    file.close();
    const QString b = QStringLiteral("Boundary-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // Each delimiter is six hyphens then the boundary. The file bytes are followed by CRLF and the
    // closing delimiter, which ends in "--" and a final CRLF.
    const QByteArray fileOnly = QByteArrayLiteral("------") + b.toUtf8() +
                                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"rec_1.caf\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                QByteArray("caff\x00\x01", 6) + "\r\n------" + b.toUtf8() + "--\r\n";
    EXPECT_EQ(MultipartBody::assembled(path, b, std::nullopt), fileOnly);

    const QJsonObject ai{{QStringLiteral("prompt_id"), QStringLiteral("tone")},
                         {QStringLiteral("prompt_param"), QStringLiteral("formal")},
                         {QStringLiteral("text"), QStringLiteral("left out")},
                         {QStringLiteral("text_lang"), QStringLiteral("en")},
                         {QStringLiteral("app_lang"), QStringLiteral("de")}};
    const std::optional<QByteArray> withAi = MultipartBody::assembled(path, b, ai);
    ASSERT_TRUE(withAi);
    // Three delimiter occurrences means two part openings plus the closing one, so the ai object
    // adds exactly one part.
    EXPECT_EQ(withAi->count(QByteArrayLiteral("------") + b.toUtf8()), 3);
    // The ai JSON is compact, with keys in sorted order as QJsonObject keeps them and no "text"
    // member, and its part is followed by CRLF and another delimiter.
    EXPECT_TRUE(
        withAi->contains("\r\nContent-Disposition: form-data; name=\"ai\"\r\nContent-Type: application/json\r\n\r\n"
                         "{\"app_lang\":\"de\",\"prompt_id\":\"tone\",\"prompt_param\":\"formal\",\"text_lang\":\"en\"}"
                         "\r\n------"));
    EXPECT_FALSE(withAi->contains("left out"));

    // Read in odd-sized pieces and after a seek back, as the network stack may.
    MultipartBody body(path, b, ai);
    // Reading 7 bytes at a time cuts across headers, file data and trailer at arbitrary points, so
    // the device has to carry its position over every segment.
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    QByteArray pieces;
    while (!body.atEnd())
        pieces += body.read(7);
    EXPECT_EQ(pieces, *withAi);
    // Position 3 falls inside the first delimiter; reading from there must still match the
    // assembled bytes from the same offset.
    ASSERT_TRUE(body.seek(3));
    EXPECT_EQ(body.readAll(), withAi->mid(3));
    EXPECT_EQ(body.size(), withAi->size());

    // An unreadable file gives no value at all rather than a body without file content.
    EXPECT_FALSE(MultipartBody::assembled(dir.filePath(QStringLiteral("missing.caf")), b, std::nullopt));
}

} // namespace
