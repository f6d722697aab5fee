/*
 * Writes a server-prompt completion as the JSON request body, under snake_case keys, with empty
 * fields sent as empty strings.
 */
#include "ai/AICompletionPromptId.h"

QJsonObject AICompletionPromptId::requestDictionary() const
{
    return QJsonObject{
        {QStringLiteral("prompt_id"), promptId}, {QStringLiteral("prompt_param"), promptParam},
        {QStringLiteral("text"), text},          {QStringLiteral("text_lang"), textLang},
        {QStringLiteral("app_lang"), appLang},
    };
}
