#pragma once

#include "app/dictation/ports/SelectionClipboard.h"

#include <memory>

class ClipboardHelper;

// The copy-text action's clipboard and selection, through the text delivery's ClipboardHelper.
class ClipboardHelperSelectionClipboard : public SelectionClipboard {
public:
    explicit ClipboardHelperSelectionClipboard(std::shared_ptr<ClipboardHelper> helper);
    // On the desktop's own clipboard and selection, with the copy keystroke posted to the window in front.
    ClipboardHelperSelectionClipboard();

    Snapshot saveClipboard() override;
    void restoreClipboard(const Snapshot &snapshot) override;
    std::optional<QString> selectedTextFromFrontmostApp() override;
    void copyWithKeystroke(std::function<void(CopyResult)> done) override;

private:
    std::shared_ptr<ClipboardHelper> m_helper;
};
