#pragma once

#include "files/TranscriptReceiver.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// One transcript pane of the Files window: a header (title, then Download when the pane has a
// recording, then Copy) over an editable text.
class TranscriptPane : public QWidget {
    Q_OBJECT

public:
    TranscriptPane(TranscriptReceiver receiver, const QString &title, bool hasDownload, QWidget *parent = nullptr);

    TranscriptReceiver receiver() const { return m_receiver; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *downloadButton() const { return m_download; }

    // Keeps the cursor where it is when the text did not change.
    void setText(const QString &text);
    // Copy: disabled while busy or for an empty text. Download: enabled for an existing recording.
    void updateButtons(bool busy, const QString &recordingPath, bool isRecording);

signals:
    void textEdited(const QString &text);
    void copyRequested(const QString &text);
    void downloadRequested();

private:
    TranscriptReceiver m_receiver;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_download = nullptr;
};
