#pragma once

#include "platform/ClipboardAccess.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FrontmostAppClassifier;
class KeyChordPoster;
class KeyReleaseWait;
class SelectionOwner;

// The one place that reads and writes the clipboard and reads the text selected in the application
// in front. Every write is logged with a tag naming its caller. GUI thread only.
class ClipboardHelper : public QObject {
    Q_OBJECT
public:
    // What reading the selection of the application in front takes.
    struct FrontApplication {
        std::shared_ptr<SelectionOwner> selectionOwner;     // whose the PRIMARY selection is
        std::shared_ptr<FrontmostAppClassifier> classifier; // terminals get no copy keystroke
    };

    // For the clipboard alone: without the application in front, no selection is read and no copy
    // keystroke is sent.
    ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                    std::chrono::milliseconds copyWait = std::chrono::milliseconds(500), QObject *parent = nullptr);
    ClipboardHelper(std::shared_ptr<ClipboardAccess> clipboard, std::shared_ptr<KeyChordPoster> keys,
                    FrontApplication front, std::chrono::milliseconds copyWait = std::chrono::milliseconds(500),
                    std::chrono::milliseconds keyReleaseWait = std::chrono::milliseconds(3000),
                    QObject *parent = nullptr);

    // Puts the text on the clipboard alone; none empties the clipboard.
    void setString(const std::optional<QString> &text, const QString &caller);
    // The clipboard's plain text, or none.
    std::optional<QString> getString();
    // The text selected in the application in front; none when nothing (or nothing but an empty
    // text) is selected there. A selection another application still holds is not this one's.
    std::optional<QString> getSelectedTextFromFrontmostApp();

    struct CopyResult {
        std::optional<QString> text; // the clipboard's text after the wait
        bool clipboardChanged = false;
    };
    // Posts Control+C to the window in front once the shortcut's own keys are up; `done` runs on the
    // GUI thread after the wait, with what the clipboard then holds. A terminal gets no keystroke and
    // `done` runs at once: it holds PRIMARY while anything is selected in it, so asked here it has
    // nothing to copy, and its copy keys interrupt or take over the program running in it (xterm
    // passes Control+Shift+C on as ^C). The GUI thread is never blocked.
    void getStringWithCommandC(std::function<void(CopyResult)> done);

    // Every format, for putting the user's clipboard back after we used it.
    ClipboardAccess::Snapshot saveClipboard();
    void restoreClipboard(const ClipboardAccess::Snapshot &snapshot, const QString &caller);

    // The PRIMARY selection, for the terminals that paste it: offered, read back, saved and given back.
    void setSelectionString(const QString &text, const QString &caller);
    std::optional<QString> getSelectionString();
    ClipboardAccess::Snapshot saveSelection();
    void restoreSelection(const ClipboardAccess::Snapshot &snapshot, const QString &caller);

    ClipboardAccess &clipboard() { return *m_clipboard; }

private:
    std::shared_ptr<ClipboardAccess> m_clipboard;
    void postCopyKeystroke(std::function<void(CopyResult)> done);

    std::shared_ptr<KeyChordPoster> m_keys;
    FrontApplication m_front;
    std::chrono::milliseconds m_copyWait;
    KeyReleaseWait *m_keyRelease; // child
};
