#pragma once

#include <QWidget>

class MaintenanceManager;
class QLabel;
class QLineEdit;
class UserDefaults;

// The small popup in which the number of days to keep the history is typed: a number field and
// "day" / "days" / "forever" beside it. A number is stored when the field commits it (Return or
// leaving the field); text that is not a whole number leaves the setting as it was.
class HistoryRetentionPopoverView : public QWidget {
    Q_OBJECT

public:
    HistoryRetentionPopoverView(MaintenanceManager &maintenance, UserDefaults &defaults, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *unitLabel() const { return m_unit; }
    // Shows the setting again (the field loses what was typed and not committed).
    void reload();

private:
    void commit();

    MaintenanceManager &m_maintenance;
    QLineEdit *m_field;
    QLabel *m_unit;
};
