#pragma once

#include "app/dictation/ports/SelectionClipboard.h"

#include <chrono>
#include <memory>

class KeyChordPoster;

// The system clipboard (every format), the PRIMARY selection as the selected text, and Control+C
// posted to the window in front.
class QtSelectionClipboard : public SelectionClipboard {
public:
    explicit QtSelectionClipboard(std::shared_ptr<KeyChordPoster> keys,
                                  std::chrono::milliseconds copyWait = std::chrono::milliseconds(500));

    Snapshot saveClipboard() override;
    void restoreClipboard(const Snapshot &snapshot) override;
    std::optional<QString> selectedTextFromFrontmostApp() override;
    void copyWithKeystroke(std::function<void(CopyResult)> done) override;

    // A deep copy of every format; null when there is nothing.
    static std::unique_ptr<QMimeData> copyOf(const QMimeData *data);

private:
    std::shared_ptr<KeyChordPoster> m_keys;
    std::chrono::milliseconds m_copyWait;
};
