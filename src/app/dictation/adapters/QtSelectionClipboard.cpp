/*
 * Saves and restores the whole system clipboard as deep copies of every format. It reads the
 * selection clipboard as the selected text, and copies from the window in front by posting
 * Control+C and reading the clipboard after a wait. Each copy request gets a short-lived helper
 * object that owns its change listener and timer. The result is delivered once, always from the
 * event loop, and the listener goes away with the helper.
 */
#include "app/dictation/adapters/QtSelectionClipboard.h"

#include "core/LogManager.h"
#include "platform/KeyChordPoster.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {
constexpr KeyChordPoster::Keysym kControlL = 0xffe3;
constexpr KeyChordPoster::Keysym kLetterC = 0x0063;
} // namespace

QtSelectionClipboard::QtSelectionClipboard(std::shared_ptr<KeyChordPoster> keys, std::chrono::milliseconds copyWait)
    : m_keys(std::move(keys)), m_copyWait(copyWait)
{
}

std::unique_ptr<QMimeData> QtSelectionClipboard::copyOf(const QMimeData *data)
{
    // Null data and data with no formats both give null, so restoring such a snapshot clears the
    // clipboard instead of setting empty data.
    if (!data || data->formats().isEmpty())
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : data->formats())
        copy->setData(format, data->data(format));
    return copy;
}

SelectionClipboard::Snapshot QtSelectionClipboard::saveClipboard()
{
    return copyOf(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void QtSelectionClipboard::restoreClipboard(const Snapshot &snapshot)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!snapshot) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    // The clipboard takes ownership, so it gets a copy of its own.
    clipboard->setMimeData(copyOf(snapshot.get()).release(), QClipboard::Clipboard);
}

std::optional<QString> QtSelectionClipboard::selectedTextFromFrontmostApp()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without selection support there is no selected text to read, and the caller gets nothing
    // rather than an empty string.
    if (!clipboard->supportsSelection())
        return std::nullopt;
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void QtSelectionClipboard::copyWithKeystroke(std::function<void(CopyResult)> done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Parented to the clipboard so it lives until settled. Deleting it also drops the dataChanged
    // connection and cancels a pending timer.
    auto waiter = new QObject(clipboard);
    auto finish = std::make_shared<std::function<void(CopyResult)>>(std::move(done));
    // Set by any clipboard change during the wait, whether or not the keystroke caused it.
    auto changed = std::make_shared<bool>(false);
    QObject::connect(clipboard, &QClipboard::dataChanged, waiter, [changed] { *changed = true; });
    const auto settle = [waiter, finish, changed, clipboard] {
        // The callback is taken out on the first call, so a second settle does nothing.
        if (!*finish)
            return;
        auto callback = std::exchange(*finish, {});
        waiter->deleteLater();
        CopyResult result;
        result.clipboardChanged = *changed;
        const QString text = clipboard->text(QClipboard::Clipboard);
        if (!text.isEmpty())
            result.text = text;
        callback(result);
    };
    if (!m_keys || !m_keys->postKeyChord({kControlL, kLetterC})) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("getStringWithCommandC() - could not post the copy keystroke"));
        // Even when the keystroke could not be posted, the result comes on the next event-loop
        // turn rather than inside this call.
        QTimer::singleShot(0, waiter, settle);
        return;
    }
    // Waits the full copyWait before reading; a clipboard change does not end the wait early.
    QTimer::singleShot(m_copyWait, waiter, settle);
}
