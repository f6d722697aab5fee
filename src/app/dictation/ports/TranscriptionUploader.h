#pragma once

#include "app/dictation/ports/DictationAIRequest.h"
#include "app/dictation/ports/DictationError.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

struct TranscriptionUploadRequest {
    QString filePath;
    QUuid requestId;
    std::optional<QString> inputLanguageCode;
    QString languages;
    std::optional<DictationAIRequest> ai;
    bool diarization = false;
};

// Uploads one recording to the transcription servers. Callbacks arrive on the GUI thread.
class TranscriptionUploader {
public:
    struct Callbacks {
        // Once per "text" or "completion" event of a streamed reply, once for a single reply, or
        // once with an error. Without network: once with nothing at all.
        std::function<void(const std::optional<QVariantMap> &result, std::optional<qint64> statusCode,
                           const std::optional<DictationError> &error)>
            result;
        // Once, when the upload is over for whatever reason (after the last result, or cancelled).
        std::function<void()> finished;
    };

    virtual ~TranscriptionUploader() = default;

    // The languages field: the explicit code, else the stored translation languages joined by ",".
    virtual QString inputLanguageCodes(const std::optional<QString> &explicitCode) = 0;
    virtual void uploadRecording(const TranscriptionUploadRequest &request, Callbacks callbacks) = 0;
    // Cancels the running upload, if any; a cancelled upload delivers no further result.
    virtual void cancelUpload() = 0;
};
