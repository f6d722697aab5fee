/*
 * Shows the stored user shortcuts as a scrolling column of rows under a bold count title, and
 * keeps those rows in step with the store. Every change in the view context rebuilds the list,
 * reusing each row whose shortcut object is still fetched. Dragging a row's handle is caught by
 * this widget's event filter, which works out a drop slot from the pointer's height and calls
 * move. Move renumbers the orders and saves on the next event loop turn. The first show in the
 * process runs the one-time hot-key and right-click set-up.
 */
#include "ui/settings/HotKeyEditorView.h"

#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/DatabaseHelpers.h"
#include "input/KeyboardShortcutManager.h"
#include "input/ShortcutRecordingState.h"
#include "ui/settings/RightClickFilter.h"
#include "ui/settings/UserShortcutView.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Formats positions as "[1, 4, 7]" for the move log; an empty list gives "[]".
QString positionsText(const QList<int> &positions)
{
    QStringList parts;
    for (const int position : positions)
        parts.append(QString::number(position));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

HotKeyEditorView::HotKeyEditorView(const ShortcutEditorEnvironment &environment,
                                   std::function<bool()> claimOneTimeSetup, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_claimOneTimeSetup(std::move(claimOneTimeSetup)),
      m_recordingState(std::make_unique<ShortcutRecordingState>())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(6, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("shortcuts-title"));
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    header->addWidget(m_title);
    header->addStretch(1);
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("shortcut-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(0, 0, 2, 0);
    m_rowsLayout->setSpacing(6);
    // The trailing stretch keeps the rows packed at the top; rows are inserted before it by index.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    // Any change in the view context rebuilds the rows, so edits made elsewhere show up here.
    connect(&m_environment.viewContext, &ManagedObjectContext::objectsDidChange, this, &HotKeyEditorView::reloadRows);
    reloadRows();
}

HotKeyEditorView::~HotKeyEditorView()
{
    // The rows' recorders use the recording state; they go first.
    qDeleteAll(m_rowViews);
    m_rowViews.clear();
}

QString HotKeyEditorView::shortcutsTitle() const
{
    // The count is the number of rows currently built, so it is only up to date after reloadRows.
    return localized("Shortcuts (%lld)", "Title of the hotkeys section")
        .replace(QStringLiteral("%lld"), QString::number(m_rowViews.size()));
}

void HotKeyEditorView::reloadRows()
{
    // A fetch that does not yield the vector alternative leaves rows empty, so every existing row
    // is removed.
    auto fetched = m_environment.viewContext.fetch<UserShortcut>(DatabaseHelpers::userShortcutsFetchRequest());
    std::vector<std::shared_ptr<UserShortcut>> rows;
    if (auto *list = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&fetched))
        rows = std::move(*list);

    QList<UserShortcutView *> views;
    QList<UserShortcutView *> unused = m_rowViews;
    for (const auto &row : rows) {
        // Rows are matched by the identity of their shortcut object; a matched view leaves
        // `unused`, so each view is reused at most once.
        const auto it = std::find_if(unused.begin(), unused.end(),
                                     [&row](UserShortcutView *view) { return view->shortcut() == row; });
        if (it != unused.end()) {
            views.append(*it);
            unused.erase(it);
            continue;
        }
        auto *view = new UserShortcutView(row, m_environment, *m_recordingState, m_list);
        // The editor filters the new handle's mouse events to run the drag.
        view->dragHandle()->installEventFilter(this);
        views.append(view);
    }
    // Views whose shortcut is no longer fetched are taken out of the layout and hidden now, and
    // deleted once control returns to the event loop.
    for (UserShortcutView *gone : unused) {
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // The layout is rebuilt only when the sequence of views differs, as with a new, removed or
    // reordered row; removing every row and reinserting at 0, 1, 2, ... keeps the stretch last.
    const bool reordered = views != m_rowViews;
    m_rowViews = views;
    if (reordered) {
        for (UserShortcutView *view : m_rowViews)
            m_rowsLayout->removeWidget(view);
        for (int i = 0; i < m_rowViews.size(); ++i) {
            m_rowsLayout->insertWidget(i, m_rowViews.at(i));
            m_rowViews.at(i)->show();
        }
    }
    // Only the last row gets setIsLast(true); an empty list sets nothing.
    for (UserShortcutView *view : m_rowViews)
        view->setIsLast(view == m_rowViews.constLast());
    m_title->setText(shortcutsTitle());
}

void HotKeyEditorView::move(const QList<int> &source, int destination)
{
    log(LogLevel::info, QStringLiteral("move() - source: ") + positionsText(source) +
                            QStringLiteral(", destination: ") + QString::number(destination));
    std::vector<std::shared_ptr<UserShortcut>> rows;
    for (UserShortcutView *view : m_rowViews)
        rows.push_back(view->shortcut());
    const int count = int(rows.size());
    // A destination outside 0..count is clamped, so count means after the last row.
    destination = std::clamp(destination, 0, count);

    std::vector<std::shared_ptr<UserShortcut>> moved;
    std::vector<std::shared_ptr<UserShortcut>> rest;
    // `before` counts the moved rows that sat above the destination, because taking them out
    // shifts the insertion slot up by that many.
    int before = 0;
    for (int i = 0; i < count; ++i) {
        if (source.contains(i)) {
            moved.push_back(rows[size_t(i)]);
            if (i < destination)
                ++before;
        } else {
            rest.push_back(rows[size_t(i)]);
        }
    }
    // Example: rows A B C D, source {0}, destination 3 gives moved = [A], rest = [B C D] and
    // before = 1, so A goes in at 2, giving B C A D.
    rest.insert(rest.begin() + (destination - before), moved.begin(), moved.end());
    // Orders follow the new positions, capped at the qint16 maximum, so rows past 32767 share that
    // value.
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i]->setOrder(qint16(std::min<size_t>(i, std::numeric_limits<qint16>::max())));

    // The save and the check for a trailing unbound row run on the next event loop turn; the
    // keyboard manager is only called if it still exists then.
    QPointer<ManagedObjectContext> context(&m_environment.viewContext);
    QPointer<KeyboardShortcutManager> keyboard(&m_environment.keyboardShortcutManager);
    QTimer::singleShot(0, this, [context, keyboard] {
        AppHelpers::cdSaveContext(context.data(), QStringLiteral("move(from:to:)"));
        if (keyboard)
            keyboard->addNewShortcutIfNeeded(nullptr);
    });
}

int HotKeyEditorView::destinationForY(int y) const
{
    // Counts the rows whose vertical centre is above `y`, so the slot is before the first row
    // whose centre is at or below the pointer; above all rows gives 0, below all gives the row
    // count.
    int destination = 0;
    for (UserShortcutView *view : m_rowViews) {
        if (view->geometry().center().y() < y)
            ++destination;
    }
    return destination;
}

void HotKeyEditorView::setupEventMonitors()
{
    // Nothing runs without a claim function or when the claim answers false.
    if (!m_claimOneTimeSetup || !m_claimOneTimeSetup())
        return;
    m_environment.keyboardShortcutManager.addNewShortcutIfNeeded(nullptr);
    m_environment.keyboardShortcutManager.configureHotKeyHandlers();
    // Lives as long as the application, as the set-up is done once per process.
    qApp->installEventFilter(
        new RightClickFilter(m_environment.keyboardShortcutManager, m_environment.mouseShortcutManager, qApp));
}

void HotKeyEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every show asks for the set-up; only a show that wins the claim does any work.
    setupEventMonitors();
}

bool HotKeyEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // Finds the row whose drag handle is the watched object, or null for any other watched object.
    const auto handleOwner = [this, watched]() -> UserShortcutView * {
        for (UserShortcutView *view : m_rowViews) {
            if (view->dragHandle() == watched)
                return view;
        }
        return nullptr;
    };
    // A left press on a handle starts a drag and is consumed; anywhere else m_dragged stays null
    // and false lets the press through.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_dragged = handleOwner();
        if (m_dragged)
            m_dragged->dragHandle()->setCursor(Qt::ClosedHandCursor);
        return m_dragged != nullptr;
    }
    // Only a left release while a drag is under way ends it; that release is consumed whether or
    // not a move follows.
    if (event->type() == QEvent::MouseButtonRelease && m_dragged &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        UserShortcutView *dragged = m_dragged;
        m_dragged = nullptr;
        dragged->dragHandle()->setCursor(Qt::OpenHandCursor);
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const int from = int(m_rowViews.indexOf(dragged));
        // The global pointer position is mapped into the list widget, the space of the rows'
        // geometry that destinationForY compares against.
        const int to = destinationForY(m_list->mapFromGlobal(global).y());
        // As after the list's own move gesture: the move runs once the gesture has finished.
        if (from >= 0 && to != from && to != from + 1)
            QTimer::singleShot(0, this, [this, from, to] { move({from}, to); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
