/*
 * Shows the AI settings pane. It holds a red notice when no shortcut carries the
 * record-and-process action, the at-cursor setting kept in step with the standard defaults in both
 * directions, and an editable list of custom presets. Store changes and saves are coalesced by
 * scheduleReload into one reload, which reuses each row whose editor shows the same preset object
 * and builds rows for new ones. Dragging a row's handle reorders the list: on release the target
 * index comes from row centres, and mover rewrites the orders and saves. Leaving the pane bumps a
 * counter whose signal asks every preset editor to persist.
 */
#include "ui/ai/IntelligenceView.h"

#include "ai/IntelligenceManager.h"
#include "ai/IntelligenceViewModel.h"
#include "ui/ai/IntelligencePaneUpkeep.h"
#include "ui/ai/IntelligencePresetView.h"

#include "core/AppConstants.h"
#include "core/ListMove.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Defaults key read by the checkbox and watched in settingChanged.
constexpr const char *kAtCursorKey = "showAIResultsViewAtCursorPosition";
// Shortcut action raw value whose presence decides whether the notice shows and whether the list
// is enabled.
constexpr const char *kRecordAndProcessWithAI = "recordAndProcessWithAI";

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

bool isEmptyText(const std::optional<QString> &text)
{
    // A missing value and an empty string both count as empty.
    return !text || text->isEmpty();
}

bool isCompletePreset(const IntelligencePreset &preset)
{
    // Complete means title, prompt and model all hold text; only complete presets count in the
    // header.
    return !isEmptyText(preset.title()) && !isEmptyText(preset.prompt()) && !isEmptyText(preset.model());
}

// The texts' source strings spell "AI" with a lower-case L; the user sees the word as meant.
QString withAISpelledOut(QString text)
{
    // The word boundaries limit the swap to a standalone Al, so a word such as Also is left alone.
    static const QRegularExpression misspelt(QStringLiteral("\\bAl\\b"));
    return text.replace(misspelt, QStringLiteral("AI"));
}

QLabel *boldTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

int standardSpacing(const QWidget &widget)
{
    const int spacing = widget.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    // Falls back to 6 pixels when the style reports no positive spacing, for example -1.
    return spacing > 0 ? spacing : 6;
}

QHBoxLayout *leftAligned(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

// The notice, the settings and the list are stacked top to bottom, and the list takes the extra
// height.
IntelligenceView::IntelligenceView(IntelligencePaneContext context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("intelligence-view"));
    setMinimumSize(640, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 24, 12, 26);

    m_notice = new QLabel(withAISpelledOut(AppConstants::localizedAIHotkeyNotSet()), this);
    m_notice->setObjectName(QStringLiteral("aiHotkeyNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    QPalette red = m_notice->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_notice->setPalette(red);
    // The bold font is kept as the base that fitNotice shrinks from, so repeated resizes never
    // compound the shrinking.
    m_noticeFont = m_notice->font();
    m_noticeFont.setBold(true);
    m_notice->setFont(m_noticeFont);
    // One line that shrinks to fit rather than widening the pane.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_notice->setMargin(standardSpacing(*this));
    layout->addWidget(m_notice);

    layout->addLayout(leftAligned(boldTitle(localized("Settings", "Section title."), this)));
    m_atCursor = new QCheckBox(
        withAISpelledOut(localized("Show the Al window at the cursor position",
                                   "Label of the setting that opens the AI results window at the pointer.")),
        this);
    m_atCursor->setObjectName(QStringLiteral("showAIResultsViewAtCursorPosition"));
    m_atCursor->setToolTip(localized("When this is selected, the AI Results window will show at the position of your "
                                     "cursor in order to minimize mouse movements.",
                                     "Tooltip of the setting that opens the AI results window at the pointer."));
    // The initial state comes from the defaults; later changes made elsewhere arrive through
    // settingChanged.
    m_atCursor->setChecked(UserDefaults::standard().boolValue(QString::fromLatin1(kAtCursorKey)));
    layout->addLayout(leftAligned(m_atCursor));
    layout->addSpacing(standardSpacing(*this));

    m_customTitle = boldTitle(QString(), this);
    m_customTitle->setObjectName(QStringLiteral("customPresetsTitle"));
    layout->addLayout(leftAligned(m_customTitle));

    m_listWidget = new QWidget(this);
    m_listWidget->setObjectName(QStringLiteral("presetList"));
    auto *listLayout = new QVBoxLayout(m_listWidget);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_listWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    // The stretch stays last, and reload inserts rows at indices before it.
    m_list->addStretch();
    scroll->setWidget(content);
    listLayout->addWidget(scroll);
    layout->addWidget(m_listWidget, 1);

    connect(m_atCursor, &QCheckBox::toggled, this,
            [](bool on) { UserDefaults::standard().setValue(QString::fromLatin1(kAtCursorKey), on); });
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, &IntelligenceView::settingChanged);
    // Presets and shortcuts change here, in the shortcut editor and through saves elsewhere.
    connect(&m_context.viewContext, &ManagedObjectContext::objectsDidChange, this, &IntelligenceView::scheduleReload);
    connect(&m_context.viewContext, &ManagedObjectContext::didSave, this, &IntelligenceView::scheduleReload);
    // The first fill runs directly rather than through scheduleReload, so the list exists when the
    // constructor returns.
    reload();
}

IntelligenceView::~IntelligenceView()
{
    // The editors go first, while the pane can still answer them; they keep what was typed.
    m_closing = true;
    // Rows are deleted at once. Meanwhile m_closing makes reload and addNewPresetIfNeeded return
    // immediately.
    for (const Row &row : std::as_const(m_rows))
        delete row.row.data();
}

QList<IntelligencePresetView *> IntelligenceView::presetViews() const
{
    QList<IntelligencePresetView *> views;
    // Rows whose editor is gone are skipped.
    for (const Row &row : m_rows) {
        if (row.view)
            views.append(row.view);
    }
    return views;
}

QList<QLabel *> IntelligenceView::dragHandles() const
{
    QList<QLabel *> handles;
    for (const Row &row : m_rows) {
        if (row.handle)
            handles.append(row.handle);
    }
    return handles;
}

QString IntelligenceView::customTitle() const
{
    // Example: three presets, one of them without a model, give Custom (2).
    const auto complete =
        std::count_if(m_presets.begin(), m_presets.end(), [](const auto &preset) { return isCompletePreset(*preset); });
    // The %lld placeholder of the localized string is replaced as plain text rather than through
    // printf formatting.
    return localized("Custom (%lld)", "Section title.").replace(QStringLiteral("%lld"), QString::number(complete));
}

void IntelligenceView::scheduleReload()
{
    // Many change notifications within one event-loop pass lead to a single reload.
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    // The flag is cleared before reload, so changes made by the reload itself can schedule another
    // one.
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        reload();
    });
}

IntelligenceView::Row IntelligenceView::makeRow(const std::shared_ptr<IntelligencePreset> &preset)
{
    Row row;
    row.row = new QWidget;
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(0, 0, 0, 0);
    // This view's eventFilter watches the handle to start and end drags.
    row.handle = new QLabel(QStringLiteral("☰"), row.row);
    row.handle->setTextFormat(Qt::PlainText);
    row.handle->setCursor(Qt::OpenHandCursor);
    row.handle->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    row.handle->installEventFilter(this);
    layout->addWidget(row.handle);
    row.view = new IntelligencePresetView(preset, *this, m_context, row.row);
    // Each editor persists whenever the trigger signal fires, which leaveEvent does.
    connect(this, &IntelligenceView::saveTriggerChanged, row.view, &IntelligencePresetView::persist);
    layout->addWidget(row.view, 1);
    return row;
}

void IntelligenceView::reload()
{
    if (m_closing)
        return;
    // A null result leaves the current rows and presets untouched.
    auto presets = IntelligencePaneUpkeep::presets(m_context.viewContext);
    if (!presets)
        return;
    m_presets = std::move(*presets);

    // Editors are kept for presets still listed, so nothing typed is lost; the others go.
    QList<Row> rows;
    for (const auto &preset : m_presets) {
        // Matching is by shared pointer identity, so a preset object replaced by a fresh fetch
        // gets a new row.
        const auto kept = std::find_if(m_rows.begin(), m_rows.end(), [&preset](const Row &row) {
            return row.row && row.view && row.view->preset() == preset;
        });
        rows.append(kept != m_rows.end() ? *kept : makeRow(preset));
    }
    for (const Row &row : std::as_const(m_rows)) {
        const bool kept = std::any_of(rows.begin(), rows.end(), [&row](const Row &r) { return r.row == row.row; });
        // Rows that are not reused are deleted later through the event loop.
        if (row.row && !kept)
            row.row->deleteLater();
    }
    m_rows = rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Inserting at i moves a reused row to its new index; the stretch added at construction
        // stays after all rows.
        m_list->insertWidget(i, m_rows.at(i).row);
        // Each editor refreshes its remove button once the list is final.
        m_rows.at(i).view->refreshRemoveButton();
    }
    refreshShortcuts();
    refreshHeader();
}

void IntelligenceView::refreshShortcuts()
{
    auto result = m_context.viewContext.fetch<UserShortcut>();
    if (auto *error = std::get_if<StoreError>(&result)) {
        log(LogLevel::error, QStringLiteral("IntelligenceView - failed to fetch shortcuts: ") + error->description());
        return;
    }
    const auto &shortcuts = std::get<std::vector<std::shared_ptr<UserShortcut>>>(result);
    // One shortcut with the record-and-process action is enough.
    m_hasAIShortcut = std::any_of(shortcuts.begin(), shortcuts.end(), [](const auto &shortcut) {
        return shortcut->shortcutActionRawValue() == QString::fromLatin1(kRecordAndProcessWithAI);
    });
    // Without such a shortcut the notice shows and the whole list is disabled.
    m_notice->setVisible(!m_hasAIShortcut);
    m_listWidget->setEnabled(m_hasAIShortcut);
}

void IntelligenceView::refreshHeader()
{
    m_customTitle->setText(customTitle());
}

void IntelligenceView::settingChanged(const QString &key)
{
    if (key == QString::fromLatin1(kAtCursorKey)) {
        // Blocking the checkbox's signals stops its toggled handler from writing the same value
        // back.
        const QSignalBlocker blocker(m_atCursor);
        m_atCursor->setChecked(UserDefaults::standard().boolValue(key));
    } else if (key == QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages)) {
        pruneTranslationLanguages();
    }
}

void IntelligenceView::pruneTranslationLanguages()
{
    IntelligencePaneUpkeep::pruneTranslationLanguages(UserDefaults::standard());
}

void IntelligenceView::addNewPresetIfNeeded()
{
    if (m_closing)
        return;
    // May create a blank preset from the current model items, then reloads at once so it appears.
    IntelligencePaneUpkeep::addNewPresetIfNeeded(m_context.viewContext, m_context.intelligenceManager.aiModelItems());
    reload();
}

void IntelligenceView::mover(const QList<int> &source, int destination)
{
    // movedElements returns the presets in their new order, and each preset takes its index as its
    // order.
    const auto moved = movedElements(m_presets, source, destination);
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i]->setOrder(qint16(std::min<size_t>(i, std::numeric_limits<qint16>::max())));
    // A failed save is only logged; the reload then shows whatever the store holds.
    if (const auto error = m_context.viewContext.save())
        log(LogLevel::error, QStringLiteral("mover() - ") + error->description());
    reload();
}

int IntelligenceView::destinationForY(int y) const
{
    // Counts the rows whose vertical centre lies above y. Example: centres at 20, 60 and 100 with
    // y 70 give 2, an insertion before the third row.
    int destination = 0;
    for (const Row &row : m_rows) {
        if (row.row && row.row->geometry().center().y() < y)
            ++destination;
    }
    return destination;
}

void IntelligenceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every showing keeps a blank preset at hand; the rest runs when the pane first comes on screen.
    addNewPresetIfNeeded();
    // Everything below runs only the first time the pane is shown.
    if (m_appeared)
        return;
    m_appeared = true;
    // Activates the window only if it is already visible.
    if (window()->isVisible())
        window()->activateWindow();
    // Model names are logged after the show event returns.
    QTimer::singleShot(0, this, [this] {
        for (const AIModelItem &item : m_context.intelligenceManager.aiModelItems())
            log(LogLevel::info, QStringLiteral("IntelligenceView.onAppear() - model.name    : ") + item.name);
        log(LogLevel::info, QStringLiteral("\n"));
    });
}

void IntelligenceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNotice();
}

qreal IntelligenceView::fittedPointSize(const QFont &font, const QString &text, int width)
{
    const qreal full = font.pointSizeF();
    QFont sized = font;
    // Steps down by half a point while the size stays above half the original. From 12 pt it tries
    // 12, 11.5 and so on down to 6.5, then falls back to 6 when none fits.
    for (qreal size = full; size > full / 2; size -= 0.5) {
        sized.setPointSizeF(size);
        if (QFontMetricsF(sized).horizontalAdvance(text) <= width)
            return size;
    }
    return full / 2;
}

void IntelligenceView::fitNotice()
{
    QFont font = m_noticeFont;
    // The available width excludes the label's margin on both sides.
    const int width = m_notice->contentsRect().width() - 2 * m_notice->margin();
    font.setPointSizeF(fittedPointSize(m_noticeFont, m_notice->text(), width));
    m_notice->setFont(font);
}

void IntelligenceView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The counter changes on every leave, so each emission carries a new value.
    ++m_saveTrigger;
    emit saveTriggerChanged(m_saveTrigger);
}

bool IntelligenceView::eventFilter(QObject *watched, QEvent *event)
{
    // Index of the row whose handle is the given object, or -1.
    const auto handleIndex = [this](QObject *object) -> int {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).handle == object)
                return i;
        }
        return -1;
    };
    // A left press on a handle marks it as dragged and is consumed.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        handleIndex(watched) >= 0) {
        m_draggedHandle = static_cast<QLabel *>(watched);
        m_draggedHandle->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    // The release is delivered to the pressed handle and ends the drag wherever the pointer is.
    if (event->type() == QEvent::MouseButtonRelease && m_draggedHandle &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const int from = handleIndex(m_draggedHandle);
        m_draggedHandle->setCursor(Qt::OpenHandCursor);
        m_draggedHandle = nullptr;
        const QWidget *content = m_list->parentWidget();
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // The pointer is mapped into the list content's coordinates, the same space as the row
        // geometries. Dropping at from or from+1 leaves the order unchanged; for example, from 1
        // with to 1 or 2 does nothing.
        const int to = destinationForY(content->mapFromGlobal(global).y());
        // The move runs once the gesture has finished, as the row under the pointer may be rebuilt.
        if (from >= 0 && to != from && to != from + 1)
            QTimer::singleShot(0, this, [this, from, to] { mover({from}, to); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
