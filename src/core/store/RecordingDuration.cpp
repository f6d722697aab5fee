#include "core/store/RecordingDuration.h"

#include "audio/media/MediaFile.h"

std::optional<double> recordingDurationSeconds(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    return MediaFile::duration(fileURL.toLocalFile());
}
