/*
 * Keeps one process-wide duration reader, created empty on first use and replaced by installation.
 * Queries pass it the local path of a file URL; any other URL gets none.
 */
#include "core/store/RecordingDuration.h"

namespace {
RecordingDurationReader &reader()
{
    static RecordingDurationReader instance;
    return instance;
}
} // namespace

void installRecordingDurationReader(RecordingDurationReader newReader)
{
    reader() = std::move(newReader);
}

std::optional<double> recordingDurationSeconds(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile() || !reader())
        return std::nullopt;
    return reader()(fileURL.toLocalFile());
}
