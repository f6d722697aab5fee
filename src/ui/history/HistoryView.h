#pragma once

#include "ui/history/HistoryEnvironment.h"
#include "ui/history/LogEntryView.h"
#include "ui/main/ClipboardPopoverView.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class AudioUploadManager;
class HistoryListModel;
class HistorySettingsPaneView;
class LogEntryActions;
class QLabel;
class QListView;
class QProgressBar;
class QStackedWidget;

// The History tab: every history entry newest first, the number of entries and the "Configure"
// button below, and a spinner over the list while a row transcribes its recording again. The list
// follows the store by itself; scrollToTop() brings the newest entry into view.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryView(HistoryEnvironment env = {}, QWidget *parent = nullptr);
    ~HistoryView() override;

    HistoryListModel *model() const { return m_model; }
    LogEntryActions *actions() const { return m_actions; }
    LogEntryView *delegate() const { return m_delegate; }
    QListView *listView() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *countLabel() const { return m_count; }
    QProgressBar *spinner() const { return m_spinner; }
    HistorySettingsPaneView *settingsPane() const { return m_settings; }
    // The copy confirmation while it is open.
    ClipboardPopoverView *popover() const { return m_popover; }

    // Selecting the History tab and "ODLScrollHistoryToTop" land here.
    void scrollToTop();
    // Runs what a click on the part of the row does.
    void activate(const QModelIndex &index, LogEntryView::Part part);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateState();
    void showPopover(const QString &text);
    void placeSpinner();

    std::unique_ptr<AudioUploadManager> m_ownUploadManager;
    HistoryEnvironment m_env;
    HistoryListModel *m_model;
    LogEntryActions *m_actions;
    LogEntryView *m_delegate;
    QStackedWidget *m_stack;
    QListView *m_list;
    QLabel *m_empty;
    QLabel *m_count;
    QProgressBar *m_spinner;
    HistorySettingsPaneView *m_settings;
    QPointer<ClipboardPopoverView> m_popover;
    QPersistentModelIndex m_popoverRow;
    QPersistentModelIndex m_clickedRow;
};
