#include "platform/QtClipboardAccess.h"

#include <QClipboard>
#include <QGuiApplication>

QtClipboardAccess::QtClipboardAccess(QObject *parent) : QObject(parent)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ++m_changes; });
}

std::unique_ptr<QMimeData> QtClipboardAccess::copyOf(const QMimeData *data)
{
    if (!data)
        return nullptr;
    const QStringList formats = data->formats();
    if (formats.isEmpty())
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : formats)
        copy->setData(format, data->data(format));
    return copy;
}

ClipboardAccess::Snapshot QtClipboardAccess::contents()
{
    return copyOf(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void QtClipboardAccess::setContents(const Snapshot &snapshot)
{
    if (!snapshot) {
        clear();
        return;
    }
    // The clipboard takes ownership, so it gets a copy of its own.
    QGuiApplication::clipboard()->setMimeData(copyOf(snapshot.get()).release(), QClipboard::Clipboard);
}

void QtClipboardAccess::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QtClipboardAccess::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

std::optional<QString> QtClipboardAccess::text()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::optional<QString> QtClipboardAccess::selectionText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return std::nullopt;
    const QMimeData *data = clipboard->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

ClipboardAccess::Snapshot QtClipboardAccess::selectionContents()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return nullptr;
    return copyOf(clipboard->mimeData(QClipboard::Selection));
}

void QtClipboardAccess::setSelectionContents(const Snapshot &snapshot)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (!snapshot) {
        clipboard->clear(QClipboard::Selection);
        return;
    }
    clipboard->setMimeData(copyOf(snapshot.get()).release(), QClipboard::Selection);
}

void QtClipboardAccess::setSelectionText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}
