/*
 * Paints and measures history rows as a list delegate, and turns clicks and tooltips over a row
 * into Part values. layout() builds one geometry from the row rect: the time line on top, then
 * play, show and retry buttons on the left, trash on the right and the message between. paint,
 * sizeHint, hitTest and helpEvent all use it, so what is drawn is what gets hit. Three caches cut
 * repeated work: row heights by primary key for one width, laid-out message text by primary key,
 * and icon pixmaps by part, play state and mode for one device pixel ratio. Clicks leave through
 * partClicked; the delegate never acts on an entry itself.
 */
#include "ui/history/LogEntryView.h"

#include "core/Localization.h"
#include "core/store/LogEntry.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistoryTexts.h"
#include "ui/history/LogEntryActions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace {

LogEntry *entryAt(const QModelIndex &index)
{
    // The model hands the entry as a raw pointer inside the variant. An index without one yields
    // null, which paint skips and sizeHint treats as key 0.
    return static_cast<LogEntry *>(index.data(HistoryListModel::EntryRole).value<void *>());
}

QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    // The style's standard icon is used when the current icon theme lacks the named one.
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

const QIcon &icon(LogEntryView::Part part, bool playing)
{
    // The icons are built once, on the first call, and reused for every row afterwards.
    static const QIcon play = themeIcon("media-playback-start", QStyle::SP_MediaPlay);
    static const QIcon stop = themeIcon("media-playback-stop", QStyle::SP_MediaStop);
    static const QIcon show = themeIcon("folder-open", QStyle::SP_DirOpenIcon);
    static const QIcon retry = themeIcon("view-refresh", QStyle::SP_BrowserReload);
    static const QIcon trash = themeIcon("user-trash", QStyle::SP_TrashIcon);
    switch (part) {
    case LogEntryView::Part::play:
        return playing ? stop : play;
    case LogEntryView::Part::show:
        return show;
    case LogEntryView::Part::retry:
        return retry;
    // The default branch covers trash and every other part, including row and none.
    default:
        return trash;
    }
}

QTextLayout *laidOut(QTextLayout &layout, int width)
{
    QTextOption option;
    // Lines wrap at word boundaries, but a word wider than the line is broken anywhere, so no line
    // exceeds the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of 0 or less is raised to 1, so an unsized row still gets lines.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        // The lines are stacked from y 0, so the last line's bottom is the text's height.
        y += line.height();
    }
    layout.endLayout();
    return &layout;
}

} // namespace

LogEntryView::LogEntryView(const LogEntryActions &actions, QObject *parent)
    : QStyledItemDelegate(parent), m_actions(actions), m_font(QApplication::font())
{
}

LogEntryView::~LogEntryView() = default;

void LogEntryView::clearCache()
{
    m_heights.clear();
    m_messages.clear();
    m_iconPixmaps.clear();
}

QPixmap LogEntryView::iconPixmap(Part part, bool playing, QIcon::Mode mode, const QSize &size, qreal ratio) const
{
    // Pixmaps depend on the device pixel ratio, so a paint at another ratio, for instance on
    // another screen, empties the cache.
    if (ratio != m_iconRatio) {
        m_iconPixmaps.clear();
        m_iconRatio = ratio;
    }
    // Every row draws the same few icons.
    const int key = int(part) | (playing ? 0x10 : 0) | (int(mode) << 5);
    if (const auto found = m_iconPixmaps.constFind(key); found != m_iconPixmaps.constEnd())
        return *found;
    const QPixmap pixmap = icon(part, playing).pixmap(size, ratio, mode);
    m_iconPixmaps.insert(key, pixmap);
    return pixmap;
}

const QTextLayout &LogEntryView::messageLayout(qint64 key, const QString &text, int width) const
{
    // A cached layout is reused only for the same width and text; otherwise it is laid out again.
    if (const auto found = m_messages.find(key);
        found != m_messages.end() && found->second.width == width && found->second.text == text)
        return *found->second.layout;
    // When the cache reaches kMaxLaidOutMessages it is emptied at once, which bounds its size.
    if (m_messages.size() >= size_t(kMaxLaidOutMessages))
        m_messages.clear();
    // operator[] reuses the slot for this key and the new unique_ptr frees the old layout. The
    // returned reference stays valid only until the cache is cleared or this key is laid out
    // again.
    LaidOutMessage &entry = m_messages[key];
    entry.text = text;
    entry.width = width;
    entry.layout = std::make_unique<QTextLayout>(text, m_font);
    // Keeps the shaped glyphs, so painting the row again does not shape it again.
    entry.layout->setCacheEnabled(true);
    laidOut(*entry.layout, width);
    return *entry.layout;
}

QFont LogEntryView::timeLineFont(const QFont &base)
{
    QFont font = base;
    // The time line is 85% of the base size, so 12pt becomes 10.2pt.
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

int LogEntryView::rowWidth(const QStyleOptionViewItem &option) const
{
    // The viewport width is used when the view is known, so sizeHint measures rows at the full
    // visible width.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

LogEntryView::Layout LogEntryView::layout(const QRect &rowRect, const QModelIndex &index) const
{
    Q_UNUSED(index);
    Layout l;
    const QRect inner = rowRect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int timeHeight = QFontMetrics(timeLineFont(m_font)).height();
    l.timeLine = QRect(inner.left(), inner.top(), inner.width(), timeHeight);
    // QRect::bottom() is inclusive, hence the +1 before the spacing.
    const int top = l.timeLine.bottom() + 1 + kSpacing;
    int x = inner.left();
    l.play = QRect(x, top, kButtonSize, kButtonSize);
    x += kButtonSize;
    l.show = QRect(x, top, kButtonSize, kButtonSize);
    x += kButtonSize;
    l.retry = QRect(x, top, kButtonSize, kButtonSize);
    x += kButtonSize + kSpacing;
    // inner.right() + 1 is the first pixel past the inner rect, so the trash button's right edge
    // meets the inner right edge.
    l.trash = QRect(inner.right() + 1 - kButtonSize, top, kButtonSize, kButtonSize);
    // The message gets at least 1 pixel of width and a button's height even in a zero-height rect,
    // which is what sizeHint passes in; only its top and width are used there.
    l.message =
        QRect(x, top, std::max(1, l.trash.left() - kSpacing - x), std::max(kButtonSize, inner.bottom() + 1 - top));
    return l;
}

LogEntryView::Part LogEntryView::hitTest(const QRect &rowRect, const QModelIndex &index, const QPoint &position) const
{
    // Tests run in order, and any point in the row outside the four buttons, including the time
    // line and the message, counts as Part::row.
    if (!rowRect.contains(position))
        return Part::none;
    const Layout l = layout(rowRect, index);
    if (l.play.contains(position))
        return Part::play;
    if (l.show.contains(position))
        return Part::show;
    if (l.retry.contains(position))
        return Part::retry;
    if (l.trash.contains(position))
        return Part::trash;
    return Part::row;
}

QString LogEntryView::helpText(Part part, bool hasFile)
{
    switch (part) {
    case Part::play:
        // Without a file, the three file buttons explain that nothing can be done, matching
        // activate, which ignores those clicks.
        return hasFile ? localized("Play recording") : localized("File not available");
    case Part::show:
        return hasFile ? localized("Show in Folder") : localized("File not available");
    case Part::retry:
        return hasFile ? localized("Transcribe again") : localized("File not available");
    case Part::trash:
        return localized("Remove this entry");
    default:
        return QString();
    }
}

int LogEntryView::messageHeight(const QString &text, int width) const
{
    QTextLayout layout(text, m_font);
    laidOut(layout, width);
    // An uncached layout is used only for measuring, and its bounding height is rounded up to
    // whole pixels.
    return int(std::ceil(layout.boundingRect().height()));
}

QSize LogEntryView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidth(option);
    // All stored heights are dropped when the width changes, since wrapping and therefore every
    // height change with it.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const LogEntry *entry = entryAt(index);
    // Key 0, an unsaved entry or none at all, is never cached and is measured on every call.
    const qint64 key = entry ? entry->objectID().primaryKey : 0;
    // Measured for the text it was measured with: a changed message is measured again.
    const QString shown = index.data(HistoryListModel::ShownMessageRole).toString();
    if (key != 0) {
        if (const auto found = m_heights.constFind(key); found != m_heights.constEnd() && found->text == shown)
            return QSize(width, found->height);
    }
    const Layout l = layout(QRect(0, 0, width, 0), index);
    const int message = messageHeight(shown, l.message.width());
    // The row height is the message top, plus the taller of a button and the message, plus the
    // bottom margin and one pixel.
    const int height = l.message.top() + std::max(kButtonSize, message) + kMargin + 1;
    if (key != 0)
        m_heights.insert(key, MeasuredHeight{shown, height});
    return QSize(width, height);
}

void LogEntryView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const LogEntry *entry = entryAt(index);
    if (!entry)
        return;
    painter->save();
    const Layout l = layout(option.rect, index);
    const QPalette &palette = option.palette;
    // The hover state fills the whole row before anything is drawn on it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));

    painter->setFont(timeLineFont(m_font));
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(l.timeLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(HistoryListModel::TimeLineRole).toString());

    const bool hasFile = index.data(HistoryListModel::HasFileRole).toBool();
    const QIcon::Mode fileMode = hasFile ? QIcon::Normal : QIcon::Disabled;
    const QSize iconSize(kButtonImageWidth, kButtonImageWidth);
    auto drawIcon = [&](const QRect &box, Part part, QIcon::Mode mode, bool mirrored) {
        const QPixmap pixmap =
            iconPixmap(part, m_actions.isPlaying(*entry), mode, iconSize, painter->device()->devicePixelRatioF());
        // Each icon is centred in its button box at kButtonImageWidth square.
        const QRect target(box.center() - QPoint(iconSize.width() / 2, iconSize.height() / 2), iconSize);
        if (mirrored) {
            painter->save();
            // Together with the scale below this mirrors horizontally: x becomes 2·cx + 1 − x,
            // where cx is the icon's centre.
            painter->translate(target.center().x() * 2 + 1, 0);
            painter->scale(-1, 1);
            painter->drawPixmap(target, pixmap);
            painter->restore();
        } else {
            painter->drawPixmap(target, pixmap);
        }
    };
    drawIcon(l.play, Part::play, fileMode, false);
    drawIcon(l.show, Part::show, fileMode, false);
    drawIcon(l.retry, Part::retry, fileMode, true);
    // The trash icon is never disabled, since removing an entry needs no file.
    drawIcon(l.trash, Part::trash, QIcon::Normal, false);

    painter->setFont(m_font);
    painter->setPen(HistoryTexts::levelColor(index.data(HistoryListModel::LevelRole).toInt(), palette));
    const QString shown = index.data(HistoryListModel::ShownMessageRole).toString();
    const qint64 key = entry->objectID().primaryKey;
    // Unsaved entries have no key to cache under, so they are laid out into this local, which
    // lives until paint returns. For saved entries it stays empty.
    QTextLayout unsaved(key != 0 ? QString() : shown, m_font);
    const QTextLayout &text =
        key != 0 ? messageLayout(key, shown, l.message.width()) : *laidOut(unsaved, l.message.width());
    // Only the lines in sight are drawn; a long message is tall.
    const QRect clip = painter->clipBoundingRect().toAlignedRect();
    for (int i = 0; i < text.lineCount(); ++i) {
        const QTextLine line = text.lineAt(i);
        const QPointF at(l.message.left(), l.message.top() + line.y());
        // Lines lying wholly above or below the clip are skipped.
        if (!clip.isEmpty() && (at.y() > clip.bottom() || at.y() + line.height() < clip.top()))
            continue;
        // Line positions are relative to the layout, so every line is drawn from the message
        // origin.
        line.draw(painter, QPointF(l.message.left(), l.message.top()));
    }
    painter->restore();
}

bool LogEntryView::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Clicks act on release of the left button; anything over no part goes to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const Part part = hitTest(option.rect, index, mouse->position().toPoint());
            if (part != Part::none) {
                // Returning true consumes the click, so the view does no further handling with it.
                emit partClicked(index, part);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool LogEntryView::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Part part = hitTest(option.rect, index, event->pos());
        const QString text = helpText(part, index.data(HistoryListModel::HasFileRole).toBool());
        if (!text.isEmpty()) {
            QToolTip::showText(event->globalPos(), text, view);
            return true;
        }
        // Over a part without help text any open tooltip is hidden, and the event is still
        // consumed so the base class shows none.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
