/*
 * Assembles the History tab from a list over a HistoryListModel drawn by the LogEntryView
 * delegate. A QStackedWidget swaps in an empty-state label, the footer holds a count label and the
 * settings pane, and a busy bar floats over the list. Row clicks reach activate, which hands each
 * part to LogEntryActions. Signals from the model and the actions drive updateState, scrollToTop
 * and showPopover. One copy-confirmation popup exists at a time and closes once the pointer leaves
 * both its row and the popup.
 */
#include "ui/history/HistoryView.h"

#include "core/Localization.h"
#include "core/store/LogEntry.h"
#include "transcription/AudioUploadManager.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistorySettingsPaneView.h"
#include "ui/history/HistoryTexts.h"
#include "ui/history/LogEntryActions.h"
#include "ui/main/ClipboardPopoverView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// LogEntryActions needs a resolved environment with an upload manager. When the environment brings
// none, one is created here and owned by the view through `own`.
HistoryEnvironment withUploadManager(HistoryEnvironment env, std::unique_ptr<AudioUploadManager> &own)
{
    env = env.resolved();
    if (!env.uploadManager) {
        own = std::make_unique<AudioUploadManager>(env.upload);
        env.uploadManager = own.get();
    }
    return env;
}
} // namespace

// m_ownUploadManager is declared before m_env, so it is already constructed when withUploadManager
// fills it during m_env's initialization. m_list and m_empty get their parent when added to the
// stack.
HistoryView::HistoryView(HistoryEnvironment env, QWidget *parent)
    : QWidget(parent), m_env(withUploadManager(std::move(env), m_ownUploadManager)),
      m_model(new HistoryListModel(*m_env.context, this)), m_actions(new LogEntryActions(m_env, this)),
      m_delegate(new LogEntryView(*m_actions, this)), m_stack(new QStackedWidget(this)), m_list(new QListView),
      m_empty(new QLabel), m_count(new QLabel(this)), m_spinner(new QProgressBar(this)),
      m_settings(new HistorySettingsPaneView(*m_model, *m_env.maintenance, *m_env.defaults, this))
{
    setObjectName(QStringLiteral("history-tab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 24, 12, 26);

    m_empty->setObjectName(QStringLiteral("history-empty"));
    m_empty->setText(localized("No history data available.", "Label that tells the user no History Data is available"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setTextFormat(Qt::PlainText);

    m_list->setObjectName(QStringLiteral("history-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(20);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setResizeMode(QListView::Adjust);
    // Batched mode lays items out in batches of one model page while events keep being processed.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(HistoryListModel::kPageSize);
    // Rows differ in height because sizeHint measures each message, so uniform sizes must stay
    // off.
    m_list->setUniformItemSizes(false);
    // Without tracking, the viewport gets MouseMove only with a button held, and eventFilter could
    // not close the popup on plain pointer movement.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    m_list->viewport()->installEventFilter(this);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    auto *footer = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("history-count"));
    m_count->setTextFormat(Qt::PlainText);
    footer->addStretch(1);
    footer->addWidget(m_count);
    footer->addStretch(1);
    footer->addWidget(m_settings);
    layout->addLayout(footer);

    m_spinner->setObjectName(QStringLiteral("history-spinner"));
    // A 0..0 range turns the bar into an indeterminate busy indicator.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(120, 12);
    // The spinner is not in any layout; placeSpinner positions it by hand over the stack.
    m_spinner->hide();

    connect(m_delegate, &LogEntryView::partClicked, this, &HistoryView::activate);
    connect(m_model, &HistoryListModel::totalCountChanged, this, &HistoryView::updateState);
    connect(m_actions, &LogEntryActions::isRetryingChanged, this, &HistoryView::updateState);
    connect(m_actions, &LogEntryActions::showProgressViewChanged, this, &HistoryView::updateState);
    connect(m_actions, &LogEntryActions::shouldScrollToTopToggled, this, &HistoryView::scrollToTop);
    connect(m_actions, &LogEntryActions::popOverRequested, this, &HistoryView::showPopover);
    // Every playback change repaints the visible rows so their play and stop icons follow.
    connect(m_actions, &LogEntryActions::playbackChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    // Sets the shown page, count and spinner before any signal arrives.
    updateState();
}

HistoryView::~HistoryView() = default;

void HistoryView::updateState()
{
    const qint64 total = m_model->totalCount();
    m_stack->setCurrentWidget(total == 0 ? static_cast<QWidget *>(m_empty) : m_list);
    m_count->setText(HistoryTexts::entryCount(total));
    m_spinner->setVisible(m_actions->isRetrying() || m_actions->showProgressView());
    if (m_spinner->isVisible()) {
        // Re-centred on each show and raised above its siblings, since being outside the layout it
        // could be hidden behind the stack.
        placeSpinner();
        m_spinner->raise();
    }
}

void HistoryView::placeSpinner()
{
    const QRect area = m_stack->geometry();
    // Both rectangles are in this widget's coordinates. Example: stack at (12,24) sized 400×300
    // has centre (211,173), so a 120×12 spinner goes to (151,167).
    m_spinner->move(area.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
}

void HistoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void HistoryView::scrollToTop()
{
    m_list->scrollToTop();
}

void HistoryView::activate(const QModelIndex &index, LogEntryView::Part part)
{
    // A row with no entry in the model does nothing.
    const auto entry = m_model->entry(index.row());
    if (!entry)
        return;
    const bool hasFile = entry->fileURL().has_value();
    // Stored before the action runs, because clipText emits popOverRequested through a direct
    // connection and showPopover reads m_clickedRow during that call.
    m_clickedRow = index;
    switch (part) {
    case LogEntryView::Part::play:
        // Play, show and retry need a recording; trash and a row click act regardless.
        if (hasFile)
            m_actions->togglePlayback(*entry);
        break;
    case LogEntryView::Part::show:
        if (hasFile)
            m_actions->showInFinder(*entry);
        break;
    case LogEntryView::Part::retry:
        if (hasFile)
            m_actions->retryTranscription(*entry);
        break;
    case LogEntryView::Part::trash:
        m_actions->removeEntry(*entry);
        break;
    case LogEntryView::Part::row:
        m_actions->clipText(*entry);
        break;
    case LogEntryView::Part::none:
        break;
    }
    m_list->viewport()->update();
}

void HistoryView::showPopover(const QString &text)
{
    // The previous popup deletes itself on close (WA_DeleteOnClose), and the QPointer then reads
    // null.
    if (m_popover)
        m_popover->close();
    auto *popover = new ClipboardPopoverView(text, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setMouseTracking(true);
    popover->installEventFilter(this);
    m_popover = popover;
    // A persistent index keeps pointing at the same row if rows are inserted above it while the
    // popup is open.
    m_popoverRow = m_clickedRow;
    const QRect row = m_list->visualRect(m_popoverRow);
    const QPoint below = m_list->viewport()->mapToGlobal(QPoint(row.center().x(), row.bottom()));
    popover->popUp(below);
}

bool HistoryView::eventFilter(QObject *watched, QEvent *event)
{
    // The pointer leaving the row closes its copy confirmation.
    if (m_popover && event->type() == QEvent::MouseMove &&
        (watched == m_popover.data() || watched == m_list->viewport())) {
        // Positions are compared in screen coordinates, because the event may come from either the
        // popup or the list viewport.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const QRect row = m_list->visualRect(m_popoverRow);
        // The row rect is in viewport coordinates and is mapped to screen space. The popup's
        // frameGeometry, as a top-level window, already is in screen space.
        const QRect globalRow(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
        const QRect popup = m_popover->frameGeometry();
        if (!globalRow.contains(global) && !popup.contains(global))
            m_popover->close();
    }
    return QWidget::eventFilter(watched, event);
}
