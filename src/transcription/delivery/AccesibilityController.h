#pragma once

#include "platform/ClipboardAccess.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class ClipboardHelper;
class KeyChordPoster;
class KeyReleaseWait;
class TextTyper;
class TypingQueue;
class UserDefaults;

// Puts finished text into the application in front: typed key by key for the applications that
// need it, else through the clipboard (and PRIMARY, for the terminals that paste it) and the paste
// keystroke that suits the application, with the user's clipboard and selection (every format) put
// back afterwards. GUI thread only; never blocks it.
class AccesibilityController : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds restoreDelay{1500};
        std::chrono::milliseconds remoteDesktopLead{500};
        std::chrono::milliseconds remoteDesktopGap{15};
        // How long the paste keystroke waits for the user to let go of the shortcut's key.
        std::chrono::milliseconds keyReleaseWait{3000};
    };

    AccesibilityController(std::shared_ptr<ClipboardHelper> clipboard, std::shared_ptr<KeyChordPoster> keys,
                           std::shared_ptr<TextTyper> typer, std::shared_ptr<FrontmostAppClassifier> classifier,
                           UserDefaults &defaults, Timing timing, QObject *parent = nullptr);
    AccesibilityController(std::shared_ptr<ClipboardHelper> clipboard, std::shared_ptr<KeyChordPoster> keys,
                           std::shared_ptr<TextTyper> typer, std::shared_ptr<FrontmostAppClassifier> classifier,
                           UserDefaults &defaults, QObject *parent = nullptr);
    ~AccesibilityController() override;

    // "copyTranscript": also leave the text on the clipboard.
    bool copyTranscript() const;

    // Types or pastes the text into the application in front and returns at once; the keystroke
    // follows from the event loop. `pid` is not used (the text goes to the focused window).
    void injectTextViaPaste(const QString &text, std::optional<qint64> pid = std::nullopt);
    // Types the text key by key into the focused window, off the GUI thread.
    void typeText(const QString &text, std::optional<qint64> pid = std::nullopt);

    ClipboardHelper &clipboardHelper() { return *m_clipboard; }

signals:
    // The paste keystroke (or its last event) went out.
    void pasteKeystrokeSent();
    void typingFinished(int typed, int skipped);
    // The user's clipboard (and PRIMARY selection) is back; false when something the user copied or
    // selected meanwhile was left as it is.
    void restoreFinished(bool restored);

private:
    // The user's clipboard (and PRIMARY selection) while one of our texts sits on it.
    struct PendingRestore {
        ClipboardAccess::Snapshot original;
        QString text;
        // A terminal whose paste key (Shift+Insert) reads PRIMARY: the text is offered there too.
        bool pasteSelection = false;
        // PRIMARY holds our text (this paste's, or an earlier one's it took over) until given back.
        bool giveSelectionBack = false;
        QString selectionText;
        ClipboardAccess::Snapshot originalSelection;
        bool giveClipboardBack = true;
    };
    using AppInfo = FrontmostAppClassifier::AppInfo;

    void sendPasteKeystroke(const std::shared_ptr<PendingRestore> &pending, const AppInfo &front, int attempt = 0);
    void whenKeysAreUp(std::function<void()> next);
    void sendRemoteDesktopPaste(const std::shared_ptr<PendingRestore> &pending, std::size_t step);
    void decideRestore(const std::shared_ptr<PendingRestore> &pending);
    void restoreOriginalContent(const std::shared_ptr<PendingRestore> &pending);
    bool pasteCtrlVForRemoteDesktop() const;

    std::shared_ptr<ClipboardHelper> m_clipboard;
    std::shared_ptr<KeyChordPoster> m_keys;
    std::shared_ptr<FrontmostAppClassifier> m_classifier;
    UserDefaults &m_defaults;
    Timing m_timing;
    std::unique_ptr<TypingQueue> m_typing;
    KeyReleaseWait *m_keyRelease; // child
    // The latest paste whose clipboard is not back yet; a newer paste takes its original over.
    std::shared_ptr<PendingRestore> m_pending;
};
