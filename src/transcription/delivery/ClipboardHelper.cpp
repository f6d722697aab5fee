/*
 * Wraps a ClipboardAccess so that each write to the clipboard or PRIMARY is logged with its
 * caller's tag but without its text. Reading the selection or copying through the application in
 * front needs the FrontApplication pieces. A copy first waits in KeyReleaseWait, then
 * postCopyKeystroke records the change count, posts the chord and reads the clipboard back after
 * m_copyWait, all on timers, so the GUI thread never waits.
 */
#include "transcription/delivery/ClipboardHelper.h"

#include "core/LogManager.h"
#include "platform/KeyChordPoster.h"
#include "platform/SelectionOwner.h"
#include "transcription/delivery/FrontmostAppClassifier.h"
#include "transcription/delivery/KeyReleaseWait.h"

#include <QTimer>

namespace {
constexpr KeyChordPoster::Keysym kControlL = 0xffe3;
constexpr KeyChordPoster::Keysym kLetterC = 0x0063;

// Stands in for the text in every log line, so clipboard contents never reach the log; a missing
// value is logged as "nil" instead.
const QString kPrivatized = QStringLiteral("<privatized>");
} // namespace

// Delegates with an empty FrontApplication and a 3000 ms key-release limit.
// getSelectedTextFromFrontmostApp then always gives none, and a copy request still waits for the
// keys but then only reports the clipboard as it is.
ClipboardHelper::ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                                 std::chrono::milliseconds copyWait, QObject *parent)
    : ClipboardHelper(std::move(clipboard), std::move(keys), FrontApplication{}, copyWait,
                      std::chrono::milliseconds(3000), parent)
{
}

// m_keys is declared before m_keyRelease, so KeyReleaseWait gets the member after `keys` was moved
// into it; passing the parameter would hand it an empty pointer. The wait is a Qt child and goes
// away with the helper.
ClipboardHelper::ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                                 FrontApplication front, std::chrono::milliseconds copyWait,
                                 std::chrono::milliseconds keyReleaseWait, QObject *parent)
    : QObject(parent), m_clipboard(std::move(clipboard)), m_keys(std::move(keys)), m_front(std::move(front)),
      m_copyWait(copyWait), m_keyRelease(new KeyReleaseWait(m_keys, keyReleaseWait, this))
{
}

void ClipboardHelper::setString(const std::optional<QString> &text, const QString &caller)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("ClipboardHelper.setString() - caller: ") + caller +
                                                 QStringLiteral(" - setting clipboard to ") +
                                                 (text ? kPrivatized : QStringLiteral("nil")));
    // Only the clipboard is touched; PRIMARY keeps whatever it held.
    if (text)
        m_clipboard->setText(*text);
    else
        m_clipboard->clear();
}

std::optional<QString> ClipboardHelper::getString()
{
    return m_clipboard->text();
}

std::optional<QString> ClipboardHelper::getSelectedTextFromFrontmostApp()
{
    if (!m_front.selectionOwner) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("getSelectedTextFromFrontmostApp() - error: failed to get focused "
                                                "application"));
        return std::nullopt;
    }
    switch (m_front.selectionOwner->primaryHolder()) {
    case SelectionOwner::Holder::nobody:
        return std::nullopt;
    case SelectionOwner::Holder::otherApplication:
        // Selected earlier in a window that is not in front any more: not what the user points at now.
        LogManager::shared().log(LogLevel::info, QStringLiteral("getSelectedTextFromFrontmostApp() - the selection "
                                                                "belongs to another application"));
        return std::nullopt;
    case SelectionOwner::Holder::activeApplication:
        break;
    }
    // An empty selection is reported as none, the same as no selection, so callers never get an
    // empty string from here.
    std::optional<QString> selected = m_clipboard->selectionText();
    if (!selected || selected->isEmpty())
        return std::nullopt;
    return selected;
}

void ClipboardHelper::getStringWithCommandC(std::function<void(CopyResult)> done)
{
    // The keystroke is posted even when the limit runs out with a key still down; the only
    // difference is the warning.
    m_keyRelease->whenKeysAreUp([this, done = std::move(done)](bool released) mutable {
        if (!released)
            LogManager::shared().log(LogLevel::warning,
                                     QStringLiteral("getStringWithCommandC() - a key is still held, copying anyway"));
        postCopyKeystroke(std::move(done));
    });
}

void ClipboardHelper::postCopyKeystroke(std::function<void(CopyResult)> done)
{
    // The count is taken before the keystroke, so `clipboardChanged` is true when anything changed
    // the clipboard between now and `finish`, whether or not the copy did it.
    const std::uint64_t before = m_clipboard->changeCount();
    // Every path runs `finish` from a timer bound to `this`, never inside this call, so `done`
    // always arrives later from the event loop and is dropped if the helper is destroyed first.
    const auto finish = [this, before, done = std::move(done)] {
        CopyResult result;
        result.clipboardChanged = m_clipboard->changeCount() != before;
        result.text = m_clipboard->text();
        done(result);
    };
    if (!m_front.classifier) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("getStringWithCommandC() - error: failed to get "
                                                                 "focused application"));
        QTimer::singleShot(0, this, finish);
        return;
    }
    // The classifier reads the window in front afresh; a terminal gets no keystroke and the
    // clipboard is reported as it already is.
    if (const auto terminal = m_front.classifier->terminalApp()) {
        LogManager::shared().log(LogLevel::info, QStringLiteral("getStringWithCommandC() - target app '") +
                                                     terminal->name +
                                                     QStringLiteral("' is a terminal with nothing selected - no copy "
                                                                    "keystroke, the clipboard's text is used"));
        QTimer::singleShot(0, this, finish);
        return;
    }
    // A missing poster or a failed post skips the wait: `finish` runs on the next turn of the
    // event loop.
    if (!m_keys || !m_keys->postKeyChord({kControlL, kLetterC})) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("getStringWithCommandC() - could not post the copy keystroke"));
        QTimer::singleShot(0, this, finish);
        return;
    }
    // The application copies in its own time; wait without holding up the event loop.
    QTimer::singleShot(m_copyWait, this, finish);
}

ClipboardAccess::Snapshot ClipboardHelper::saveClipboard()
{
    return m_clipboard->contents();
}

void ClipboardHelper::restoreClipboard(const ClipboardAccess::Snapshot &snapshot, const QString &caller)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("ClipboardHelper.setString() - caller: ") + caller +
                                                 QStringLiteral(" - setting clipboard to ") +
                                                 (snapshot ? kPrivatized : QStringLiteral("nil")));
    m_clipboard->setContents(snapshot);
}

void ClipboardHelper::setSelectionString(const QString &text, const QString &caller)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("ClipboardHelper.setSelection() - caller: ") + caller +
                                                 QStringLiteral(" - setting the PRIMARY selection to ") + kPrivatized);
    // Writes PRIMARY only and leaves the clipboard as it is; the log always shows the placeholder
    // because this text is never missing.
    m_clipboard->setSelectionText(text);
}

std::optional<QString> ClipboardHelper::getSelectionString()
{
    return m_clipboard->selectionText();
}

ClipboardAccess::Snapshot ClipboardHelper::saveSelection()
{
    return m_clipboard->selectionContents();
}

void ClipboardHelper::restoreSelection(const ClipboardAccess::Snapshot &snapshot, const QString &caller)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("ClipboardHelper.setSelection() - caller: ") + caller +
                                                 QStringLiteral(" - setting the PRIMARY selection to ") +
                                                 (snapshot ? kPrivatized : QStringLiteral("nil")));
    m_clipboard->setSelectionContents(snapshot);
}
