/*
 * Re-sends the newest history recording for transcription and pastes the new text. transcribeLast
 * checks the network, fetches the newest entry and checks its file, then posts the upload to the
 * next event-loop turn. Each upload gets its own uploader, kept in m_uploads under a fresh id
 * until its finished callback. The result path logs to history under that new id and pastes
 * through the controller.
 */
#include "app/dictation/TranscribeLast.h"

#include "app/dictation/DictationController.h"

#include "core/Localization.h"
#include "core/LogManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Gives "nil" for no reply, else the map as compact JSON; it records a reply that carries no text.
QString replyDescription(const std::optional<QVariantMap> &result)
{
    if (!result)
        return QStringLiteral("nil");
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*result)).toJson(QJsonDocument::Compact));
}
} // namespace

TranscribeLast::TranscribeLast(DictationController &controller, DictationServices services, QObject *parent)
    : QObject(parent), m_controller(controller), m_services(services)
{
}

TranscribeLast::~TranscribeLast() = default;

void TranscribeLast::transcribeLast(const DictationShortcut &shortcut)
{
    // The network check comes first. The dialog shows even if the same error was shown before, and
    // offers no never-show-again choice.
    if (!m_services.appState.internetAvailable()) {
        log(LogLevel::error, QStringLiteral(".transcribeLast() - error: networkError"));
        m_services.alerts.showErrorDialog(DictationError::localized(ODLLocalizedError::networkError), std::nullopt,
                                          true, false);
        return;
    }
    // newest holds either a fetch error or an optional entry; an error is only logged, with no
    // dialog.
    const auto newest = m_services.history.newestEntry();
    if (const auto *error = std::get_if<HistoryWriter::FetchError>(&newest)) {
        log(LogLevel::error,
            QStringLiteral("ShortcutAction.transcribeLast - error while fetching existing log entries: ") +
                error->description);
        return;
    }
    const auto &entry = std::get<std::optional<HistoryWriter::Entry>>(newest);
    // An empty history, or a newest entry without a file path or request id, ends the action
    // silently.
    if (!entry || !entry->filePath || !entry->requestId)
        return;
    // A history row can name any path (an old or damaged store): only our own recordings leave the computer.
    switch (m_services.recorders.checkRecordingFile(*entry->filePath)) {
    // Only the recording case falls through to the upload; the missing and outside cases each log,
    // show a dialog and return.
    case DictationRecorderFactory::FileCheck::recording:
        break;
    case DictationRecorderFactory::FileCheck::missing:
        log(LogLevel::error,
            QStringLiteral("ShortcutAction.transcribeLast - the recording is gone, not sent: ") + *entry->filePath);
        m_services.alerts.showErrorDialog(
            DictationError::message(std::nullopt, localized("The last recording cannot be transcribed again: the "
                                                            "file \"%1\" no longer exists.")
                                                      .arg(*entry->filePath)),
            std::nullopt, true, false);
        return;
    case DictationRecorderFactory::FileCheck::outside:
        log(LogLevel::error,
            QStringLiteral("ShortcutAction.transcribeLast - not a recording of ours, not sent: ") + *entry->filePath);
        m_services.alerts.showErrorDialog(
            DictationError::message(std::nullopt, localized("The last recording cannot be transcribed again: the "
                                                            "file \"%1\" is not in a recordings folder, so it is "
                                                            "not sent.")
                                                      .arg(*entry->filePath)),
            std::nullopt, true, false);
        return;
    }

    QPointer<TranscribeLast> self(this);
    // The path and id are copied out of the entry, and the upload starts on a later event-loop
    // turn; the QPointer skips it if this object is gone by then.
    QTimer::singleShot(0, this, [self, file = *entry->filePath, id = *entry->requestId, shortcut] {
        if (self)
            self->transcribeLastUpload(file, id, shortcut);
    });
}

void TranscribeLast::transcribeLastUpload(const QString &filePath, const QUuid &entryRequestId,
                                          const DictationShortcut &shortcut)
{
    // raw stays valid after the move because m_uploads now owns the uploader until finished erases
    // it.
    std::unique_ptr<TranscriptionUploader> uploader = m_services.uploaders.makeUploader();
    TranscriptionUploader *raw = uploader.get();
    // The history row's new request id; no cancel reaches this upload.
    const QUuid id = QUuid::createUuid();
    // The uploader is stored before uploadRecording runs, so finished can find it even if the
    // callbacks fire at once.
    m_uploads[id] = std::move(uploader);

    TranscriptionUploadRequest request;
    request.filePath = filePath;
    // The request carries the entry's old request id, while history logs the result under the new
    // id.
    request.requestId = entryRequestId;
    request.inputLanguageCode = shortcut.inputLanguageCode;
    // The uploader derives the language list from the shortcut's input language code.
    request.languages = raw->inputLanguageCodes(shortcut.inputLanguageCode);

    QPointer<TranscribeLast> self(this);
    raw->uploadRecording(
        request, TranscriptionUploader::Callbacks{
                     [self, id, filePath](const std::optional<QVariantMap> &result, std::optional<qint64> statusCode,
                                          const std::optional<DictationError> &error) {
                         if (self)
                             self->transcribeLastResult(id, filePath, result, error, statusCode);
                     },
                     [self, id] {
                         if (self)
                             self->finished(id);
                     },
                 });
}

void TranscribeLast::transcribeLastResult(const QUuid &id, const QString &filePath,
                                          const std::optional<QVariantMap> &result,
                                          const std::optional<DictationError> &error, std::optional<qint64> statusCode)
{
    // A missing result gives an invalid QVariant, which fails the string test below.
    const QVariant text = result ? result->value(QStringLiteral("text")) : QVariant();
    // Only a string "text" counts. For example, {"text":"hello"} is logged as success and pasted,
    // while {"text":5} falls through to the warning or error branch.
    if (text.typeId() == QMetaType::QString) {
        log(LogLevel::info, QStringLiteral("ShortcutAction.transcribeLast - generatedText: <privatized>"));
        m_services.history.log(HistoryManagerLogLevel::success, text.toString(), filePath, id);
        m_controller.pasteForSideRequest(text.toString(), id);
        return;
    }
    // A reply with no text and no error is kept in history as its JSON, with no paste and no
    // dialog.
    if (!error) {
        log(LogLevel::warning, QStringLiteral("ShortcutAction.transcribeLast - result: <privatized>"));
        m_services.history.log(HistoryManagerLogLevel::warning, replyDescription(result), filePath, id);
        return;
    }
    log(LogLevel::error, QStringLiteral("ShortcutAction.transcribeLast - error: ") + error->debugDescription);
    m_services.history.log(HistoryManagerLogLevel::error, error->localizedDescription, filePath, id);
    // Passing false lets the presenter suppress a repeated error.
    m_services.alerts.showErrorDialog(*error, statusCode, false, false);
}

void TranscribeLast::finished(const QUuid &id)
{
    // Not from inside the uploader's own callback.
    if (auto node = m_uploads.extract(id); !node.empty()) {
        std::shared_ptr<TranscriptionUploader> uploader = std::move(node.mapped());
        // The empty lambda holds the last reference; the uploader is destroyed when that timer's
        // lambda is released, after the current callback has returned.
        QTimer::singleShot(0, this, [uploader] {});
    }
}
