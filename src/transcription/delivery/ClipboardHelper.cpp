#include "transcription/delivery/ClipboardHelper.h"

#include "core/LogManager.h"
#include "platform/KeyChordPoster.h"

#include <QTimer>

namespace {
constexpr KeyChordPoster::Keysym kControlL = 0xffe3;
constexpr KeyChordPoster::Keysym kLetterC = 0x0063;

const QString kPrivatized = QStringLiteral("<privatized>");
} // namespace

ClipboardHelper::ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                                 std::chrono::milliseconds copyWait, QObject *parent)
    : QObject(parent), m_clipboard(std::move(clipboard)), m_keys(std::move(keys)), m_copyWait(copyWait)
{
}

void ClipboardHelper::setString(const std::optional<QString> &text, const QString &caller)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("ClipboardHelper.setString() - caller: ") + caller +
                                                 QStringLiteral(" - setting clipboard to ") +
                                                 (text ? kPrivatized : QStringLiteral("nil")));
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
    std::optional<QString> selected = m_clipboard->selectionText();
    if (!selected || selected->isEmpty())
        return std::nullopt;
    return selected;
}

void ClipboardHelper::getStringWithCommandC(std::function<void(CopyResult)> done)
{
    const std::uint64_t before = m_clipboard->changeCount();
    const auto finish = [this, before, done = std::move(done)] {
        CopyResult result;
        result.clipboardChanged = m_clipboard->changeCount() != before;
        result.text = m_clipboard->text();
        done(result);
    };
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
