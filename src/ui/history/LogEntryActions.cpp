/*
 * Carries out what a history row's buttons ask for, using HistoryEnvironment's services: playback,
 * revealing the file, re-uploading for transcription, removing an entry and copying its text.
 * Failures become AlertErrors from rowError and are shown through the environment. A failure tied
 * to the file also clears the entry's link to its recording through invalidateURL. The state the
 * view reads back is kept here and announced through signals: which row started playback, whether
 * a retry runs, and whether a save is under way.
 */
#include "ui/history/LogEntryActions.h"

#include "audio/AudioPlaybackManager.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/ODLLocalizedError.h"
#include "core/store/CdSaveContext.h"
#include "core/store/HistoryManager.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/ManagedObjectContext.h"
#include "transcription/AudioUploadManager.h"

#include <QPointer>

#include <memory>

namespace {
const QString kDomain = QStringLiteral("OrdellaError");
} // namespace

// Maps each row error code to its localized text, and the code number travels into the AlertError
// too. Both missing-file codes share one message.
AlertError LogEntryActions::rowError(ErrorCode code)
{
    QString text;
    switch (code) {
    case playbackFailed:
        text = localized("Unable to play audio file. The file may be corrupted or in an unsupported format.",
                         "Error message when audio playback fails");
        break;
    case playbackFileMissing:
    case revealFileMissing:
        text = localized("Audio file not available. The file may have been moved or deleted.",
                         "Error message when audio file is not found");
        break;
    case revealFailed:
        text = localized("Unable to show file in folder. The file may have been moved or deleted.",
                         "Error message when file cannot be shown in the file manager");
        break;
    case retryNotPossible:
        text = localized("Cannot retry transcription. The audio file is not available.",
                         "Error message when retry is not possible due to missing file");
        break;
    }
    return AlertError::platform(kDomain, code, text);
}

LogEntryActions::LogEntryActions(HistoryEnvironment env, QObject *parent) : QObject(parent), m_env(std::move(env))
{
    // Playback that ends by itself, or starts in another row, gives the row its play icon back.
    connect(m_env.playback, &AudioPlaybackManager::currentURLChanged, this, [this](const std::optional<QUrl> &url) {
        // lock() yields null once the entry that started playback is gone.
        const auto entry = m_playClicked.lock();
        if (entry && url != entry->fileURL())
            m_playClicked.reset();
        emit playbackChanged();
    });
}

bool LogEntryActions::isPlaying(const LogEntry &entry) const
{
    const auto clicked = m_playClicked.lock();
    // Both tests are needed. The address alone would keep a stop icon after playback moved on. The
    // URL alone would show stop on every row sharing that recording.
    return clicked.get() == &entry && m_env.playback->currentURL() == entry.fileURL();
}

void LogEntryActions::showRowError(ErrorCode code)
{
    m_env.showError(rowError(code), std::nullopt, true);
}

void LogEntryActions::togglePlayback(LogEntry &entry)
{
    // A second click on the row that is playing stops it.
    if (isPlaying(entry)) {
        m_playClicked.reset();
        m_env.playback->stop();
        emit playbackChanged();
        return;
    }
    const auto url = entry.fileURL();
    if (!url) {
        showRowError(playbackFileMissing);
        invalidateURL(entry);
        return;
    }
    // The answer comes once the file is decoded; a damaged one is reported to this row then.
    QPointer<LogEntryActions> self(this);
    std::weak_ptr<LogEntry> row = std::static_pointer_cast<LogEntry>(entry.shared_from_this());
    m_env.playback->playAudio(*url, [self, row](bool started) {
        if (!self)
            return;
        const auto entry = row.lock();
        // Only a start for a still-existing entry is remembered. A start whose entry has vanished
        // falls through to the reset below.
        if (started && entry) {
            self->m_playClicked = entry;
            emit self->playbackChanged();
            return;
        }
        // Only a failed start is reported. The entry's link is cleared only if the entry still
        // exists.
        if (!started) {
            self->showRowError(playbackFailed);
            if (entry)
                self->invalidateURL(*entry);
        }
        self->m_playClicked.reset();
        emit self->playbackChanged();
    });
}

void LogEntryActions::showInFinder(LogEntry &entry)
{
    const auto url = entry.fileURL();
    if (url && m_env.revealFile(*url))
        return;
    showRowError(url ? revealFailed : revealFileMissing);
    invalidateURL(entry);
}

void LogEntryActions::retryTranscription(LogEntry &entry)
{
    const auto url = entry.fileURL();
    const auto requestID = entry.requestID();
    // Re-upload needs both the recording and the original request ID, and either missing counts as
    // unavailable.
    if (!url || !requestID) {
        showRowError(retryNotPossible);
        invalidateURL(entry);
        return;
    }
    // With no network the error is logged and shown before setRetrying, so the spinner never
    // appears.
    if (!m_env.internetAvailable()) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("Error: networkError"));
        m_env.showError(AlertError::from(ODLLocalizedError::networkError), std::nullopt, true);
        return;
    }
    setRetrying(true);

    AudioUploadManager *uploads = m_env.uploadManager;
    RecordingUpload upload;
    upload.filePath = url->toLocalFile();
    upload.requestId = *requestID;
    upload.languages = uploads->inputLanguageCodes(std::nullopt);
    upload.diarization = false;

    // The reply may come in several results; the first one ends the wait, later ones change nothing.
    auto ended = std::make_shared<bool>(false);
    QPointer<LogEntryActions> self(this);
    // This is the entry's own context, or the environment's if it has none. If that context is
    // destroyed before the reply, the result is written to the environment's context instead.
    QPointer<ManagedObjectContext> context(entry.managedObjectContext() ? entry.managedObjectContext() : m_env.context);
    const QUrl fileURL = *url;
    RecordingCallbacks callbacks;
    callbacks.result = [self, ended, context, fileURL](const std::optional<QVariantMap> &result,
                                                       std::optional<qint64> statusCode,
                                                       const std::optional<UploadError> &error) {
        if (!self || *ended)
            return;
        *ended = true;
        self->setRetrying(false);
        emit self->shouldScrollToTopToggled();
        ManagedObjectContext *target = context ? context.data() : self->m_env.context;
        // Only a reply holding a "text" key logs a success. A reply with neither text nor error
        // still ends the wait but logs nothing.
        if (result && !result->isEmpty() && result->contains(QStringLiteral("text"))) {
            // The new transcription is logged as a fresh entry with a new UUID; the old entry
            // stays as it is.
            self->m_env.history->log(HistoryManagerLogLevel::success, result->value(QStringLiteral("text")).toString(),
                                     fileURL, QUuid::createUuid(), target, false);
        } else if (error) {
            self->m_env.history->log(HistoryManagerLogLevel::error, error->localizedDescription, fileURL,
                                     QUuid::createUuid(), target, false);
            self->m_env.showError(AlertError{error->code, error->localizedDescription, error->debugDescription},
                                  statusCode, false);
        }
    };
    // A finish with no earlier result only ends the wait and scrolls; no entry is logged.
    callbacks.finished = [self, ended] {
        if (!self || *ended)
            return;
        *ended = true;
        self->setRetrying(false);
        emit self->shouldScrollToTopToggled();
    };
    uploads->uploadRecording(upload, std::move(callbacks));
}

void LogEntryActions::removeEntry(LogEntry &entry)
{
    m_env.maintenance->removeLogEntry(entry, false);
}

void LogEntryActions::clipText(const LogEntry &entry)
{
    const QString message = entry.message().value_or(QString());
    emit popOverRequested(message);
    // The popover is requested first, then the sound plays and the text is copied.
    m_env.playEventSound(QStringLiteral("Purr"));
    m_env.copyText(message, QStringLiteral("clipText(_:)"));
}

void LogEntryActions::invalidateURL(LogEntry &entry)
{
    // The flag is true only while the save below runs, and each change is emitted so HistoryView
    // can update its spinner.
    m_showProgressView = true;
    emit showProgressViewChanged(true);
    entry.setFileURL(std::nullopt);
    // Only an entry attached to a context is saved; a detached one changes in memory only.
    if (ManagedObjectContext *context = entry.managedObjectContext())
        AppHelpers::cdSaveContext(context, QStringLiteral("invalidateURL()"));
    m_showProgressView = false;
    emit showProgressViewChanged(false);
}

void LogEntryActions::setRetrying(bool retrying)
{
    // Repeats are ignored, so isRetryingChanged fires only on a real change.
    if (m_retrying == retrying)
        return;
    m_retrying = retrying;
    emit isRetryingChanged(retrying);
}
