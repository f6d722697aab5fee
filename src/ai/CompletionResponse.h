#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// The success reply of a completion request: a text member "completion"; other members are ignored.
struct CompletionResponse {
    QString completion;

    // The error's text when the body is not a JSON object with a text "completion".
    static std::variant<CompletionResponse, QString> decode(const QByteArray &body);
};
