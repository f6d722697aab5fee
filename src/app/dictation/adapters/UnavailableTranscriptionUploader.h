#pragma once

#include "app/dictation/ports/TranscriptionUploader.h"

#include <QObject>

// Stands in for the transcription upload until that subsystem is built: every upload ends at once
// with "No balancers available. Try again later.", so a request never waits for a server that
// cannot answer.
class UnavailableTranscriptionUploader : public QObject, public TranscriptionUploader {
    Q_OBJECT

public:
    QString inputLanguageCodes(const std::optional<QString> &explicitCode) override;
    void uploadRecording(const TranscriptionUploadRequest &request, Callbacks callbacks) override;
    void cancelUpload() override;

private:
    std::uint64_t m_generation = 0;
};
