/*
 * Classifies a completion reply by its HTTP status and body: 2xx is decoded, 3xx is refused, and
 * anything else stops only on an explicit stop flag.
 */
#include "ai/ReplyJudgement.h"

#include "ai/CompletionResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ReplyJudgement {

Verdict judge(int status, const QByteArray &body)
{
    // Any 2xx is decoded as a completion; a decoding error becomes Undecodable.
    if (status >= 200 && status <= 299) {
        auto decoded = CompletionResponse::decode(body);
        if (auto *error = std::get_if<QString>(&decoded))
            return Undecodable{*error};
        return Success{std::get<CompletionResponse>(decoded).completion};
    }
    if (status >= 300 && status <= 399)
        return Refused{};
    // Other statuses, including 0, 4xx and 5xx, stop only when the body is a JSON object with
    // "stop" set to true. For example a 503 with {"stop": true} stops, while a 503 with HTML is
    // refused.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return Refused{};
    const QJsonObject object = document.object();
    const QJsonValue stop = object.value(QStringLiteral("stop"));
    if (!stop.isBool() || !stop.toBool())
        return Refused{};
    const QJsonValue error = object.value(QStringLiteral("error"));
    const QJsonValue message = object.value(QStringLiteral("message"));
    // Missing or non-text error and message members get fixed default texts; the status becomes
    // the code.
    return Stop{error.isString() ? error.toString() : QStringLiteral("UnknownError"), status,
                message.isString() ? message.toString() : QStringLiteral("An unknown error occurred.")};
}

} // namespace ReplyJudgement
