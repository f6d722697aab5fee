/*
 * Collects what a recording request reports through its two callbacks, and writes a small file
 * with an audio header for upload tests to send. RecordingOutcome hands out callbacks bound to
 * itself, then lets a test spin the event loop until the finish callback has fired.
 */
#pragma once

#include "transcription/AudioUploadManager.h"
#include "transcription/BalancingManager.h"

#include "core/UserDefaults.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// What one recording request handed to its caller.
struct RecordingOutcome {
    QList<QVariantMap> results;
    QList<UploadError> errors;
    int emptyResults = 0;
    int finished = 0;

    // The lambdas capture this, so the outcome must outlive any request still holding them.
    RecordingCallbacks callbacks()
    {
        return RecordingCallbacks{
            [this](const std::optional<QVariantMap> &result, std::optional<qint64>,
                   const std::optional<UploadError> &error) {
                // If both a result and an error arrive, only the result is kept. A call carrying
                // neither counts as an empty result. The qint64 argument is ignored.
                if (result)
                    results.append(*result);
                else if (error)
                    errors.append(*error);
                else
                    ++emptyResults;
            },
            [this] { ++finished; },
        };
    }

    bool waitFinished(int timeoutMs = 30000)
    {
        return QTest::qWaitFor([this] { return finished > 0; }, timeoutMs);
    }
};

// A short file in the Core Audio Format's framing (the servers only look at the first bytes).
inline QString writeCafRecording(const QTemporaryDir &dir,
                                 const QString &name = QStringLiteral("rec_20261214-101500-123.caf"),
                                 qsizetype payloadBytes = 4096)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be created. Otherwise the file holds the 8 header
    // bytes plus payloadBytes of a fixed pattern, 4104 bytes by default.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes("caff\x00\x01\x00\x00", 8);
    for (qsizetype i = 0; i < payloadBytes; ++i)
        bytes.append(static_cast<char>((i * 131) & 0xff));
    file.write(bytes);
    return path;
}
