/*
 * Declares an uploader that owns one AudioUploadManager built from an UploadEnvironment. It also
 * declares a factory that keeps a copy of that environment, so each makeUploader call returns an
 * independent uploader with its own manager.
 */
#pragma once

#include "app/dictation/ports/TranscriptionUploader.h"
#include "app/dictation/ports/TranscriptionUploaderFactory.h"
#include "transcription/AudioUploadManager.h"

// TranscriptionUploader on the transcription subsystem's upload manager.
class AudioUploadManagerUploader : public TranscriptionUploader {
public:
    explicit AudioUploadManagerUploader(UploadEnvironment environment);

    QString inputLanguageCodes(const std::optional<QString> &explicitCode) override;
    void uploadRecording(const TranscriptionUploadRequest &request, Callbacks callbacks) override;
    void cancelUpload() override;

    // Gives direct access to the owned manager for calls the port does not cover. The reference is
    // valid only as long as this uploader lives.
    AudioUploadManager &manager() { return m_manager; }

    // These conversions are static, so they can be used without an uploader.
    static DictationError dictationError(const UploadError &error);
    static QJsonObject aiFormField(const DictationAIRequest &request);

private:
    AudioUploadManager m_manager;
};

// A fresh uploader per re-transcription, with the same environment.
class AudioUploadManagerUploaderFactory : public TranscriptionUploaderFactory {
public:
    explicit AudioUploadManagerUploaderFactory(UploadEnvironment environment) : m_environment(std::move(environment)) {}
    std::unique_ptr<TranscriptionUploader> makeUploader() override
    {
        return std::make_unique<AudioUploadManagerUploader>(m_environment);
    }

private:
    UploadEnvironment m_environment;
};
