// libFuzzer target: random transcription replies through the reply reader and the error
// evaluation. Built by scripts/fuzz-transcription-reply.sh with clang (-fsanitize=fuzzer,address).
#include "transcription/TranscriptionReply.h"

#include "core/AppConstants.h"

#include <cstddef>
#include <cstdint>

namespace AppConstants {
// The only application constant the error texts use; the real one reads the build configuration.
const QString &appName()
{
    static const QString name = QStringLiteral("Ordella");
    return name;
}
} // namespace AppConstants

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: reply form, status class and the evaluation's flags; the rest is the body.
    const uint8_t control = data[0];
    static const int statuses[] = {200, 201, 204, 400, 401, 404, 500, 502};
    TranscriptionReply::Reply reply;
    reply.status = (control & 0x40) ? std::nullopt : std::optional<int>(statuses[(control >> 3) & 0x7]);
    reply.mimeType = (control & 1) ? QStringLiteral("text/event-stream") : QStringLiteral("application/json");
    reply.hasBody = (control & 0x80) == 0;
    reply.body = QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    const TranscriptionReply::Outcome outcome = TranscriptionReply::parse(reply);
    // Every reply ends in exactly one way: results, a failure or a final error (results may precede
    // the other two in a stream).
    const int endings = (outcome.failure ? 1 : 0) + (outcome.finalError ? 1 : 0);
    if (endings > 1 || (endings == 0 && outcome.results.isEmpty()))
        __builtin_trap();
    if (outcome.failure) {
        const auto decision = TranscriptionReply::evaluate(*outcome.failure, control & 2, control & 4);
        const UploadError error = TranscriptionReply::finalErrorOf(*outcome.failure);
        const QString described = TranscriptionReply::describe(*outcome.failure);
        if ((control & 2) && decision != TranscriptionReply::Decision::cancelled)
            __builtin_trap();
        if (error.localizedDescription.isNull() && described.isEmpty())
            __builtin_trap();
    }
    for (const QVariantMap &result : outcome.results) {
        if (!result.contains(QStringLiteral("text")) && !result.contains(QStringLiteral("completion")) &&
            reply.mimeType == QStringLiteral("text/event-stream"))
            __builtin_trap();
    }
    return 0;
}
