#pragma once

#include <QMimeData>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The desktop's clipboard in every format it holds, and the PRIMARY selection (the text the user
// selected last, in whatever application).
class ClipboardAccess {
public:
    // A copy of every format; null when the clipboard was empty.
    using Snapshot = std::shared_ptr<const QMimeData>;

    virtual ~ClipboardAccess() = default;

    virtual Snapshot contents() = 0;
    // Puts every format of the snapshot back; a null snapshot empties the clipboard.
    virtual void setContents(const Snapshot &snapshot) = 0;
    // Replaces whatever the clipboard held with the plain text alone.
    virtual void setText(const QString &text) = 0;
    virtual void clear() = 0;
    // The clipboard's plain text; none when it holds no text.
    virtual std::optional<QString> text() = 0;
    // The PRIMARY selection's text; none when there is no selection or the desktop has none.
    virtual std::optional<QString> selectionText() = 0;
    // The PRIMARY selection in every format; null when nothing is selected or the desktop has none.
    virtual Snapshot selectionContents() = 0;
    // Offers the snapshot as the PRIMARY selection; a null snapshot gives the selection up.
    virtual void setSelectionContents(const Snapshot &snapshot) = 0;
    // Offers the plain text alone as the PRIMARY selection.
    virtual void setSelectionText(const QString &text) = 0;
    // Grows on every change of the clipboard, by us or by another application.
    virtual std::uint64_t changeCount() const = 0;

    static std::unique_ptr<ClipboardAccess> create();
};
