/*
 * Delivers a transcript to the front application, either by typing it or by a paste that gives the
 * user's clipboard back afterwards. A paste runs as a chain of timer callbacks. injectTextViaPaste
 * saves the user's content into a shared PendingRestore and waits for keys to be released.
 * sendPasteKeystroke retries until the clipboard holds the text, then sends a key chord or a
 * remote-desktop key sequence, and decideRestore and restoreOriginalContent give the content back
 * after a delay. m_pending holds the newest paste, and each step checks it so an older paste
 * neither restores nor overwrites what a newer one saved.
 */
#include "transcription/delivery/AccesibilityController.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "platform/KeyChordPoster.h"
#include "platform/TextTyper.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"
#include "transcription/delivery/KeyReleaseWait.h"
#include "transcription/delivery/TypingQueue.h"

#include <QTimer>

namespace {

constexpr KeyChordPoster::Keysym kControlL = 0xffe3;
constexpr KeyChordPoster::Keysym kShiftL = 0xffe1;
constexpr KeyChordPoster::Keysym kLetterV = 0x0076;
constexpr KeyChordPoster::Keysym kInsert = 0xff63;

// Bounds the clipboard retries in sendPasteKeystroke, each scheduled one retry gap after the last.
constexpr int kClipboardAttempts = 10;
constexpr std::chrono::milliseconds kClipboardRetryGap{10};

// Passed as the caller name with each clipboard write or restore.
const QString kInjectCaller = QStringLiteral("injectTextViaPaste(text:pid:)");
const QString kRestoreCaller = QStringLiteral("restoreOriginalContent(originalContent:forceRestore:)");

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

} // namespace

// KeyReleaseWait is created as a QObject child and is destroyed with the controller; the typing
// queue is owned through unique_ptr.
AccesibilityController::AccesibilityController(std::shared_ptr<ClipboardHelper> clipboard,
                                               std::shared_ptr<KeyChordPoster> keys, std::shared_ptr<TextTyper> typer,
                                               std::shared_ptr<FrontmostAppClassifier> classifier,
                                               UserDefaults &defaults, Timing timing, QObject *parent)
    : QObject(parent), m_clipboard(std::move(clipboard)), m_keys(std::move(keys)), m_classifier(std::move(classifier)),
      m_defaults(defaults), m_timing(timing), m_typing(std::make_unique<TypingQueue>(std::move(typer))),
      m_keyRelease(new KeyReleaseWait(m_keys, timing.keyReleaseWait, this))
{
}

AccesibilityController::AccesibilityController(std::shared_ptr<ClipboardHelper> clipboard,
                                               std::shared_ptr<KeyChordPoster> keys, std::shared_ptr<TextTyper> typer,
                                               std::shared_ptr<FrontmostAppClassifier> classifier,
                                               UserDefaults &defaults, QObject *parent)
    : AccesibilityController(std::move(clipboard), std::move(keys), std::move(typer), std::move(classifier), defaults,
                             Timing{}, parent)
{
}

// Defined here, where TypingQueue is a complete type, which deleting the unique_ptr member needs.
AccesibilityController::~AccesibilityController() = default;

bool AccesibilityController::copyTranscript() const
{
    return m_defaults.boolValue(QStringLiteral("copyTranscript"));
}

bool AccesibilityController::pasteCtrlVForRemoteDesktop() const
{
    // Missing, or not a yes/no value: on.
    const QVariant value = m_defaults.value(QStringLiteral("pasteCtrlVForRemoteDesktop"));
    // Example: a stored " False" is trimmed and lower-cased to "false" and turns the setting off,
    // while "0" or "no" leave it on, because only the text false counts.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // The settings file keeps yes/no values as text.
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("false"))
            return false;
    }
    return true;
}

void AccesibilityController::injectTextViaPaste(const QString &text, std::optional<qint64>)
{
    // One look at the window in front serves every rule of this delivery.
    const AppInfo front = m_classifier->frontmostAppInfo();
    // The typing path creates no PendingRestore and leaves m_pending alone, so an earlier paste
    // still restores on its own schedule; with copyTranscript the text is also left on the
    // clipboard.
    const bool keyboard = FrontmostAppClassifier::shouldUseKeyboardInjection(true, front);
    log(LogLevel::info,
        QStringLiteral("injectTextViaPaste() - using ") +
            (keyboard ? QStringLiteral("Direct Keyboard Injection") : QStringLiteral("Clipboard Injection + CMD+V")));
    if (keyboard) {
        typeText(text);
        if (copyTranscript())
            m_clipboard->setString(text, kInjectCaller);
        return;
    }

    auto pending = std::make_shared<PendingRestore>();
    pending->text = text;
    const auto terminal = FrontmostAppClassifier::terminalApp(front);
    // Only terminals whose paste key is Shift+Insert also get the text in PRIMARY and have it
    // restored.
    pending->pasteSelection = terminal && terminal->pasteKey == AppConstants::TerminalPasteKey::shiftInsert;
    // While an earlier paste still waits to give the user's clipboard back, the clipboard holds
    // that paste's text: the user's own content is the one it saved. Likewise for PRIMARY.
    if (m_pending && m_clipboard->getString() == m_pending->text)
        pending->original = m_pending->original;
    else
        pending->original = m_clipboard->saveClipboard();
    // An earlier selection is inherited only if that paste planned to give it back and PRIMARY
    // still holds its text; otherwise a PRIMARY paste saves the current selection.
    if (m_pending && m_pending->giveSelectionBack && m_clipboard->getSelectionString() == m_pending->selectionText) {
        pending->originalSelection = m_pending->originalSelection;
        pending->giveSelectionBack = true;
        pending->selectionText = m_pending->selectionText;
    } else if (pending->pasteSelection) {
        pending->originalSelection = m_clipboard->saveSelection();
    }
    if (pending->pasteSelection) {
        pending->giveSelectionBack = true;
        pending->selectionText = text;
    }
    // Once replaced, older chains find they are no longer current, and their decideRestore and
    // restore timer return without touching the clipboard.
    m_pending = pending;
    log(LogLevel::info, QStringLiteral("injectTextViaPaste() - originalClipboardContent: ") +
                            (pending->original ? QStringLiteral("<privatized>") : QStringLiteral("nil")));
    log(LogLevel::info, QStringLiteral("injectTextViaPaste() - text                    : <privatized>"));
    m_clipboard->setString(text, kInjectCaller);
    // Shift+Insert reads PRIMARY, or the clipboard where the terminal is set up so: the text is on both.
    if (pending->pasteSelection)
        m_clipboard->setSelectionString(text, kInjectCaller);
    // The caller's remaining work (the stop sound) comes before the keystroke.
    QTimer::singleShot(0, this, [this, pending, front] {
        // Both timer callbacks use this as their context, so Qt drops them if the controller is
        // destroyed first; pending and front are copied into them so they outlive this call.
        whenKeysAreUp([this, pending, front] { sendPasteKeystroke(pending, front); });
    });
}

void AccesibilityController::whenKeysAreUp(std::function<void()> next)
{
    // A wait that ends without the keys released still pastes; only a warning records it.
    m_keyRelease->whenKeysAreUp([next = std::move(next)](bool released) {
        if (!released)
            log(LogLevel::warning, QStringLiteral("injectTextViaPaste() - a key is still held, pasting anyway"));
        next();
    });
}

void AccesibilityController::typeText(const QString &text, std::optional<qint64>)
{
    // The typed and skipped counts reach listeners through typingFinished; skipped characters are
    // only logged.
    m_typing->type(text, [this](TextTyper::Result result) {
        if (result.skipped > 0)
            log(LogLevel::warning, QStringLiteral("typeText() - %1 characters could not be typed").arg(result.skipped));
        emit typingFinished(result.typed, result.skipped);
    });
}

void AccesibilityController::sendPasteKeystroke(const std::shared_ptr<PendingRestore> &pending, const AppInfo &front,
                                                int attempt)
{
    // The desktop refuses a new clipboard owner whose time lies before another application's
    // copy that we have not heard of yet; once the event loop has read that copy, a second try
    // succeeds. Never paste the user's own clipboard in place of the text.
    const auto clipboardReady = [this, &pending] { return m_clipboard->getString() == pending->text; };
    const auto selectionReady = [this, &pending] {
        return !pending->pasteSelection || m_clipboard->getSelectionString() == pending->text;
    };
    if (!clipboardReady() || !selectionReady()) {
        // Example: if the clipboard never takes the text, the retries run out, no keystroke goes
        // out, and the restore is scheduled only if this paste is still the newest.
        if (attempt >= kClipboardAttempts) {
            log(LogLevel::error, QStringLiteral("injectTextViaPaste() - could not put the text on the clipboard, no "
                                                "paste keystroke sent"));
            // Whatever of ours did get through goes back.
            if (m_pending == pending)
                restoreOriginalContent(pending);
            return;
        }
        // Only the missing part is written again and checked at once; a retry is scheduled only if
        // it still did not take.
        if (!clipboardReady())
            m_clipboard->setString(pending->text, kInjectCaller);
        if (!selectionReady())
            m_clipboard->setSelectionString(pending->text, kInjectCaller);
        if (!clipboardReady() || !selectionReady()) {
            QTimer::singleShot(kClipboardRetryGap, this,
                               [this, pending, front, attempt] { sendPasteKeystroke(pending, front, attempt + 1); });
            return;
        }
    }
    const bool remote = FrontmostAppClassifier::isRemoteDesktopClient(true, front);
    // With the setting on (missing counts as on), remote clients get separate key events; with it
    // off they fall through to the normal chord.
    if (remote && pasteCtrlVForRemoteDesktop()) {
        log(LogLevel::info, QStringLiteral("injectTextViaPaste() - Remote desktop client detected, sending Ctrl+V for "
                                           "Windows compatibility"));
        // The client needs a moment before it forwards the clipboard; waited for by a timer.
        QTimer::singleShot(m_timing.remoteDesktopLead, this, [this, pending] { sendRemoteDesktopPaste(pending, 0); });
        return;
    }

    const auto terminal = FrontmostAppClassifier::terminalApp(front);
    // Ctrl+V by default; terminals get Shift+Insert when pasting PRIMARY and Ctrl+Shift+V
    // otherwise.
    std::vector<KeyChordPoster::Keysym> chord{kControlL, kLetterV};
    if (terminal && pending->pasteSelection) {
        log(LogLevel::debug, QStringLiteral("injectTextViaPaste() - target app '") + terminal->name +
                                 QStringLiteral("' is listed in Constants.appsThatPreferPasteAndMatchStyle and pastes "
                                                "the PRIMARY selection - using Shift + Insert"));
        chord = {kShiftL, kInsert};
    } else if (terminal) {
        log(LogLevel::debug, QStringLiteral("injectTextViaPaste() - target app '") + terminal->name +
                                 QStringLiteral("' is listed in Constants.appsThatPreferPasteAndMatchStyle - using "
                                                "special 'Paste and Match Style' -> Shift + Command + V"));
        chord = {kControlL, kShiftL, kLetterV};
    } else {
        const auto name = front.appName;
        log(LogLevel::debug, QStringLiteral("injectTextViaPaste() - target app '") +
                                 name.value_or(QStringLiteral("nil")) +
                                 QStringLiteral("' is not listed in Constants.appsThatPreferPasteAndMatchStyle - using "
                                                "normal 'Paste' -> Command + V"));
    }
    // A failed post is only logged; the signal and the restore decision still follow, so the
    // user's clipboard comes back even when no keystroke went out.
    if (!m_keys->postKeyChord(chord))
        log(LogLevel::error, QStringLiteral("injectTextViaPaste() - could not post the paste keystroke"));
    emit pasteKeystrokeSent();
    decideRestore(pending);
}

void AccesibilityController::sendRemoteDesktopPaste(const std::shared_ptr<PendingRestore> &pending, std::size_t step)
{
    // Control down, V down, V up, Control up, each a short pause after the one before, so the
    // client forwards them as separate key events.
    struct KeyStep {
        KeyChordPoster::Keysym keysym;
        bool pressed;
    };
    // step indexes kSteps; each call posts one event and schedules the next one remoteDesktopGap
    // later, and after the last step the paste is reported and the restore decided.
    static constexpr KeyStep kSteps[] = {{kControlL, true}, {kLetterV, true}, {kLetterV, false}, {kControlL, false}};
    if (!m_keys->postKeyEvent(kSteps[step].keysym, kSteps[step].pressed))
        log(LogLevel::error, QStringLiteral("injectTextViaPaste() - could not post a key of the paste keystroke"));
    if (step + 1 < std::size(kSteps)) {
        QTimer::singleShot(m_timing.remoteDesktopGap, this,
                           [this, pending, step] { sendRemoteDesktopPaste(pending, step + 1); });
        return;
    }
    log(LogLevel::info,
        QStringLiteral("injectTextViaPaste() - Sent Ctrl+V for Windows remote desktop (raw key sequence)"));
    emit pasteKeystrokeSent();
    decideRestore(pending);
}

void AccesibilityController::decideRestore(const std::shared_ptr<PendingRestore> &pending)
{
    // A newer paste took this one's original over and restores it itself.
    if (m_pending != pending)
        return;
    // With copyTranscript on, a non-empty transcript stays on the clipboard, though a planned
    // PRIMARY restore still runs.
    if (copyTranscript() && !pending->text.isEmpty()) {
        log(LogLevel::info, QStringLiteral("injectTextViaPaste() - copyTranscript enabled and text is not empty, will "
                                           "not restore original clipboard content"));
        pending->giveClipboardBack = false;
    } else if (!pending->original) {
        // The clipboard was empty: the text stays on it.
        pending->giveClipboardBack = false;
    }
    // The user's PRIMARY selection comes back in any case (none selected: ours is given up).
    if (!pending->giveClipboardBack && !pending->giveSelectionBack) {
        // With nothing to give back, m_pending is cleared now so the next paste saves the
        // clipboard afresh.
        m_pending.reset();
        return;
    }
    restoreOriginalContent(pending);
}

void AccesibilityController::restoreOriginalContent(const std::shared_ptr<PendingRestore> &pending)
{
    log(LogLevel::info, QStringLiteral("restoreOriginalContent() - restoring originalContent: <privatized>"));
    QTimer::singleShot(m_timing.restoreDelay, this, [this, pending] {
        // A paste started during restoreDelay replaced m_pending and restores the original it
        // inherited, so this one gives up.
        if (m_pending != pending)
            return;
        // Cleared before restoring, so a paste started after this point saves the restored content
        // as the user's own.
        m_pending.reset();
        bool restored = true;
        // What the user copied or selected meanwhile stays.
        if (pending->giveSelectionBack) {
            // Content is restored only while ours is still there. Example: if the user copied
            // something after the paste, the clipboard is left alone and restoreFinished reports
            // false.
            if (m_clipboard->getSelectionString() == pending->selectionText) {
                m_clipboard->restoreSelection(pending->originalSelection, kRestoreCaller);
            } else {
                log(LogLevel::info, QStringLiteral("restoreOriginalContent() - the PRIMARY selection changed "
                                                   "meanwhile, left as it is"));
                restored = false;
            }
        }
        if (pending->giveClipboardBack) {
            if (m_clipboard->getString() == pending->text) {
                m_clipboard->restoreClipboard(pending->original, kRestoreCaller);
            } else {
                log(LogLevel::info, QStringLiteral("restoreOriginalContent() - the clipboard changed meanwhile, left "
                                                   "as it is"));
                restored = false;
            }
        }
        emit restoreFinished(restored);
    });
}
