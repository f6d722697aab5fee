/*
 * Builds a popup that deletes itself when closed. It shows a centred title over the copied text in
 * a fixed bold box; popUp sizes it to its layout and centres it horizontally on the given point.
 */
#include "ui/main/ClipboardPopoverView.h"

#include <QLabel>
#include <QVBoxLayout>

ClipboardPopoverView::ClipboardPopoverView(const QString &text, QWidget *parent)
    : QWidget(parent, Qt::Popup), m_text(new QLabel(this))
{
    // A popup closes when the user clicks outside it, and it is then deleted, so callers must not
    // keep the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("copiedText"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Copied to Clipboard:"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    // Plain text keeps any markup in the copied text from being rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFixedSize(320, 60);
    // Long texts are cut to what fits in the box; the clipboard keeps them whole.
    m_text->setText(text);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString ClipboardPopoverView::text() const
{
    return m_text->text();
}

void ClipboardPopoverView::popUp(const QPoint &globalPosition)
{
    adjustSize();
    // Subtracting half the width centres the popup on the point's x; its top edge sits at the
    // point's y.
    move(globalPosition.x() - width() / 2, globalPosition.y());
    show();
}
