/*
 * Builds one transcript pane: a header row with a centred title, the optional Download button and
 * the Copy button, above a plain-text editor. Edits typed by the user leave as textEdited. Clicks
 * leave as copyRequested, which carries the current text, or as downloadRequested. setText writes
 * text in without raising textEdited, and updateButtons sets each button's enabled and dimmed look
 * from state passed in.
 */
#include "files/TranscriptPane.h"

#include "core/Localization.h"
#include "core/system/FileActions.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reuses an opacity effect already on the button. Any other effect, or none, is replaced by a new
// opacity effect owned by the button.
void setDimmed(QPushButton *button, bool dimmed)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(button);
        button->setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.5 : 1.0);
}

} // namespace

TranscriptPane::TranscriptPane(TranscriptReceiver receiver, const QString &title, bool hasDownload, QWidget *parent)
    : QWidget(parent), m_receiver(receiver)
{
    // Made in the order of the focus chain: the header's buttons, then the text.
    auto *header = new QHBoxLayout;
    // The stretches on both sides centre the title in the space left of the buttons.
    header->addStretch();
    auto *titleLabel = new QLabel(title, this);
    header->addWidget(titleLabel);
    header->addStretch();
    if (hasDownload) {
        m_download = new QPushButton(localized("Download ⬇️"), this);
        m_download->setToolTip(localized("Download audio file"));
        m_download->setObjectName(QStringLiteral("downloadButton"));
        header->addWidget(m_download);
        connect(m_download, &QPushButton::clicked, this, &TranscriptPane::downloadRequested);
    }
    m_copy = new QPushButton(localized("Copy 📋"), this);
    m_copy->setToolTip(localized("Copy to Clipboard"));
    m_copy->setObjectName(QStringLiteral("copyButton"));
    header->addWidget(m_copy);
    // m_editor is read when the button is clicked, and by then the constructor has created it.
    connect(m_copy, &QPushButton::clicked, this, [this] { emit copyRequested(m_editor->toPlainText()); });

    m_editor = new QPlainTextEdit(this);
    m_editor->setTabChangesFocus(true);
    QFont font = m_editor->font();
    // Example: a 12 pt default becomes 15 pt.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    m_editor->setFont(font);
    m_editor->setObjectName(QStringLiteral("transcriptEditor"));
    m_editor->setAccessibleName(title);
    // Files dropped on a pane go to the window's intake, not into the text.
    m_editor->setAcceptDrops(false);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { emit textEdited(m_editor->toPlainText()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_editor, 1);
    setAccessibleName(title);
}

void TranscriptPane::setText(const QString &text)
{
    if (m_editor->toPlainText() == text)
        return;
    // The blocker keeps this change made in code from sending textEdited back out.
    const QSignalBlocker blocker(m_editor);
    m_editor->setPlainText(text);
    // A real change puts the cursor at the end of the new text.
    m_editor->moveCursor(QTextCursor::End);
}

void TranscriptPane::updateButtons(bool busy, const QString &recordingPath, bool isRecording)
{
    const bool canCopy = !busy && !m_editor->toPlainText().isEmpty();
    m_copy->setEnabled(canCopy);
    setDimmed(m_copy, !canCopy);
    if (m_download) {
        const bool valid = AppHelpers::fileExists(recordingPath);
        m_download->setEnabled(valid);
        // While recording, Download stays enabled for an existing file but is drawn dimmed.
        setDimmed(m_download, !valid || isRecording);
    }
}
