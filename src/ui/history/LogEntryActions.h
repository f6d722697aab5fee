#pragma once

#include "ui/history/HistoryEnvironment.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LogEntry;

// What a history row does: play or stop its recording, show it in the file manager, transcribe it
// again, remove the entry, copy the message. One instance serves every row of the list; the
// per-row state the rows share (which row started the playback) lives here. GUI thread only.
class LogEntryActions : public QObject {
    Q_OBJECT

public:
    // Errors raised by the rows, in the domain "OrdellaError".
    enum ErrorCode {
        playbackFailed = 1001,
        playbackFileMissing = 1002,
        revealFailed = 1003,
        revealFileMissing = 1004,
        retryNotPossible = 1005,
    };
    static AlertError rowError(ErrorCode code);

    // `env` must be resolved (HistoryEnvironment::resolved()) and carry an upload manager.
    explicit LogEntryActions(HistoryEnvironment env, QObject *parent = nullptr);

    const HistoryEnvironment &environment() const { return m_env; }

    // isPlayingThisEntry: this row started the playback and its recording is the one playing.
    bool isPlaying(const LogEntry &entry) const;
    bool isRetrying() const { return m_retrying; }
    bool showProgressView() const { return m_showProgressView; }

    void togglePlayback(LogEntry &entry);
    void showInFinder(LogEntry &entry);
    void retryTranscription(LogEntry &entry);
    void removeEntry(LogEntry &entry);
    // Copies the whole message and asks for the confirmation popover.
    void clipText(const LogEntry &entry);
    // Drops the entry's link to its recording (the file itself stays).
    void invalidateURL(LogEntry &entry);

signals:
    void isRetryingChanged(bool retrying);
    void showProgressViewChanged(bool shown);
    // Flipped when a re-transcription ends: the list goes to its newest entry.
    void shouldScrollToTopToggled();
    // A row was clicked and its message copied: show the popover with this text.
    void popOverRequested(const QString &text);
    // The playing row changed (its icon turns between play and stop).
    void playbackChanged();

private:
    void showRowError(ErrorCode code);
    void setRetrying(bool retrying);

    HistoryEnvironment m_env;
    std::weak_ptr<LogEntry> m_playClicked; // the row whose play button started the playback
    bool m_retrying = false;
    bool m_showProgressView = false;
};
