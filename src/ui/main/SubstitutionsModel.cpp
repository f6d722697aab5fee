/*
 * Presents the stored substitutions as a three-column table (input, output, trash) over an
 * in-memory display list, m_sorted. That list is replaced wholesale only by resets and is
 * otherwise patched row by row. An edit flows from setData through saveAndRefresh to a store save
 * and checkBlankStatus, which keeps a blank-new row last. The sort column and order live in user
 * defaults, and sortDisabled changes what the next header tap does. Store notifications prune rows
 * deleted elsewhere and use a remembered row count to detect growth.
 */
#include "ui/main/SubstitutionsModel.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/Substitution.h"
#include "ui/main/SubstitutionsSort.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// User-defaults keys for the sort column and the sort order.
const QString kSubSortInput = QStringLiteral("subSortInput");
const QString kSubSortOrder = QStringLiteral("subSortOrder");

// A missing text counts as empty, so a row is empty when each side is missing or empty.
bool isEmpty(const Substitution &row)
{
    return row.input().value_or(QString()).isEmpty() && row.output().value_or(QString()).isEmpty();
}

QString optionalText(const std::optional<QString> &text)
{
    // Renders a value as Optional("text") or nil for the log lines below.
    return text ? QStringLiteral("Optional(\"") + *text + QStringLiteral("\")") : QStringLiteral("nil");
}

void printContents(const Substitution &row)
{
    const auto timestamp = row.timestamp();
    // Logs the timestamp in UTC with a fixed +0000 suffix.
    const QString date = timestamp ? QStringLiteral("Optional(") +
                                         timestamp->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                                         QStringLiteral(" +0000)")
                                   : QStringLiteral("nil");
    const QStringList lines{
        QStringLiteral("-"),
        QStringLiteral("Substitution.printContents()"),
        QStringLiteral("input     : ") + optionalText(row.input()),
        QStringLiteral("output    : ") + optionalText(row.output()),
        QStringLiteral("timestamp : ") + date,
        QStringLiteral("isBlankNew: ") + (row.isBlankNew() ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("isEmpty   : ") + (isEmpty(row) ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("-"),
    };
    for (const QString &line : lines)
        LogManager::shared().log(LogLevel::info, line);
}

} // namespace

SubstitutionsModel::SubstitutionsModel(ManagedObjectContext &context, UserDefaults &defaults, QObject *parent)
    : QAbstractTableModel(parent), m_context(context), m_defaults(defaults)
{
    // Store changes reach storeDidChange, which prunes deleted rows and tracks the row count.
    connect(&m_context, &ManagedObjectContext::objectsDidChange, this, &SubstitutionsModel::storeDidChange);
}

std::shared_ptr<Substitution> SubstitutionsModel::substitution(int row) const
{
    // Out-of-range rows give nullptr, which data, setData and deleteSubstitution treat as nothing
    // to do.
    if (row < 0 || size_t(row) >= m_sorted.size())
        return nullptr;
    return m_sorted[size_t(row)];
}

bool SubstitutionsModel::subSortInput() const
{
    const QVariant stored = m_defaults.value(kSubSortInput);
    // With nothing stored, sorting is by input.
    return stored.isValid() ? stored.toBool() : true;
}

SortOrder SubstitutionsModel::subSortOrder() const
{
    return SubstitutionsSort::sortOrderFromStored(m_defaults.stringValue(kSubSortOrder));
}

void SubstitutionsModel::setSubSortInput(bool byInput)
{
    m_defaults.setValue(kSubSortInput, byInput);
}

void SubstitutionsModel::setSubSortOrder(SortOrder order)
{
    m_defaults.setValue(kSubSortOrder, rawValue(order));
}

void SubstitutionsModel::setSortDisabled(bool disabled)
{
    // Emits only on an actual change.
    if (m_sortDisabled == disabled)
        return;
    m_sortDisabled = disabled;
    emit sortDisabledChanged(disabled);
}

SubstitutionsModel::Rows SubstitutionsModel::storedRows() const
{
    auto rows = m_context.fetch<Substitution>();
    // A failed fetch is logged and read as no rows.
    if (const auto *error = std::get_if<StoreError>(&rows)) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("SubstitutionsView - fetch failed: ") + error->description());
        return {};
    }
    return std::get<Rows>(std::move(rows));
}

qint64 SubstitutionsModel::storedCount() const
{
    const auto count = m_context.count(Substitution::fetchRequest());
    if (const auto *value = std::get_if<qint64>(&count))
        return *value;
    // A failed count reads as 0.
    return 0;
}

SubstitutionsModel::Rows SubstitutionsModel::sort()
{
    // Reads the store afresh rather than m_sorted, so rows added elsewhere are included.
    Rows rows = storedRows();
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("sort() - sorting %1 substitution(s)").arg(qulonglong(rows.size())));
    for (const auto &row : rows)
        printContents(*row);
    // Deferred to the next event-loop turn, so the flag clears only after the current event is
    // handled.
    QTimer::singleShot(0, this, [this] { setSortDisabled(false); });
    // Only returns the new order; callers install it with setSortedSubstitutions.
    return SubstitutionsSort::sorted(std::move(rows), subSortInput(), subSortOrder());
}

void SubstitutionsModel::setSortedSubstitutions(Rows rows)
{
    beginResetModel();
    m_sorted = std::move(rows);
    endResetModel();
}

void SubstitutionsModel::tapHeader(bool inputColumn)
{
    // Switching columns forgets the old order, so the new column advances from none.
    if (subSortInput() != inputColumn) {
        setSubSortInput(inputColumn);
        setSubSortOrder(SortOrder::none);
    }
    const SortOrder order = subSortOrder();
    // The order advances unless the list was edited since the last sort and an order is active;
    // then the tap keeps the order and only re-sorts. Example: sortDisabled true with ascending
    // stays ascending and re-sorts. sortDisabled false with ascending moves to
    // nextSortOrder(ascending).
    if (!(m_sortDisabled && order != SortOrder::none))
        setSubSortOrder(SubstitutionsSort::nextSortOrder(order));
    // A stored order we do not know is written back as the one it reads as.
    else if (m_defaults.stringValue(kSubSortOrder) != rawValue(order))
        setSubSortOrder(order);
    emit sortSettingsChanged();
    setSortDisabled(false);
    setSortedSubstitutions(sort());
}

void SubstitutionsModel::appear()
{
    // The defaults are saved before the blank check, so the fresh fetch below already sees them.
    addDefaultSubstitutionsIfNeeded(m_context);
    const Rows rows = storedRows();
    if (std::none_of(rows.cbegin(), rows.cend(), [](const auto &row) { return row->isBlankNew(); }))
        addBlankNew();
    setSortedSubstitutions(sort());
    // Sets the baseline for storeDidChange, so only later count changes count as growth or
    // shrinkage.
    m_lastSubstitutionsCount = storedCount();
}

void SubstitutionsModel::addDefaultSubstitutionsIfNeeded(ManagedObjectContext &context)
{
    auto rows = context.fetch<Substitution>();
    if (const auto *error = std::get_if<StoreError>(&rows)) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("SubstitutionsView - fetch failed: ") + error->description());
        return;
    }
    const Rows &stored = std::get<Rows>(rows);
    // Also true for an empty store: with no rows or only blank-new rows, the examples are added.
    if (std::none_of(stored.cbegin(), stored.cend(), [](const auto &row) { return !row->isBlankNew(); }))
        addDefaultSubstitutions(context);
}

void SubstitutionsModel::addDefaultSubstitutions(ManagedObjectContext &context)
{
    const QHash<QString, QString> &examples = AppConstants::defaultSubstitutions();
    // QHash iteration order is unspecified, so the examples go in in no fixed order. One save
    // follows all inserts.
    for (auto it = examples.cbegin(); it != examples.cend(); ++it) {
        auto row = context.insertNewObject<Substitution>();
        row->setInput(it.key());
        row->setOutput(it.value());
        row->setIsBlankNew(false);
        row->setTimestamp(QDateTime::currentDateTime());
    }
    AppHelpers::cdSaveContext(&context, QStringLiteral("addDefaultSubstitutions()"));
}

void SubstitutionsModel::addBlankNew()
{
    auto row = m_context.insertNewObject<Substitution>();
    // Empty texts rather than none, so the fields start editable and empty.
    row->setInput(QString());
    row->setOutput(QString());
    row->setIsBlankNew(true);
    row->setTimestamp(QDateTime::currentDateTime());
    // Appended at the end without re-sorting, so the blank row is last whatever the sort order.
    const int position = rowCount();
    beginInsertRows({}, position, position);
    m_sorted.push_back(row);
    endInsertRows();
    // The trash cells' flags depend on which row is last, so the whole column is refreshed.
    trashColumnChanged();
    AppHelpers::cdSaveContext(&m_context, QStringLiteral("addBlankNew(viewContext:parent:)"));
}

void SubstitutionsModel::deleteSubstitution(int row)
{
    const auto target = substitution(row);
    // The last row is the blank row and cannot be deleted; an out-of-range row does nothing.
    if (!target || row == rowCount() - 1)
        return;
    // The store is changed and saved before the row leaves the view.
    m_context.deleteObject(*target);
    AppHelpers::cdSaveContext(&m_context, QStringLiteral("body"));
    emit substitutionsEdited();
    removeFromSorted(target);
}

void SubstitutionsModel::removeFromSorted(const std::shared_ptr<Substitution> &row)
{
    // Found by pointer identity; a row not in the list is ignored.
    const auto it = std::find(m_sorted.begin(), m_sorted.end(), row);
    if (it == m_sorted.end())
        return;
    const int position = int(it - m_sorted.begin());
    beginRemoveRows({}, position, position);
    m_sorted.erase(it);
    endRemoveRows();
    trashColumnChanged();
}

void SubstitutionsModel::trashColumnChanged()
{
    if (!m_sorted.empty())
        emit dataChanged(index(0, trashColumn), index(rowCount() - 1, trashColumn));
}

void SubstitutionsModel::saveAndRefresh(const std::shared_ptr<Substitution> &row)
{
    // Marks the list as edited since its last sort, which changes what the next header tap does.
    setSortDisabled(true);
    emit substitutionsEdited();
    AppHelpers::cdSaveContext(&m_context, QStringLiteral("saveAndRefresh()"));
    checkBlankStatus(row);
}

void SubstitutionsModel::checkBlankStatus(const std::shared_ptr<Substitution> &row)
{
    // A blank row that gains text becomes ordinary, and a new blank row is appended after it.
    if (row->isBlankNew() && !isEmpty(*row)) {
        row->setIsBlankNew(false);
        addBlankNew();
    } else if (!row->isBlankNew() && isEmpty(*row)) {
        Rows ordinary;
        std::copy_if(m_sorted.cbegin(), m_sorted.cend(), std::back_inserter(ordinary),
                     [](const auto &candidate) { return !candidate->isBlankNew(); });
        if (!ordinary.empty() && ordinary.back() == row) {
            Rows stored = storedRows();
            // Searches the fetch from its end for a blank-new row. If none is found, only the flag
            // changes.
            const auto blank = std::find_if(stored.rbegin(), stored.rend(),
                                            [](const auto &candidate) { return candidate->isBlankNew(); });
            if (blank != stored.rend()) {
                const std::shared_ptr<Substitution> old = *blank;
                m_context.deleteObject(*old);
                removeFromSorted(old);
            }
            row->setIsBlankNew(true);
        }
    }
    AppHelpers::cdSaveContext(&m_context, QStringLiteral("checkBlankStatus()"));
}

void SubstitutionsModel::storeDidChange()
{
    // Rows deleted elsewhere leave the list.
    const auto gone = std::find_if(m_sorted.cbegin(), m_sorted.cend(),
                                   [](const auto &row) { return row->isDeleted() || !row->managedObjectContext(); });
    // Any deleted or detached row triggers a full reset to the remaining rows. Otherwise every
    // cell is repainted, since other changes can alter the texts.
    if (gone != m_sorted.cend()) {
        Rows kept;
        std::copy_if(m_sorted.cbegin(), m_sorted.cend(), std::back_inserter(kept),
                     [](const auto &row) { return !row->isDeleted() && row->managedObjectContext(); });
        setSortedSubstitutions(std::move(kept));
    } else if (!m_sorted.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    const qint64 count = storedCount();
    // The steps below run only when the stored count moved.
    if (count == m_lastSubstitutionsCount)
        return;
    // An empty list is refilled from the store by a fresh sort.
    if (m_sorted.empty())
        setSortedSubstitutions(sort());
    // Growth asks the view to scroll to the bottom; shrinkage only updates the baseline.
    if (m_lastSubstitutionsCount < count)
        emit scrollToBottomRequested();
    m_lastSubstitutionsCount = count;
}

int SubstitutionsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_sorted.size());
}

int SubstitutionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SubstitutionsModel::data(const QModelIndex &index, int role) const
{
    const auto row = substitution(index.row());
    if (!row)
        return {};
    switch (index.column()) {
    case inputColumn:
    case outputColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return (index.column() == inputColumn ? row->input() : row->output()).value_or(QString());
        return {};
    case trashColumn:
        if (role == Qt::DecorationRole)
            return QIcon::fromTheme(QStringLiteral("user-trash"),
                                    QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
        return {};
    default:
        return {};
    }
}

bool SubstitutionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto row = substitution(index.row());
    if (!row || role != Qt::EditRole || index.column() == trashColumn)
        return false;
    const QString text = value.toString();
    const bool isInput = index.column() == inputColumn;
    // An unchanged text returns false without saving or emitting anything.
    if ((isInput ? row->input() : row->output()).value_or(QString()) == text)
        return false;
    if (isInput)
        row->setInput(text);
    else
        row->setOutput(text);
    // The cell repaints before the save and the blank-row checks, which may insert or remove rows.
    emit dataChanged(index, index);
    saveAndRefresh(row);
    return true;
}

Qt::ItemFlags SubstitutionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == trashColumn)
        return index.row() == rowCount() - 1 ? Qt::NoItemFlags : Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
