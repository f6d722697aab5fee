#include "app/StartupHousekeeping.h"

#include "core/LogManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString logSince(qint64 offset)
{
    LogManager::shared().flush();
    QFile file(LogManager::shared().logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(offset);
    return QString::fromUtf8(file.readAll());
}
} // namespace

// Recordings left without a history row are looked for in every recordings folder the application
// has used, not only the current one; they are kept.
TEST(StartupHousekeeping, LooksForUnnamedRecordingsInEveryRecordingsFolder)
{
    QTemporaryDir earlier;
    QTemporaryDir current;
    const QDateTime sessionStart = QDateTime::currentDateTime();
    const auto make = [&](const QTemporaryDir &root, const QString &relative) {
        const QString path = root.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        EXPECT_TRUE(file.setFileTime(sessionStart.addSecs(-3600), QFileDevice::FileModificationTime));
        return path;
    };
    const QString inEarlier = make(earlier, QStringLiteral("2025/01/02/rec_20250102-111111-000.caf"));
    const QString inCurrent = make(current, QStringLiteral("2025/02/03/rec_20250203-111111-000.caf"));
    const QString named = make(current, QStringLiteral("2025/02/03/rec_20250203-121212-000.caf"));

    LogManager::shared().flush();
    const qint64 offset = QFileInfo(LogManager::shared().logFilePath()).size();
    StartupHousekeeping::run({QString(), {current.path(), earlier.path()}}, {named}, sessionStart);
    const QString log = logSince(offset);
    for (const auto &[folder, orphan] : {std::pair{current.path(), inCurrent}, std::pair{earlier.path(), inEarlier}}) {
        EXPECT_TRUE(log.contains(QStringLiteral("1 recording(s) under ") + folder +
                                 QStringLiteral(" are not in the history (left by a run that ended while recording; "
                                                "kept, not uploaded): ") +
                                 orphan))
            << log.toStdString();
        EXPECT_TRUE(QFile::exists(orphan));
    }
    EXPECT_FALSE(log.contains(named));
}
