#pragma once

#include "files/FilesMenuEnvironment.h"
#include "files/TranscriptReceiver.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AudioUploadManager;
class ClipboardHelper;
class FilesMenuViewModel;
class PulsatingProgressView;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QAction;
class TranscriptPane;

// The Files tab: a file comes in by the file dialog, a drop anywhere on the view or a typed path,
// or as a fresh recording; the rows show upload and transcription progress with Cancel, the error
// row the last failure, and the panes the transcripts with Copy and Download. The work is the
// view model's; this class only shows its state.
class FilesMenuView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kProgressHeight = 6;

    FilesMenuView(std::unique_ptr<AudioUploadManager> uploadManager, FilesMenuEnvironment environment,
                  std::shared_ptr<ClipboardHelper> clipboard, QWidget *parent = nullptr);
    ~FilesMenuView() override;

    FilesMenuViewModel &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWarning(QLayout *layout);
    QWidget *buildInputGroup();
    void refresh();
    void openImporter();
    void download(TranscriptPane *pane);
    TranscriptPane *pane(TranscriptReceiver receiver) const;

    std::unique_ptr<AudioUploadManager> m_uploadManager;
    std::unique_ptr<FilesMenuViewModel> m_model;
    std::shared_ptr<ClipboardHelper> m_clipboard;

    QFrame *m_warning = nullptr;
    QWidget *m_progressBars = nullptr;
    QProgressBar *m_progress = nullptr;
    PulsatingProgressView *m_transcriptionProgress = nullptr;
    QWidget *m_uploadRow = nullptr;
    QLabel *m_uploadLabel = nullptr;
    QWidget *m_transcriptionRow = nullptr;
    QWidget *m_inputGroup = nullptr;
    QPushButton *m_dropZone = nullptr;
    QPushButton *m_recordButton = nullptr;
    QToolButton *m_modeMenu = nullptr;
    QLineEdit *m_pathField = nullptr;
    QAction *m_clearAction = nullptr;
    QCheckBox *m_speakerSeparation = nullptr;
    QLabel *m_errorRow = nullptr;
    TranscriptPane *m_filePane = nullptr;
    TranscriptPane *m_microphonePane = nullptr;
    TranscriptPane *m_systemPane = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_focusBeforeBusy;
    bool m_appeared = false;
};
