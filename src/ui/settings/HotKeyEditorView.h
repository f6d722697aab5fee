#pragma once

#include "ui/settings/ShortcutEditorEnvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class ShortcutRecordingState;
class UserShortcut;
class UserShortcutView;

// The editor of the user's shortcuts: "Shortcuts (n)" over one row per stored shortcut in the
// store's order (the trailing unbound row included), rows reordered by dragging their handle. On its
// first appearance in the process it makes sure the list ends with an unbound row, registers the
// handlers again and keeps right clicks from opening menus while a mouse button or single key is
// being recorded.
class HotKeyEditorView : public QWidget {
    Q_OBJECT

public:
    // `claimOneTimeSetup` answers true exactly once per process (the application's flag); empty = never.
    HotKeyEditorView(const ShortcutEditorEnvironment &environment, std::function<bool()> claimOneTimeSetup,
                     QWidget *parent = nullptr);
    ~HotKeyEditorView() override;

    // "Shortcuts (%lld)" with the number of rows shown.
    QString shortcutsTitle() const;
    QLabel *titleLabel() const { return m_title; }
    ShortcutRecordingState &recordingState() const { return *m_recordingState; }

    // The rows in list order.
    QList<UserShortcutView *> rowViews() const { return m_rowViews; }

    // Moves the rows at `source` positions to `destination` (counted before the move), numbers every
    // row 0, 1, 2, ... in its new place and saves.
    void move(const QList<int> &source, int destination);
    // The drop position for a pointer at `y` in the list's coordinates.
    int destinationForY(int y) const;

    // Runs the one-time set-up when this process has not run it yet.
    void setupEventMonitors();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadRows();

    ShortcutEditorEnvironment m_environment;
    std::function<bool()> m_claimOneTimeSetup;
    std::unique_ptr<ShortcutRecordingState> m_recordingState;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    QList<UserShortcutView *> m_rowViews;
    QPointer<UserShortcutView> m_dragged;
};
