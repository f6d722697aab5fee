#pragma once

#include "platform/ClipboardAccess.h"

// An in-memory clipboard and PRIMARY selection (text only); `changeCount` grows on every clipboard
// write, as a desktop's would.
class FakeClipboardAccess final : public ClipboardAccess {
public:
    Snapshot held;
    std::optional<QString> selection;
    std::uint64_t changes = 0;
    int writes = 0;                 // setContents / setText / clear calls
    int refusedWrites = 0;          // the next this many setText calls change nothing (another owner won)
    int selectionWrites = 0;        // setSelectionContents / setSelectionText calls
    int refusedSelectionWrites = 0; // likewise for setSelectionText

    // What another application does when the user copies.
    void userCopies(const QString &text)
    {
        auto data = std::make_shared<QMimeData>();
        data->setText(text);
        held = data;
        ++changes;
    }

    Snapshot contents() override { return held; }
    void setContents(const Snapshot &snapshot) override
    {
        held = snapshot;
        ++changes;
        ++writes;
    }
    void setText(const QString &text) override
    {
        ++writes;
        if (refusedWrites > 0) {
            --refusedWrites;
            return;
        }
        auto data = std::make_shared<QMimeData>();
        data->setText(text);
        held = data;
        ++changes;
    }
    void clear() override
    {
        held.reset();
        ++changes;
        ++writes;
    }
    std::optional<QString> text() override
    {
        if (!held || !held->hasText())
            return std::nullopt;
        return held->text();
    }
    std::optional<QString> selectionText() override { return selection; }
    Snapshot selectionContents() override
    {
        if (!selection)
            return nullptr;
        auto data = std::make_shared<QMimeData>();
        data->setText(*selection);
        return data;
    }
    void setSelectionContents(const Snapshot &snapshot) override
    {
        ++selectionWrites;
        selection = snapshot && snapshot->hasText() ? std::optional<QString>(snapshot->text()) : std::nullopt;
    }
    void setSelectionText(const QString &text) override
    {
        ++selectionWrites;
        if (refusedSelectionWrites > 0) {
            --refusedSelectionWrites;
            return;
        }
        selection = text;
    }
    std::uint64_t changeCount() const override { return changes; }
};
