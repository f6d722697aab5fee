#pragma once

#include <QWidget>

class ManagedObjectContext;
class QLineEdit;
class QTableView;
class QToolButton;
class SubstitutionsModel;
class UserDefaults;

// The Substitutions tab: the user's text substitutions as an editable table under a sort header,
// and a "Test it out" field that runs the substitution engine on what the user types.
class SubstitutionsView : public QWidget {
    Q_OBJECT

public:
    explicit SubstitutionsView(ManagedObjectContext &context, QWidget *parent = nullptr);
    SubstitutionsView(ManagedObjectContext &context, UserDefaults &defaults, QWidget *parent = nullptr);
    ~SubstitutionsView() override;

    SubstitutionsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QToolButton *sortInputButton() const { return m_sortInput; }
    QToolButton *sortOutputButton() const { return m_sortOutput; }
    QWidget *sortHeader() const { return m_header; }
    QLineEdit *testInput() const { return m_testInput; }
    QLineEdit *testOutput() const { return m_testOutput; }

    // The header's opacity: 0.5 while rows were edited since the last sort.
    qreal headerOpacity() const;

    // The steps of coming on screen (run on the first show).
    void appear();
    void updateTestOutput();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateHeader();
    void updateTableHeight();

    SubstitutionsModel *m_model;
    QWidget *m_header;
    QToolButton *m_sortInput;
    QToolButton *m_sortOutput;
    QTableView *m_table;
    QLineEdit *m_testInput;
    QLineEdit *m_testOutput;
    bool m_appeared = false;
};
