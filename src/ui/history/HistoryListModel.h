#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>

#include <memory>
#include <vector>

class LogEntry;
class ManagedObjectContext;

// Every history entry, newest first (entries without a timestamp last), read from the store a page
// at a time as the list scrolls. It follows every writer of the store: a save or a batch delete in
// any context refetches the loaded range and applies the difference as row insertions and removals,
// so the list keeps its place.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;

    enum Role {
        // The LogEntry (a LogEntry * in a QVariant; valid while the row exists).
        EntryRole = Qt::UserRole + 1,
        TimeLineRole,     // "dd/MM/yyyy, HH:mm:ss, m:ss" or "/"
        MessageRole,      // the whole message (empty when missing)
        ShownMessageRole, // shortened to 4096 characters + "(…)"
        LevelRole,        // the stored level number
        HasFileRole,      // the entry links a recording
    };

    explicit HistoryListModel(ManagedObjectContext &context, QObject *parent = nullptr);
    ~HistoryListModel() override;

    ManagedObjectContext &context() const { return m_context; }
    // All entries in the store (the footer's count), not only the loaded ones.
    qint64 totalCount() const { return m_totalCount; }
    std::shared_ptr<LogEntry> entry(int row) const;
    int rowOf(const LogEntry &entry) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the store again now (otherwise it follows the store's change signals on its own).
    void refresh();

signals:
    void totalCountChanged(qint64 count);

private:
    using Rows = std::vector<std::shared_ptr<LogEntry>>;
    // Up to `count` entries after the loaded ones, in list order.
    Rows nextRows(const Rows &loaded, int count) const;
    Rows fetch(int limit) const;
    void applyRows(Rows rows);
    void updateTotalCount();
    QString timeLine(LogEntry &entry) const;

    ManagedObjectContext &m_context;
    Rows m_rows;
    qint64 m_totalCount = 0;
    bool m_exhausted = false;
    QTimer m_refreshTimer;

    // Formatted time lines of the rows in sight (a date in local time costs a time-zone look-up).
    struct TimeLineMemo {
        qint64 timestampMs = 0;
        QString duration;
        QString text;
    };
    static constexpr int kMaxTimeLineMemos = 256;
    mutable QHash<const LogEntry *, TimeLineMemo> m_timeLines;
};
