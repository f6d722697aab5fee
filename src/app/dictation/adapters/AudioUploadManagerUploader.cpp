/*
 * Adapts the transcription subsystem's AudioUploadManager to the dictation flow's
 * TranscriptionUploader port. uploadRecording copies the request into a RecordingUpload, adding
 * the AI form field only when the request has an AI part. It wraps the result callback so upload
 * errors reach the flow as DictationError values, and passes the finished callback through
 * unchanged.
 */
#include "app/dictation/adapters/AudioUploadManagerUploader.h"

AudioUploadManagerUploader::AudioUploadManagerUploader(UploadEnvironment environment)
    : m_manager(std::move(environment))
{
}

QString AudioUploadManagerUploader::inputLanguageCodes(const std::optional<QString> &explicitCode)
{
    return m_manager.inputLanguageCodes(explicitCode);
}

DictationError AudioUploadManagerUploader::dictationError(const UploadError &error)
{
    // Errors are mapped in this order: a localized error keeps its localized form, and a server
    // string error becomes its error plus message. Anything else becomes a transport error
    // carrying the code and both descriptions.
    if (const auto *localized = std::get_if<ODLLocalizedError>(&error.source))
        return DictationError::localized(*localized);
    if (const auto *server = std::get_if<ODLStringError>(&error.source))
        return DictationError::message(server->error, server->message);
    return DictationError::transport(error.code, error.localizedDescription, error.debugDescription);
}

QJsonObject AudioUploadManagerUploader::aiFormField(const DictationAIRequest &request)
{
    // The four request fields map one to one onto these keys and are copied as they are.
    return QJsonObject{{QStringLiteral("prompt_id"), request.promptId},
                       {QStringLiteral("prompt_param"), request.promptParameter},
                       {QStringLiteral("text_lang"), request.textLanguage},
                       {QStringLiteral("app_lang"), request.appLanguage}};
}

void AudioUploadManagerUploader::uploadRecording(const TranscriptionUploadRequest &request, Callbacks callbacks)
{
    RecordingUpload upload;
    upload.filePath = request.filePath;
    upload.requestId = request.requestId;
    upload.inputLanguageCode = request.inputLanguageCode;
    upload.languages = request.languages;
    if (request.ai)
        upload.aiFormField = aiFormField(*request.ai);
    upload.diarization = request.diarization;
    RecordingCallbacks recording;
    recording.result = [result = std::move(callbacks.result)](const std::optional<QVariantMap> &map,
                                                              std::optional<qint64> statusCode,
                                                              const std::optional<UploadError> &error) {
        // Without a result callback the result is dropped. The error stays nullopt when the upload
        // reported none.
        if (result)
            result(map, statusCode, error ? std::optional<DictationError>(dictationError(*error)) : std::nullopt);
    };
    recording.finished = std::move(callbacks.finished);
    m_manager.uploadRecording(upload, std::move(recording));
}

void AudioUploadManagerUploader::cancelUpload()
{
    m_manager.cancelUpload();
}
