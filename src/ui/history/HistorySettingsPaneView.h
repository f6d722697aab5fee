#pragma once

#include <QWidget>

class HistoryListModel;
class HistoryPopoverView;
class MaintenanceManager;
class QPushButton;
class UserDefaults;

// The History tab's "Configure" button and its popup (HistoryPopoverView). Every close of the
// popup, however it closes, runs the retention clean-up once, so a shorter retention takes effect
// at once.
class HistorySettingsPaneView : public QWidget {
    Q_OBJECT

public:
    HistorySettingsPaneView(HistoryListModel &model, MaintenanceManager &maintenance, UserDefaults &defaults,
                            QWidget *parent = nullptr);

    QPushButton *configureButton() const { return m_configure; }
    HistoryPopoverView *popover() const { return m_popover; }
    bool presentHistoryPopover() const;
    void setPresentHistoryPopover(bool present);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MaintenanceManager &m_maintenance;
    QPushButton *m_configure;
    HistoryPopoverView *m_popover; // a popup window owned by this view
};
