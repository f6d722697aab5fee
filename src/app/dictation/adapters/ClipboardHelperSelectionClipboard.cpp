/*
 * Implements the copy-text action's SelectionClipboard port by delegating to a shared
 * ClipboardHelper. The default constructor builds that helper from the desktop's clipboard access,
 * the app's key-chord poster and a front-application view. That view combines the selection owner
 * with a frontmost-app classifier. The other constructor takes a helper that is already built.
 */
#include "app/dictation/adapters/ClipboardHelperSelectionClipboard.h"

#include "core/system/SystemServices.h"
#include "platform/ClipboardAccess.h"
#include "platform/SelectionOwner.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

ClipboardHelperSelectionClipboard::ClipboardHelperSelectionClipboard(std::shared_ptr<ClipboardHelper> helper)
    : m_helper(std::move(helper))
{
}

ClipboardHelperSelectionClipboard::ClipboardHelperSelectionClipboard()
    : ClipboardHelperSelectionClipboard(std::make_shared<ClipboardHelper>(
          ClipboardAccess::create(), AppHelpers::keyChordPoster(),
          ClipboardHelper::FrontApplication{
              SelectionOwner::create(),
              std::make_shared<FrontmostAppClassifier>(AppHelpers::windowSystem(), AppHelpers::runningApplications())}))
{
}

SelectionClipboard::Snapshot ClipboardHelperSelectionClipboard::saveClipboard()
{
    return m_helper->saveClipboard();
}

void ClipboardHelperSelectionClipboard::restoreClipboard(const Snapshot &snapshot)
{
    // Each restore passes the keyDownAction label to the helper along with the snapshot.
    m_helper->restoreClipboard(snapshot, QStringLiteral("keyDownAction"));
}

std::optional<QString> ClipboardHelperSelectionClipboard::selectedTextFromFrontmostApp()
{
    return m_helper->getSelectedTextFromFrontmostApp();
}

void ClipboardHelperSelectionClipboard::copyWithKeystroke(std::function<void(CopyResult)> done)
{
    m_helper->getStringWithCommandC([done = std::move(done)](ClipboardHelper::CopyResult copied) {
        CopyResult result;
        // clipboardChanged is passed through even when no text is kept, so callers can tell that
        // the clipboard moved.
        result.clipboardChanged = copied.clipboardChanged;
        // An empty clipboard text counts as none, as before.
        if (copied.text && !copied.text->isEmpty())
            result.text = copied.text;
        done(result);
    });
}
