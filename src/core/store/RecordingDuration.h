#pragma once

#include <QUrl>

#include <optional>

// Seconds of audio in a recording file, read through the media layer; none when the URL is not a
// local file or the file is missing or not a media file (the media layer logs why).
std::optional<double> recordingDurationSeconds(const QUrl &fileURL);
