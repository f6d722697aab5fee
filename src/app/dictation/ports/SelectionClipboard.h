#pragma once

#include <QMimeData>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The clipboard and the selection of the application in front, for the copy-text action.
class SelectionClipboard {
public:
    // Every format the clipboard held; null when it was empty.
    using Snapshot = std::shared_ptr<const QMimeData>;
    struct CopyResult {
        bool clipboardChanged = false;
        std::optional<QString> text;
    };

    virtual ~SelectionClipboard() = default;

    virtual Snapshot saveClipboard() = 0;
    virtual void restoreClipboard(const Snapshot &snapshot) = 0;
    // The selected text of the application in front; none when nothing is selected.
    virtual std::optional<QString> selectedTextFromFrontmostApp() = 0;
    // Sends the copy keystroke to the application in front; `done` runs on the GUI thread once the
    // clipboard changed or a short wait ran out.
    virtual void copyWithKeystroke(std::function<void(CopyResult)> done) = 0;
};
