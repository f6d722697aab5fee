#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Seconds of audio in a media file, or none when it is missing or not a media file (the reader logs
// why). The media layer implements it; the store only needs the number.
using RecordingDurationReader = std::function<std::optional<double>(const QString &path)>;

// Installed once at start-up by the application (and by tests); empty means durations are unknown.
void installRecordingDurationReader(RecordingDurationReader reader);

// Seconds of audio in a recording file; none when the URL is not a local file, no reader is installed
// or the reader has none.
std::optional<double> recordingDurationSeconds(const QUrl &fileURL);
