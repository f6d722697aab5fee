#pragma once

#include "transcription/UploadError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Reading of one whole transcription reply (a stream of JSON lines or one JSON object) and the
// decision that a failed attempt leads to. Pure functions: no network, no state.
namespace TranscriptionReply {

// A server's failure, or a reply that cannot count as one (passed to the error evaluation).
struct Failure {
    std::optional<QString> identifier;
    std::optional<QString> message;
    std::optional<bool> stop;
    std::optional<UploadError> error; // a parse or status error of our own
};

struct Outcome {
    // "text" and "completion" events of a stream in line order, or the single object.
    QList<QVariantMap> results;
    // The attempt failed: the error evaluation decides between retry and the end of the request.
    std::optional<Failure> failure;
    // The request ends here with this error, without trying another server.
    std::optional<UploadError> finalError;
};

struct Reply {
    std::optional<int> status;
    QString mimeType;
    bool hasBody = true;
    QByteArray body;
};

Outcome parse(const Reply &reply);

enum class Decision {
    cancelled,          // ended quietly: no result, no retry
    stop,               // the server said not to try another one
    lastServer,         // the last listed server failed: all back online, the error goes to the caller
    unauthorized,       // the token was refused; the server stays online
    skipAndRetry,       // "NoOnlineFarms": pass over the server, keep it online
    invalidateAndRetry, // mark the server offline and try the next one
};

Decision evaluate(const Failure &failure, bool cancelled, bool isLastServer);

// The error the caller receives when a failure ends the request.
UploadError finalErrorOf(const Failure &failure);

// What the log may show of a failure: identifier, status-like texts and lengths only.
QString describe(const Failure &failure);

} // namespace TranscriptionReply
