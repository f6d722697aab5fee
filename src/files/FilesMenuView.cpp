/*
 * Builds the Files tab and connects it to a FilesMenuViewModel, which does all the work. User
 * input goes straight to the model's slots. The model's stateChanged and textChanged signals lead
 * to refresh(), which resets every widget's visibility, enabled state and text from the model. The
 * view owns the upload manager and gives the model a reference to it, so the model must be
 * destroyed first. showEvent() watches the top-level window for Close events and passes them on to
 * the model.
 */
#include "files/FilesMenuView.h"

#include "core/Localization.h"
#include "core/LogManager.h"
#include "files/FileValidation.h"
#include "files/FilesMenuViewModel.h"
#include "files/PulsatingProgressView.h"
#include "files/TranscriptPane.h"
#include "transcription/AudioUploadManager.h"
#include "transcription/delivery/ClipboardHelper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "none" is only the record button's prompt. The mode menu lists just the other three modes.
QString modeTitle(FilesMenuRecordingMode mode)
{
    switch (mode) {
    case FilesMenuRecordingMode::none:
        return localized("Select Recording Mode ->", "Recording mode placeholder, shown before user selects a source");
    case FilesMenuRecordingMode::microphoneOnly:
        return localized("Record Microphone", "Recording mode: only microphone");
    case FilesMenuRecordingMode::systemOnly:
        return localized("Record Computer Speakers", "Recording mode: only system audio");
    case FilesMenuRecordingMode::both:
        return localized("Record Microphone and Computer Speakers", "Recording mode: both mic and system audio");
    }
    return {};
}

// The button is parented to the given row. Callers give it its object name and connect it.
QPushButton *redCancelButton(QWidget *parent)
{
    auto *button = new QPushButton(localized("Cancel"), parent);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: #d33; color: white; padding: 4px 10px; "
                                         "border-radius: 5px; }"));
    return button;
}

// The first local file of a drag, if any.
std::optional<QString> droppedFile(const QMimeData *mime)
{
    // Null data, non-URL drags and drags whose first URL is not local are refused. Later URLs are
    // never looked at, so a multi-file drop uses only the first one.
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first().toLocalFile();
}

} // namespace

// Members are initialized in declaration order. m_uploadManager is declared before m_model, so the
// model is built from the manager after it has been moved in. Reordering these fields would
// dereference an empty pointer.
FilesMenuView::FilesMenuView(std::unique_ptr<AudioUploadManager> uploadManager, FilesMenuEnvironment environment,
                             std::shared_ptr<ClipboardHelper> clipboard, QWidget *parent)
    : QWidget(parent), m_uploadManager(std::move(uploadManager)),
      m_model(std::make_unique<FilesMenuViewModel>(*m_uploadManager, std::move(environment))),
      m_clipboard(std::move(clipboard))
{
    setObjectName(QStringLiteral("filesMenuView"));
    // Drops are handled by dragEnterEvent and dropEvent below. The path field turns off its own
    // drops so that they reach this view.
    setAcceptDrops(true);
    setMinimumSize(640, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 26, 12, 26);
    buildWarning(layout);

    // The upload's bar and the transcription's pulsating bar share one place; each shows during its stage.
    m_progressBars = new QWidget(this);
    // The fixed height keeps the row the same height whether the bar or the pulse is showing.
    m_progressBars->setFixedHeight(kProgressHeight);
    auto *bars = new QGridLayout(m_progressBars);
    bars->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_progressBars);
    // Upload progress is a fraction scaled by 1000 in refresh(). For example, 0.4567 becomes 456,
    // a step of 0.1%.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(kProgressHeight);
    bars->addWidget(m_progress, 0, 0);
    m_transcriptionProgress = new PulsatingProgressView(kProgressHeight, m_progressBars);
    m_transcriptionProgress->setObjectName(QStringLiteral("transcriptionProgress"));
    m_transcriptionProgress->setAccessibleName(localized("Transcription progress"));
    bars->addWidget(m_transcriptionProgress, 0, 0);
    layout->addWidget(m_progressBars);

    m_uploadRow = new QWidget(this);
    auto *uploadLayout = new QHBoxLayout(m_uploadRow);
    uploadLayout->setContentsMargins(0, 0, 0, 0);
    m_uploadLabel = new QLabel(m_uploadRow);
    m_uploadLabel->setObjectName(QStringLiteral("uploadRow"));
    uploadLayout->addWidget(m_uploadLabel, 1);
    QPushButton *cancelUpload = redCancelButton(m_uploadRow);
    cancelUpload->setObjectName(QStringLiteral("cancelUpload"));
    uploadLayout->addWidget(cancelUpload);
    // The Cancel buttons call the model directly. refresh() then hides the rows when the model's
    // state changes.
    connect(cancelUpload, &QPushButton::clicked, m_model.get(), &FilesMenuViewModel::cancelUpload);
    layout->addWidget(m_uploadRow);

    m_transcriptionRow = new QWidget(this);
    auto *transcriptionLayout = new QHBoxLayout(m_transcriptionRow);
    transcriptionLayout->setContentsMargins(0, 0, 0, 0);
    auto *transcribingLabel = new QLabel(localized("Transcribing file..."), m_transcriptionRow);
    transcribingLabel->setObjectName(QStringLiteral("transcriptionRow"));
    transcriptionLayout->addWidget(transcribingLabel, 1);
    QPushButton *cancelTranscription = redCancelButton(m_transcriptionRow);
    cancelTranscription->setObjectName(QStringLiteral("cancelTranscription"));
    transcriptionLayout->addWidget(cancelTranscription);
    connect(cancelTranscription, &QPushButton::clicked, m_model.get(), &FilesMenuViewModel::cancelTranscription);
    layout->addWidget(m_transcriptionRow);

    m_inputGroup = buildInputGroup();
    layout->addWidget(m_inputGroup);

    m_filePane = new TranscriptPane(TranscriptReceiver::editor, localized("File Transcript"), false, this);
    m_microphonePane =
        new TranscriptPane(TranscriptReceiver::microphone, localized("Microphone Transcript"), true, this);
    m_systemPane =
        new TranscriptPane(TranscriptReceiver::system, localized("Computer Speakers Transcript"), true, this);
    // Every pane reports edits, Copy and Download here. An edit is stored in the model under that
    // pane's receiver, and the view then refreshes.
    for (TranscriptPane *pane : {m_filePane, m_microphonePane, m_systemPane}) {
        layout->addWidget(pane, 1);
        connect(pane, &TranscriptPane::textEdited, this, [this, pane](const QString &text) {
            m_model->setText(pane->receiver(), text);
            refresh();
        });
        connect(pane, &TranscriptPane::copyRequested, this, [this](const QString &text) {
            // With no clipboard helper, Copy does nothing.
            if (m_clipboard)
                m_clipboard->setString(text, QStringLiteral("body"));
        });
        connect(pane, &TranscriptPane::downloadRequested, this, [this, pane] { download(pane); });
    }

    connect(m_model.get(), &FilesMenuViewModel::stateChanged, this, &FilesMenuView::refresh);
    // Pushes the model's new text into the pane for that receiver only.
    connect(m_model.get(), &FilesMenuViewModel::textChanged, this, [this](TranscriptReceiver receiver) {
        pane(receiver)->setText(m_model->text(receiver));
        refresh();
    });
    connect(m_model.get(), &FilesMenuViewModel::activationRequested, this, [this] {
        // A hidden view does not bring its window forward.
        if (isVisible())
            window()->activateWindow();
    });
    // The first refresh shows the model's state before any signal arrives.
    refresh();
}

FilesMenuView::~FilesMenuView()
{
    // The model holds a reference to the upload manager: it goes first.
    m_model.reset();
}

void FilesMenuView::buildWarning(QLayout *layout)
{
    // refresh() shows the warning only when the model asks for it and a recording mode is chosen.
    m_warning = new QFrame(this);
    m_warning->setObjectName(QStringLiteral("screenCaptureWarning"));
    m_warning->setStyleSheet(QStringLiteral("QFrame#screenCaptureWarning { background-color: #d32f2f; "
                                            "border-radius: 6px; } QLabel { color: white; }"));
    auto *box = new QVBoxLayout(m_warning);
    box->setContentsMargins(8, 8, 8, 8);
    auto *title = new QLabel(
        QStringLiteral("⚠ ") +
            localized("The computer's audio cannot be recorded: the sound server (PulseAudio or PipeWire) offers no "
                      "monitor source for the default output device.") +
            QStringLiteral(" ⚠"),
        m_warning);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    auto *usage = new QLabel(
        localized("Ordella records system audio when you start a transcription and securely uploads it for "
                  "speech-to-text processing. Screen visuals are never captured, and recordings can be deleted by "
                  "you in the History menu at all times."),
        m_warning);
    usage->setWordWrap(true);
    usage->setAlignment(Qt::AlignCenter);
    QFont font = usage->font();
    font.setBold(true);
    font.setItalic(true);
    usage->setFont(font);
    box->addWidget(title);
    box->addWidget(usage);
    layout->addWidget(m_warning);
}

QWidget *FilesMenuView::buildInputGroup()
{
    auto *group = new QWidget(this);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);

    auto *firstRow = new QHBoxLayout;
    // A button, so a click opens the file dialog. Drops on it are handled by the view.
    m_dropZone = new QPushButton(localized("Drag file or click to select"), group);
    m_dropZone->setObjectName(QStringLiteral("dropZone"));
    m_dropZone->setMinimumHeight(48);
    connect(m_dropZone, &QPushButton::clicked, this, &FilesMenuView::openImporter);
    firstRow->addWidget(m_dropZone, 1);

    auto *recording = new QHBoxLayout;
    recording->setSpacing(0);
    m_recordButton = new QPushButton(group);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_recordButton->setMinimumHeight(48);
    connect(m_recordButton, &QPushButton::clicked, m_model.get(), &FilesMenuViewModel::startStopRecording);
    recording->addWidget(m_recordButton, 1);
    m_modeMenu = new QToolButton(group);
    m_modeMenu->setObjectName(QStringLiteral("recordingModeMenu"));
    m_modeMenu->setAccessibleName(localized("Recording mode"));
    m_modeMenu->setFixedWidth(28);
    m_modeMenu->setMinimumHeight(48);
    // InstantPopup opens the menu on any click of the narrow arrow button.
    m_modeMenu->setPopupMode(QToolButton::InstantPopup);
    m_modeMenu->setArrowType(Qt::DownArrow);
    auto *menu = new QMenu(m_modeMenu);
    for (const FilesMenuRecordingMode mode :
         {FilesMenuRecordingMode::microphoneOnly, FilesMenuRecordingMode::systemOnly, FilesMenuRecordingMode::both}) {
        QAction *action = menu->addAction(modeTitle(mode));
        // The raw value is stored as data so that refresh() can tick the current mode by comparing
        // strings.
        action->setData(rawValue(mode));
        connect(action, &QAction::triggered, this, [this, mode] { m_model->setRecordingMode(mode); });
    }
    m_modeMenu->setMenu(menu);
    recording->addWidget(m_modeMenu);
    firstRow->addLayout(recording, 1);
    column->addLayout(firstRow);

    m_pathField = new QLineEdit(group);
    m_pathField->setObjectName(QStringLiteral("filePathField"));
    m_pathField->setPlaceholderText(localized("File path"));
    m_pathField->setAccessibleName(m_pathField->placeholderText());
    // With drops off here, a file dragged onto the field reaches the view's dropEvent instead of
    // being pasted as text.
    m_pathField->setAcceptDrops(false);
    // The trailing clear icon shows only while the path is non-empty (see refresh()).
    m_clearAction =
        m_pathField->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    connect(m_clearAction, &QAction::triggered, m_model.get(), &FilesMenuViewModel::clearFilePath);
    // Every keystroke updates the model. refresh() writes the model's path back behind a signal
    // blocker so that the change does not echo.
    connect(m_pathField, &QLineEdit::textChanged, m_model.get(), &FilesMenuViewModel::setFilePath);
    connect(m_pathField, &QLineEdit::returnPressed, this, [this] {
        LogManager::shared().log(LogLevel::info, QStringLiteral("filePath TextField - onSubmit{}"));
        m_model->submitFilePath();
    });
    column->addWidget(m_pathField);

    m_speakerSeparation = new QCheckBox(localized("Speaker separation"), group);
    m_speakerSeparation->setObjectName(QStringLiteral("speakerSeparation"));
    // The box is set from the model before it is connected, so building it sends no toggled
    // signal.
    m_speakerSeparation->setChecked(m_model->speakerSeparation());
    connect(m_speakerSeparation, &QCheckBox::toggled, m_model.get(), &FilesMenuViewModel::setSpeakerSeparation);
    column->addWidget(m_speakerSeparation);

    m_errorRow = new QLabel(group);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    // Rich text so that the heading can be bold. refresh() escapes both parts, so nothing else
    // becomes markup.
    m_errorRow->setTextFormat(Qt::RichText);
    m_errorRow->setWordWrap(true);
    m_errorRow->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorRow->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    column->addWidget(m_errorRow);
    return group;
}

TranscriptPane *FilesMenuView::pane(TranscriptReceiver receiver) const
{
    switch (receiver) {
    case TranscriptReceiver::editor:
        return m_filePane;
    case TranscriptReceiver::microphone:
        return m_microphonePane;
    case TranscriptReceiver::system:
        return m_systemPane;
    }
    // Returned for any value outside the three listed receivers.
    return m_filePane;
}

void FilesMenuView::refresh()
{
    // Called after every model change and pane edit. It sets each widget from the model without
    // keeping earlier results, so calling it again is harmless.
    const FilesMenuViewModel &model = *m_model;
    const bool uploading = model.isUploading();
    const bool transcribing = model.isTranscribing();
    const bool busy = uploading || transcribing;
    const FilesMenuRecordingMode mode = model.recordingMode();

    m_warning->setVisible(model.shouldShowScreenCaptureWarning() && mode != FilesMenuRecordingMode::none);
    m_progressBars->setVisible(busy);
    m_progress->setVisible(uploading);
    m_transcriptionProgress->setVisible(transcribing);
    // Example: a progress of 0.25 sets the bar to 250. When not uploading, the bar is reset to 0.
    m_progress->setValue(uploading ? static_cast<int>(m_uploadManager->uploadProgress() * 1000) : 0);
    m_uploadRow->setVisible(uploading);
    // The percentage is truncated, so 0.999 shows "99%". The label is updated even while its row
    // is hidden.
    m_uploadLabel->setText(
        localized("Uploading file... (%1%)").arg(static_cast<qint64>(m_uploadManager->uploadProgress() * 100.0)));
    m_transcriptionRow->setVisible(transcribing);
    // A keyboard user keeps their place: the control that had the focus gets it back after the run.
    const bool wasEnabled = m_inputGroup->isEnabled();
    // Focus is saved only on the change into busy, while the group is still enabled, and only if
    // it lies inside the input group. Otherwise the saved widget is cleared.
    if (wasEnabled && busy) {
        QWidget *focus = QApplication::focusWidget();
        m_focusBeforeBusy = focus && m_inputGroup->isAncestorOf(focus) ? focus : nullptr;
    }
    m_inputGroup->setEnabled(!busy);
    // On the change back, focus is restored unless it has moved to a widget outside this view. The
    // QPointer becomes null if the saved widget was deleted.
    if (!wasEnabled && !busy && m_focusBeforeBusy) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || isAncestorOf(focus))
            m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    }

    if (model.isRecording()) {
        m_recordButton->setText(localized("Stop recording • %1")
                                    .arg(FilesMenuViewModel::formattedDuration(model.currentRecordingDuration())));
        m_recordButton->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    } else {
        m_recordButton->setText(modeTitle(mode));
        m_recordButton->setStyleSheet(QString());
    }
    // Recording cannot start until a mode is chosen, and the mode cannot change while recording.
    m_recordButton->setEnabled(mode != FilesMenuRecordingMode::none);
    m_modeMenu->setEnabled(!model.isRecording());
    for (QAction *action : m_modeMenu->menu()->actions()) {
        action->setCheckable(true);
        action->setChecked(action->data().toString() == rawValue(mode));
    }

    // Skipping an equal text keeps the cursor where it is. The blocker stops textChanged from
    // calling setFilePath again.
    if (m_pathField->text() != model.filePath()) {
        const QSignalBlocker blocker(m_pathField);
        m_pathField->setText(model.filePath());
    }
    m_pathField->setStyleSheet(model.fileExistsAtFilePath() ? QString() : QStringLiteral("color: #d32f2f;"));
    m_clearAction->setVisible(!model.filePath().isEmpty());
    // Same pattern as the path field: toggled is not sent back to the model.
    if (m_speakerSeparation->isChecked() != model.speakerSeparation()) {
        const QSignalBlocker blocker(m_speakerSeparation);
        m_speakerSeparation->setChecked(model.speakerSeparation());
    }

    // Plain text: the word and the status code in bold, the message escaped.
    const QString message = model.errorMessage();
    m_errorRow->setVisible(!message.isEmpty());
    if (!message.isEmpty()) {
        // Example: status code 404 gives "Error (404):", and no code gives "Error:".
        const QString head = model.errorStatusCode()
                                 ? localized("Error") + QStringLiteral(" (") +
                                       QString::number(*model.errorStatusCode()) + QStringLiteral("):")
                                 : localized("Error") + QLatin1Char(':');
        m_errorRow->setText(QStringLiteral("<b>") + head.toHtmlEscaped() + QStringLiteral("</b> ") +
                            message.toHtmlEscaped());
    }

    // The recording panes replace the file pane only while no path is set and recording has been
    // used. Microphone-only hides the speakers pane, computer-speakers-only hides the microphone
    // pane, and "both" shows the two.
    const bool recordingPanes = model.filePath().isEmpty() && model.hasUsedRecordingFeature();
    m_filePane->setVisible(!recordingPanes);
    m_microphonePane->setVisible(recordingPanes && mode != FilesMenuRecordingMode::systemOnly);
    m_systemPane->setVisible(recordingPanes && mode != FilesMenuRecordingMode::microphoneOnly);
    // The file pane never has a recording path and is never in the recording state.
    m_filePane->updateButtons(busy, QString(), false);
    m_microphonePane->updateButtons(busy, model.micRecordingPath(), model.isRecording());
    m_systemPane->updateButtons(busy, model.sysRecordingPath(), model.isRecording());
}

void FilesMenuView::openImporter()
{
    // The model is told first, and then a non-modal dialog opens that deletes itself on close.
    m_model->openImporter();
    auto *dialog = new QFileDialog(this, localized("Select a File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("fileImporter"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The first filter lists every accepted extension, for example "Audio and video files (*.wav
    // *.oga ...)". "All files" lets any file be picked, and check() then judges it.
    dialog->setNameFilters({localized("Audio and video files") + QStringLiteral(" (") +
                                FileValidation::nameFilters().join(QLatin1Char(' ')) + QLatin1Char(')'),
                            localized("All files") + QStringLiteral(" (*)")});
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        // A chosen file goes through the model, and the model's signals then update the path
        // field.
        if (!file.isEmpty())
            m_model->setFilePath(file);
    });
    dialog->open();
}

void FilesMenuView::download(TranscriptPane *pane)
{
    // The source is captured when the dialog opens, so a later change of the model's paths does
    // not affect this download. The microphone pane uses micRecordingPath, and any other pane uses
    // sysRecordingPath.
    const QString source = pane == m_microphonePane ? m_model->micRecordingPath() : m_model->sysRecordingPath();
    auto *dialog = new QFileDialog(this, localized("Select Download Location"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("downloadLocation"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    connect(dialog, &QFileDialog::fileSelected, this, [this, source](const QString &folder) {
        if (!folder.isEmpty())
            m_model->downloadRecording(source, folder);
    });
    dialog->open();
}

void FilesMenuView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The filter moves to the new top-level window if the view has been reparented since the last
    // show.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The model's appeared() runs on the first show only.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appeared();
    }
    // Shown by its tab: a path can be typed or pasted at once.
    if (!isAncestorOf(QApplication::focusWidget()) && m_pathField->isEnabled())
        m_pathField->setFocus(Qt::OtherFocusReason);
}

bool FilesMenuView::eventFilter(QObject *watched, QEvent *event)
{
    // The close is passed on to the model. The base result is returned, so the window still
    // closes.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        m_model->handleWindowClosed();
    return QWidget::eventFilter(watched, event);
}

void FilesMenuView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag carrying a local file is accepted, so other drags show as refused.
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void FilesMenuView::dropEvent(QDropEvent *event)
{
    const std::optional<QString> file = droppedFile(event->mimeData());
    if (!file)
        return;
    event->acceptProposedAction();
    // The path is set through the model, as with the dialog and the typed path.
    m_model->setFilePath(*file);
}
