#pragma once

#include <QJsonObject>
#include <QString>

// A completion by server-side prompt. The transcription upload sends the same dictionary, without
// "text", as its part "ai".
struct AICompletionPromptId {
    QString promptId;
    QString promptParam;
    QString text;
    QString textLang;
    QString appLang;

    // All five keys, always, each a JSON string.
    QJsonObject requestDictionary() const;

    friend bool operator==(const AICompletionPromptId &, const AICompletionPromptId &) = default;
};
