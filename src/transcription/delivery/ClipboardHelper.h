#pragma once

#include "platform/ClipboardAccess.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class KeyChordPoster;

// The one place that reads and writes the clipboard and reads the text selected in another
// application (the PRIMARY selection). Every write is logged with a tag naming its caller.
// GUI thread only.
class ClipboardHelper : public QObject {
    Q_OBJECT
public:
    ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                    std::chrono::milliseconds copyWait = std::chrono::milliseconds(500), QObject *parent = nullptr);

    // Puts the text on the clipboard alone; none empties the clipboard.
    void setString(const std::optional<QString> &text, const QString &caller);
    // The clipboard's plain text, or none.
    std::optional<QString> getString();
    // The text the user selected last, in any application; none when nothing (or nothing but an
    // empty text) is selected.
    std::optional<QString> getSelectedTextFromFrontmostApp();

    struct CopyResult {
        std::optional<QString> text; // the clipboard's text after the wait
        bool clipboardChanged = false;
    };
    // Posts the copy keystroke (Control+C) to the window in front; `done` runs on the GUI thread
    // after the wait, with what the clipboard then holds. The GUI thread is never blocked.
    void getStringWithCommandC(std::function<void(CopyResult)> done);

    // Every format, for putting the user's clipboard back after we used it.
    ClipboardAccess::Snapshot saveClipboard();
    void restoreClipboard(const ClipboardAccess::Snapshot &snapshot, const QString &caller);

    ClipboardAccess &clipboard() { return *m_clipboard; }

private:
    std::shared_ptr<ClipboardAccess> m_clipboard;
    std::shared_ptr<KeyChordPoster> m_keys;
    std::chrono::milliseconds m_copyWait;
};
