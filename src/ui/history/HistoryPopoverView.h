#pragma once

#include "ui/history/HistoryRetentionPopoverView.h"

#include <QPointer>
#include <QWidget>

class HistoryListModel;
class MaintenanceManager;
class QPushButton;
class UserDefaults;

// The content of the "Configure" popup: the days to keep the history (opens the days popup) and
// "Wipe all", which deletes every entry with its recording at once, without asking.
class HistoryPopoverView : public QWidget {
    Q_OBJECT

public:
    HistoryPopoverView(HistoryListModel &model, MaintenanceManager &maintenance, UserDefaults &defaults,
                       QWidget *parent = nullptr);

    QPushButton *daysButton() const { return m_days; }
    QPushButton *wipeAllButton() const { return m_wipeAll; }
    // The days popup while it is open.
    HistoryRetentionPopoverView *retentionPopover() const { return m_retention; }

    void openRetentionPopover();
    void wipeAll();

private:
    void updateTexts();

    HistoryListModel &m_model;
    MaintenanceManager &m_maintenance;
    UserDefaults &m_defaults;
    QPushButton *m_days;
    QPushButton *m_wipeAll;
    QPointer<HistoryRetentionPopoverView> m_retention;
};
