/*
 * Turns one finished transcription reply into an Outcome and, after a failed attempt, into a
 * Decision. parse sends an exact event-stream MIME type to the line-by-line reader and anything
 * else to the single-object reader. Both readers use failureOf to spot a server's "error" object
 * and statusFailure for a status outside 200–299. evaluate puts cancellation, the server's stop
 * flag and the last server ahead of the identifiers. finalErrorOf and describe turn a Failure into
 * the caller's error and into a log text that carries only the message's length.
 */
#include "transcription/TranscriptionReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

namespace TranscriptionReply {
namespace {

const QString kEventStream = QStringLiteral("text/event-stream");

// Only a JSON string counts, so a number or null under "error" makes failureOf see no failure.
std::optional<QString> textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> boolOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

// An object with a text "error" is a failure; the message falls back to the identifier.
std::optional<Failure> failureOf(const QJsonObject &object)
{
    const std::optional<QString> identifier = textOf(object, QStringLiteral("error"));
    if (!identifier)
        return std::nullopt;
    Failure failure;
    failure.identifier = identifier;
    // A missing or non-text "message" takes the identifier, so {"error":"X"} yields message "X";
    // stop stays empty unless "stop" is a JSON boolean, and evaluate treats empty like false.
    failure.message = textOf(object, QStringLiteral("message")).value_or(*identifier);
    failure.stop = boolOf(object, QStringLiteral("stop"));
    return failure;
}

UploadError parseError(const QJsonParseError &error)
{
    return UploadError::other(QStringLiteral("NSCocoaErrorDomain"), 3840,
                              QStringLiteral("The transcription server's reply is not valid JSON (%1 at offset %2).")
                                  .arg(error.errorString())
                                  .arg(error.offset));
}

bool isSuccess(const std::optional<int> &status)
{
    // A reply without a status counts as success, so only a known status outside 200–299 fails:
    // 299 passes, 300 does not.
    return !status || (*status >= 200 && *status < 300);
}

Failure statusFailure(int status)
{
    Failure failure;
    failure.error =
        UploadError::other(QStringLiteral("HTTPStatus"), status,
                           QStringLiteral("The transcription server answered with an error (status %1).").arg(status));
    return failure;
}

Outcome parseStream(const Reply &reply)
{
    Outcome outcome;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(reply.body);
    // Invalid UTF-8 anywhere in the body ends the parse with finalError, which bypasses evaluate
    // and the retry on another server.
    if (decoder.hasError()) {
        outcome.finalError = UploadError::other(QString(), -1, QStringLiteral("Failed to decode response"));
        return outcome;
    }
    // Blank lines are dropped; a trailing carriage return stays on the line and parses as JSON
    // whitespace.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Wrapped in an array so that a scalar line parses too (and is skipped like any non-object).
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArrayLiteral("[") + line.toUtf8() + QByteArrayLiteral("]"), &error);
        // A line such as `1,2` parses cleanly as a two-element array; it is marked GarbageAtEnd so
        // parseError has a reason to show.
        if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
            if (error.error == QJsonParseError::NoError)
                error.error = QJsonParseError::GarbageAtEnd;
            outcome.finalError = parseError(error);
            return outcome;
        }
        const QJsonValue value = document.array().first();
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        // The first failure object ends the stream; results collected before it stay in the
        // outcome next to the failure.
        if (std::optional<Failure> failure = failureOf(object)) {
            outcome.failure = std::move(failure);
            return outcome;
        }
        // Objects with neither key, such as keep-alive events, are dropped.
        if (object.contains(QStringLiteral("text")) || object.contains(QStringLiteral("completion")))
            outcome.results.append(object.toVariantMap());
    }
    // Results win over a bad status: status 500 with one text event gives that result and no
    // failure. With no results, a bad status gives an HTTPStatus failure and a good one gives code
    // -3.
    if (!isSuccess(reply.status) && outcome.results.isEmpty()) {
        outcome.failure = statusFailure(*reply.status);
    } else if (outcome.results.isEmpty()) {
        // A stream that ends without any event would leave the caller waiting.
        Failure failure;
        failure.error = UploadError::other(QStringLiteral("TranscriptionStream"), -3,
                                           QStringLiteral("The transcription server sent no transcript."));
        outcome.failure = std::move(failure);
    }
    return outcome;
}

Outcome parseSingle(const Reply &reply)
{
    Outcome outcome;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Failure failure;
        // A bad status outranks the parse error, so an HTML error page with status 502 reads as
        // status 502, not as invalid JSON.
        if (!isSuccess(reply.status))
            failure = statusFailure(*reply.status);
        else if (error.error != QJsonParseError::NoError)
            failure.error = parseError(error);
        else
            failure.error = UploadError::other(QStringLiteral("TranscriptionReply"), -2,
                                               QStringLiteral("The transcription server's reply is not an object."));
        outcome.failure = std::move(failure);
        return outcome;
    }
    const QJsonObject object = document.object();
    // The server's own error object is checked before the status, so its identifier reaches
    // evaluate even on a non-2xx reply.
    if (std::optional<Failure> failure = failureOf(object)) {
        outcome.failure = std::move(failure);
        return outcome;
    }
    if (!isSuccess(reply.status)) {
        outcome.failure = statusFailure(*reply.status);
        return outcome;
    }
    outcome.results.append(object.toVariantMap());
    return outcome;
}

} // namespace

Outcome parse(const Reply &reply)
{
    // This failure goes through evaluate and may retry, unlike a decode error in parseStream.
    if (!reply.hasBody) {
        Outcome outcome;
        Failure failure;
        failure.error = UploadError::other(QString(), -1, QStringLiteral("No data received"));
        outcome.failure = std::move(failure);
        return outcome;
    }
    return reply.mimeType == kEventStream ? parseStream(reply) : parseSingle(reply);
}

Decision evaluate(const Failure &failure, bool cancelled, bool isLastServer)
{
    // The order is the priority: a cancelled attempt never retries, even with stop set; stop
    // outranks the last-server case; identifiers count only when more servers remain and the
    // failure carries no error of our own.
    if (cancelled)
        return Decision::cancelled;
    if (failure.stop == true)
        return Decision::stop;
    if (isLastServer)
        return Decision::lastServer;
    if (!failure.error && failure.identifier == QStringLiteral("Unauthorized"))
        return Decision::unauthorized;
    if (!failure.error && failure.identifier == QStringLiteral("NoOnlineFarms"))
        return Decision::skipAndRetry;
    // Everything else, including our own parse and status errors, marks the server offline.
    return Decision::invalidateAndRetry;
}

UploadError finalErrorOf(const Failure &failure)
{
    if (failure.error)
        return *failure.error;
    return UploadError::server(failure.identifier, failure.message);
}

QString describe(const Failure &failure)
{
    if (failure.error)
        return failure.error->debugDescription;
    // The message shows only as its length: {"error":"X","message":"hello"} without "stop" gives
    // `X : <5 characters>, stop: nil`.
    return failure.identifier.value_or(QStringLiteral("nil")) + QStringLiteral(" : <") +
           QString::number(failure.message ? failure.message->size() : 0) + QStringLiteral(" characters>, stop: ") +
           (failure.stop ? (*failure.stop ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("nil"));
}

} // namespace TranscriptionReply
