/*
 * Decodes a completion reply body into its completion text or a readable error. It checks in turn
 * that the body parses as JSON, that the root is an object and that completion is a string, and
 * the first check that fails picks the message.
 */
#include "ai/CompletionResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::variant<CompletionResponse, QString> CompletionResponse::decode(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("The data couldn't be read because it isn't in the correct format (%1).")
            .arg(parseError.errorString());
    if (!document.isObject())
        return QStringLiteral("The data couldn't be read because it isn't a JSON object.");
    const QJsonValue completion = document.object().value(QStringLiteral("completion"));
    // An empty string passes; a number, null or a missing member does not.
    if (!completion.isString())
        return QStringLiteral("The data couldn't be read because the member \"completion\" is missing or not a text.");
    return CompletionResponse{completion.toString()};
}
