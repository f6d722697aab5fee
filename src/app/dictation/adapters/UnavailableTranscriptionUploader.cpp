/*
 * Reports the language codes for a request and fails every upload with the balancer error on the
 * next event-loop turn. Nothing is reported if the upload was cancelled or superseded first, or if
 * the uploader was destroyed.
 */
#include "app/dictation/adapters/UnavailableTranscriptionUploader.h"

#include "core/LocalizedLanguage.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"

#include <QPointer>
#include <QTimer>

QString UnavailableTranscriptionUploader::inputLanguageCodes(const std::optional<QString> &explicitCode)
{
    // An explicit code wins over the stored list, even when it is empty.
    if (explicitCode) {
        LogManager::shared().log(
            LogLevel::info, QStringLiteral("inputLanguageCodes{} - using explicit inputLanguageCode=") + *explicitCode);
        return *explicitCode;
    }
    QStringList codes;
    for (const LocalizedLanguage &language :
         UserDefaults::standard().list<LocalizedLanguage>(QStringLiteral("localizedTranslationLanguages")))
        codes.append(language.code);
    const QString joined = codes.join(QLatin1Char(','));
    LogManager::shared().log(
        LogLevel::info,
        QStringLiteral("inputLanguageCodes{} - no explicit inputLanguageCode, falling back to languages=") + joined);
    return joined;
}

void UnavailableTranscriptionUploader::uploadRecording(const TranscriptionUploadRequest &request, Callbacks callbacks)
{
    LogManager::shared().log(LogLevel::error, QStringLiteral("AudioUploadManager.uploadRecording() - requestID: ") +
                                                  request.requestId.toString(QUuid::WithoutBraces).toUpper() +
                                                  QStringLiteral(" - error: no transcription servers in this build"));
    // Each upload and each cancel bumps the counter, so only the latest upload's queued report
    // still matches. Example: an upload takes 1 and cancelUpload makes it 2; the queued report
    // then sees 1 ≠ 2 and calls neither result nor finished.
    const std::uint64_t generation = ++m_generation;
    // Guards against the uploader being destroyed before the queued report runs.
    QPointer<UnavailableTranscriptionUploader> self(this);
    QTimer::singleShot(0, this, [self, generation, callbacks = std::move(callbacks)] {
        if (!self || self->m_generation != generation)
            return; // cancelled
        if (callbacks.result)
            callbacks.result(std::nullopt, std::nullopt, DictationError::localized(ODLLocalizedError::balancerError));
        if (callbacks.finished)
            callbacks.finished();
    });
}

void UnavailableTranscriptionUploader::cancelUpload()
{
    ++m_generation;
}
