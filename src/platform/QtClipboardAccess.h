#pragma once

#include "platform/ClipboardAccess.h"

#include <QObject>

// ClipboardAccess over QClipboard, which speaks the X selections (CLIPBOARD and PRIMARY) for us.
// GUI thread only.
class QtClipboardAccess final : public QObject, public ClipboardAccess {
    Q_OBJECT
public:
    explicit QtClipboardAccess(QObject *parent = nullptr);

    Snapshot contents() override;
    void setContents(const Snapshot &snapshot) override;
    void setText(const QString &text) override;
    void clear() override;
    std::optional<QString> text() override;
    std::optional<QString> selectionText() override;
    Snapshot selectionContents() override;
    void setSelectionContents(const Snapshot &snapshot) override;
    void setSelectionText(const QString &text) override;
    std::uint64_t changeCount() const override { return m_changes; }

    // A deep copy of every format; null when there is nothing.
    static std::unique_ptr<QMimeData> copyOf(const QMimeData *data);

private:
    std::uint64_t m_changes = 0;
};
