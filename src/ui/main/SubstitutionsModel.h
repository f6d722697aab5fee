#pragma once

#include "core/SortOrder.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class ManagedObjectContext;
class Substitution;
class UserDefaults;

// The substitutions editor's rows in display order (`sortedSubstitutions`), editable in place.
// Every edit is written to the store at once; the list is re-sorted only on a header tap or when
// the pane appears, so a row never moves under the user's cursor. One blank row is kept last to
// take new entries.
class SubstitutionsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { inputColumn, outputColumn, trashColumn };
    using Rows = std::vector<std::shared_ptr<Substitution>>;

    explicit SubstitutionsModel(ManagedObjectContext &context, UserDefaults &defaults, QObject *parent = nullptr);

    ManagedObjectContext &context() const { return m_context; }
    const Rows &sortedSubstitutions() const { return m_sorted; }
    std::shared_ptr<Substitution> substitution(int row) const;

    bool subSortInput() const;
    SortOrder subSortOrder() const;
    // Rows were edited since the list was last sorted.
    bool sortDisabled() const { return m_sortDisabled; }
    void setSortDisabled(bool disabled);

    // The display order of the stored rows; `sortDisabled` falls back to false one turn later.
    Rows sort();
    // A tap on the input (true) or output column: another column starts ascending, the same one
    // cycles ascend, descend, none; after edits the first tap re-sorts in the current order.
    void tapHeader(bool inputColumn);
    // When the pane comes on screen: the example rows when no ordinary row exists, a blank row
    // when none exists, then sorted.
    void appear();
    // The example rows when no ordinary row exists. Also run at launch, since the pane is built only
    // when its tab is first shown and dictations use the rows before that.
    static void addDefaultSubstitutionsIfNeeded(ManagedObjectContext &context);
    static void addDefaultSubstitutions(ManagedObjectContext &context);
    void addBlankNew();
    void deleteSubstitution(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void sortDisabledChanged(bool disabled);
    // subSortInput or subSortOrder changed.
    void sortSettingsChanged();
    // A row was edited or deleted: the test result must follow.
    void substitutionsEdited();
    // The number of stored rows grew: the new blank row should come into view.
    void scrollToBottomRequested();

private:
    void setSubSortInput(bool byInput);
    void setSubSortOrder(SortOrder order);
    void setSortedSubstitutions(Rows rows);
    void saveAndRefresh(const std::shared_ptr<Substitution> &row);
    void checkBlankStatus(const std::shared_ptr<Substitution> &row);
    void removeFromSorted(const std::shared_ptr<Substitution> &row);
    void trashColumnChanged();
    void storeDidChange();
    Rows storedRows() const;
    qint64 storedCount() const;

    ManagedObjectContext &m_context;
    UserDefaults &m_defaults;
    Rows m_sorted;
    bool m_sortDisabled = false;
    qint64 m_lastSubstitutionsCount = 0;
};
