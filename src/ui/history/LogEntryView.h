#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <memory>
#include <unordered_map>

class QTextLayout;

class LogEntryActions;

// One history row, painted and hit-tested by the list's delegate (no widget per row): the time
// line on top; below it the three file buttons (play or stop, show in the file manager, transcribe
// again), the message in its level's colour and the remove button.
class LogEntryView : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Part { none, row, play, show, retry, trash };

    static constexpr int kButtonImageWidth = 17; // the file buttons' icons
    static constexpr int kButtonSize = 24;
    static constexpr int kSpacing = 4;
    static constexpr int kMargin = 6;

    struct Layout {
        QRect timeLine;
        QRect play;
        QRect show;
        QRect retry;
        QRect message;
        QRect trash;
    };

    explicit LogEntryView(const LogEntryActions &actions, QObject *parent = nullptr);
    ~LogEntryView() override;

    // Where each part of the row at `rowRect` lies.
    Layout layout(const QRect &rowRect, const QModelIndex &index) const;
    Part hitTest(const QRect &rowRect, const QModelIndex &index, const QPoint &position) const;
    // The help text of a part ("File not available" for a file button without a file).
    static QString helpText(Part part, bool hasFile);
    static QFont timeLineFont(const QFont &base);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Forgets the measured row heights and the laid-out messages (after a font change).
    void clearCache();

signals:
    // A release of the left button on a part of a row (`row` for the message or the free space).
    void partClicked(const QModelIndex &index, LogEntryView::Part part);

private:
    int messageHeight(const QString &text, int width) const;
    int rowWidth(const QStyleOptionViewItem &option) const;
    QPixmap iconPixmap(Part part, bool playing, QIcon::Mode mode, const QSize &size, qreal ratio) const;
    // The message laid out at `width`, shaped once and kept while the row is in sight.
    const QTextLayout &messageLayout(qint64 key, const QString &text, int width) const;

    struct LaidOutMessage {
        QString text;
        int width = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    // Rows in sight are few: a small cache, emptied when it is full.
    static constexpr int kMaxLaidOutMessages = 64;

    const LogEntryActions &m_actions;
    QFont m_font;
    struct MeasuredHeight {
        QString text;
        int height = 0;
    };
    mutable QHash<qint64, MeasuredHeight> m_heights; // by row number in the store, for the width below
    mutable int m_heightsWidth = -1;
    mutable std::unordered_map<qint64, LaidOutMessage> m_messages; // by row number in the store
    mutable QHash<int, QPixmap> m_iconPixmaps;                     // by part, playing and mode
    mutable qreal m_iconRatio = 0;
};
