#pragma once

#include "app/dictation/DictationServices.h"

#include <QObject>
#include <QUuid>

#include <map>
#include <memory>

class DictationController;

// The transcribe-last action: sends the newest recording of the history again, on an upload of
// its own, and inserts the new transcript. A cancel stands for a dictation and never reaches it.
class TranscribeLast : public QObject {
    Q_OBJECT

public:
    TranscribeLast(DictationController &controller, DictationServices services, QObject *parent = nullptr);
    ~TranscribeLast() override;

    void transcribeLast(const DictationShortcut &shortcut);
    // Re-transcriptions still running.
    std::size_t runningCount() const { return m_uploads.size(); }

private:
    void transcribeLastUpload(const QString &filePath, const QUuid &entryRequestId, const DictationShortcut &shortcut);
    void transcribeLastResult(const QUuid &id, const QString &filePath, const std::optional<QVariantMap> &result,
                              const std::optional<DictationError> &error, std::optional<qint64> statusCode);
    void finished(const QUuid &id);

    DictationController &m_controller;
    DictationServices m_services;
    std::map<QUuid, std::unique_ptr<TranscriptionUploader>> m_uploads;
};
