#pragma once

#include <QString>

// An AI request by prompt id, sent with a recording so the transcription server completes it too.
struct DictationAIRequest {
    QString promptId;
    QString promptParameter;
    QString text;
    QString textLanguage;
    QString appLanguage;

    friend bool operator==(const DictationAIRequest &, const DictationAIRequest &) = default;
};
