/*
 * Serves log entries to Qt views as a flat list model, newest first, with undated entries after
 * the dated ones. `fetchMore` and `nextRows` load them a page at a time. Change signals from the
 * context restart a zero-interval single-shot timer, so `refresh` runs once per event-loop turn
 * however many signals arrive. `refresh` recounts, refetches the loaded range, and `applyRows`
 * turns the difference into row removals and insertions, or a reset when the order changed.
 * `timeLine` formats each row's time line, measuring and saving a missing duration once, and keeps
 * the text per entry address.
 */
#include "ui/history/HistoryListModel.h"

#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/HistoryManager.h"
#include "core/store/LogEntry.h"
#include "core/store/ManagedObjectContext.h"
#include "ui/history/HistoryTexts.h"

#include <QPointer>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString kTimestamp = QStringLiteral("timestamp");

FetchRequest newestFirst()
{
    FetchRequest request = LogEntry::fetchRequest();
    // Descending, so the newest timestamp comes first in every fetch built from this.
    request.sortDescriptors = {SortDescriptor{kTimestamp, false}};
    // The list shows what is stored; every save is followed by a refetch.
    request.includesPendingChanges = false;
    return request;
}

void logError(const QString &what, const StoreError &error)
{
    LogManager::shared().log(LogLevel::error,
                             QStringLiteral("HistoryView - ") + what + QStringLiteral(": ") + error.description());
}

} // namespace

HistoryListModel::HistoryListModel(ManagedObjectContext &context, QObject *parent)
    : QAbstractListModel(parent), m_context(context)
{
    // Several signals of one change come as one refetch.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &HistoryListModel::refresh);
    // Restarting an already running zero-interval timer does not queue a second timeout, so a
    // burst of signals costs one refresh.
    connect(&m_context, &ManagedObjectContext::objectsDidChange, &m_refreshTimer, qOverload<>(&QTimer::start));
    connect(&m_context, &ManagedObjectContext::storeDidChange, &m_refreshTimer, qOverload<>(&QTimer::start));
    updateTotalCount();
    m_rows = nextRows({}, kPageSize);
    // A first page shorter than the page size means the store holds no more. For example, 40
    // entries give 40 < 100, so the model is exhausted at once.
    m_exhausted = m_rows.size() < size_t(kPageSize);
}

HistoryListModel::~HistoryListModel() = default;

std::shared_ptr<LogEntry> HistoryListModel::entry(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)];
}

int HistoryListModel::rowOf(const LogEntry &entry) const
{
    // Matches by address, so only the very object held in the list is found, not an equal entry.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const auto &e) { return e.get() == &entry; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    const auto item = entry(index.row());
    if (!item || index.parent().isValid())
        return {};
    switch (role) {
    case EntryRole:
        // A raw pointer. It stays valid only while `m_rows` holds the shared pointer.
        return QVariant::fromValue(static_cast<void *>(item.get()));
    case TimeLineRole:
        return timeLine(*item);
    case Qt::DisplayRole:
    case ShownMessageRole:
        return HistoryTexts::shownMessage(item->message().value_or(QString()));
    case MessageRole:
        return item->message().value_or(QString());
    case LevelRole:
        return int(item->level());
    case HasFileRole:
        return item->fileURL().has_value();
    default:
        return {};
    }
}

QString HistoryListModel::timeLine(LogEntry &entry) const
{
    // The stored milliseconds: making a date of them looks up the time zone, which the remembered
    // text below spares while the row stays in sight.
    const QVariant &stored = entry.value(LogEntry::kTimestamp);
    // An entry without a timestamp shows only "/" and never gets a duration measured.
    if (stored.isNull())
        return QStringLiteral("/");
    std::optional<QString> duration = entry.fileDurationString();
    if (!duration) {
        // getAndStoreFormattedDuration(for:): measured once, then read from the entry.
        duration = HistoryManager::durationString(entry.fileURL());
        entry.setFileDurationString(duration);
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("getAndStoreFormattedDuration() - called for logEntry: ") +
                                     entry.description() + QStringLiteral(" with duration: ") + *duration);
        // The save runs on a later event-loop turn, not inside `data()`. The QPointer drops it if
        // the entry's context is gone by then, and using `m_context` as the receiver drops it if
        // that context is destroyed first.
        QPointer<ManagedObjectContext> context(entry.managedObjectContext());
        QTimer::singleShot(0, &m_context, [context] {
            if (context)
                AppHelpers::cdSaveContext(context, QStringLiteral("getAndStoreFormattedDuration(for:)"));
        });
    }
    // The text follows from the timestamp and the duration alone; a remembered one is checked against both.
    const qint64 ms = stored.toLongLong();
    // The memo is keyed by address and used only when both the stored milliseconds and the
    // duration still match, so an edited timestamp or duration formats afresh.
    if (const auto found = m_timeLines.constFind(&entry);
        found != m_timeLines.constEnd() && found->timestampMs == ms && found->duration == *duration)
        return found->text;
    // The whole memo is dropped once it holds 256 texts, which bounds its size without tracking
    // use.
    if (m_timeLines.size() >= kMaxTimeLineMemos)
        m_timeLines.clear();
    QString text = HistoryTexts::timeLine(entry.timestamp(), *duration);
    m_timeLines.insert(&entry, TimeLineMemo{ms, *duration, text});
    return text;
}

bool HistoryListModel::canFetchMore(const QModelIndex &parent) const
{
    // The total count guards against asking the store again when every entry is already loaded,
    // even if the last page happened to be exactly full.
    return !parent.isValid() && !m_exhausted && qint64(m_rows.size()) < m_totalCount;
}

void HistoryListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    Rows more = nextRows(m_rows, kPageSize);
    // Set before the empty check, so an empty page also ends paging.
    m_exhausted = more.size() < size_t(kPageSize);
    if (more.empty())
        return;
    const int first = int(m_rows.size());
    // For example, with 100 rows loaded and 100 more fetched, rows 100 to 199 are announced.
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

HistoryListModel::Rows HistoryListModel::nextRows(const Rows &loaded, int count) const
{
    // Pages follow the last loaded entry (keyset paging on the indexed timestamp): entries with its
    // timestamp that are already loaded are skipped, as the store orders equal timestamps by row.
    Rows result;
    std::optional<QDateTime> after;
    bool inUndated = false;
    int skip = 0;
    // Counts the loaded entries that share the last timestamp. The `<=` predicate returns them
    // again, and the first `skip` results are dropped. When the last loaded entry is undated,
    // `after` is empty and the loop counts the trailing undated entries instead.
    if (!loaded.empty()) {
        after = loaded.back()->timestamp();
        inUndated = !after;
        for (auto it = loaded.rbegin(); it != loaded.rend() && (*it)->timestamp() == after; ++it)
            ++skip;
    }
    auto read = [&](FetchRequest request, int wanted) {
        request.fetchLimit = wanted + skip;
        auto fetched = m_context.fetch<LogEntry>(request);
        if (const auto *error = std::get_if<StoreError>(&fetched)) {
            logError(QStringLiteral("fetch failed"), *error);
            return false;
        }
        auto &rows = std::get<std::vector<std::shared_ptr<LogEntry>>>(fetched);
        // For example, with count 100 and skip 3, a dated read asks for 103. If it gets only 50,
        // 47 are kept, the read is not full, and the undated read is asked for 53.
        const bool full = rows.size() == size_t(wanted + skip);
        // The `min` keeps the start inside the results when the store returns fewer rows than
        // `skip`.
        for (size_t i = size_t(std::min<qsizetype>(skip, qsizetype(rows.size()))); i < rows.size(); ++i)
            result.push_back(std::move(rows[i]));
        return full;
    };
    if (!inUndated) {
        FetchRequest dated = newestFirst();
        dated.predicates = {FetchPredicate::isNotNull(kTimestamp)};
        if (after)
            dated.predicates.push_back({kTimestamp, FetchPredicate::Operator::lessOrEqual, *after});
        if (read(dated, count))
            return result;
        // None of the undated entries is loaded yet in this case, so nothing is skipped there.
        skip = 0;
    }
    FetchRequest undated = newestFirst();
    undated.predicates = {FetchPredicate::isNull(kTimestamp)};
    read(undated, count - int(result.size()));
    return result;
}

HistoryListModel::Rows HistoryListModel::fetch(int limit) const
{
    FetchRequest request = newestFirst();
    request.fetchLimit = limit;
    auto fetched = m_context.fetch<LogEntry>(request);
    if (const auto *error = std::get_if<StoreError>(&fetched)) {
        logError(QStringLiteral("fetch failed"), *error);
        // Returning the current rows makes `applyRows` see no difference, so the list stays as it
        // is after a failed read.
        return m_rows; // keep what is shown
    }
    return std::get<std::vector<std::shared_ptr<LogEntry>>>(std::move(fetched));
}

void HistoryListModel::refresh()
{
    // Stops a timer armed by signals that arrived before this direct call, so the same change does
    // not cause a second refetch.
    m_refreshTimer.stop();
    const qint64 previousTotal = m_totalCount;
    updateTotalCount();
    // The loaded range again; when everything was loaded, everything again (new rows included).
    const bool allLoaded = m_exhausted || qint64(m_rows.size()) >= previousTotal;
    const int limit = allLoaded ? 0 : std::max<int>(int(m_rows.size()), kPageSize);
    Rows rows = fetch(limit);
    // A limit of 0 fetched everything, so nothing is left to page in.
    m_exhausted = limit == 0 || rows.size() < size_t(limit);
    applyRows(std::move(rows));
}

void HistoryListModel::applyRows(Rows rows)
{
    std::unordered_set<const LogEntry *> wanted;
    for (const auto &row : rows)
        wanted.insert(row.get());
    // Removals, from the bottom so the row numbers above stay valid.
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        if (wanted.count(m_rows[size_t(end)].get())) {
            --end;
            continue;
        }
        int begin = end;
        while (begin > 0 && !wanted.count(m_rows[size_t(begin - 1)].get()))
            --begin;
        beginRemoveRows({}, begin, end);
        m_rows.erase(m_rows.begin() + begin, m_rows.begin() + end + 1);
        endRemoveRows();
        end = begin - 1;
    }
    // Insertions where the new order has rows the list lacks.
    std::unordered_set<const LogEntry *> present;
    for (const auto &row : m_rows)
        present.insert(row.get());
    size_t i = 0;
    while (i < rows.size()) {
        // By this point every remaining shown row is wanted. A new row appears at its index, and a
        // run of consecutive new rows is inserted at once.
        if (i < m_rows.size() && m_rows[i] == rows[i]) {
            ++i;
            continue;
        }
        // A row that is already shown but out of place cannot be fixed by insertions alone.
        if (present.count(rows[i].get())) {
            // The order itself changed (a timestamp was edited): start over.
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        size_t end = i;
        while (end < rows.size() && !present.count(rows[end].get()))
            ++end;
        beginInsertRows({}, int(i), int(end) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(i), rows.begin() + qsizetype(i), rows.begin() + qsizetype(end));
        endInsertRows();
        i = end;
    }
    // Kept rows may have changed their contents (message, file, timestamp), so every row is
    // reported as changed.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void HistoryListModel::updateTotalCount()
{
    FetchRequest all = LogEntry::fetchRequest();
    // Counts with the same rule as the list fetches, so the total matches what paging can reach.
    all.includesPendingChanges = false;
    auto counted = m_context.count(all);
    if (const auto *error = std::get_if<StoreError>(&counted)) {
        logError(QStringLiteral("count failed"), *error);
        // On failure the old count is kept and no signal is sent.
        return;
    }
    const qint64 total = std::get<qint64>(counted);
    if (total == m_totalCount)
        return;
    m_totalCount = total;
    emit totalCountChanged(total);
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(TimeLineRole, "timeLine");
    names.insert(MessageRole, "message");
    names.insert(LevelRole, "level");
    names.insert(HasFileRole, "hasFile");
    return names;
}
