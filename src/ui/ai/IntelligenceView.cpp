#include "ui/ai/IntelligenceView.h"

#include "ai/IntelligenceManager.h"
#include "ui/ai/IntelligencePresetView.h"

#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/ManagedObjectContext.h"

#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

void logDebug(const QString &message)
{
    LogManager::shared().log(LogLevel::debug, message);
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

} // namespace

IntelligenceView::IntelligenceView(IntelligencePaneContext context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("intelligence-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll);
    // Saves (ours or elsewhere) can add or remove presets.
    connect(&m_context.viewContext, &ManagedObjectContext::didSave, this, &IntelligenceView::scheduleReload);
    reload();
}

IntelligenceView::~IntelligenceView()
{
    // The editors go first, while the pane can still answer them; they keep what was typed.
    m_closing = true;
    for (const auto &view : std::as_const(m_views))
        delete view.data();
}

QList<IntelligencePresetView *> IntelligenceView::presetViews() const
{
    QList<IntelligencePresetView *> views;
    for (const auto &view : m_views) {
        if (view)
            views.append(view);
    }
    return views;
}

void IntelligenceView::scheduleReload()
{
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        reload();
    });
}

void IntelligenceView::reload()
{
    if (m_closing)
        return;
    FetchRequest request = IntelligencePreset::fetchRequest();
    request.sortDescriptors.push_back(SortDescriptor{QStringLiteral("order"), true});
    auto result = m_context.viewContext.fetch<IntelligencePreset>(request);
    if (auto *error = std::get_if<StoreError>(&result)) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("IntelligenceView - failed to fetch presets: ") + error->description());
        return;
    }
    m_presets = std::get<std::vector<std::shared_ptr<IntelligencePreset>>>(std::move(result));

    // Editors are kept for presets still listed, so nothing typed is lost; the others go.
    QList<QPointer<IntelligencePresetView>> views;
    for (const auto &preset : m_presets) {
        IntelligencePresetView *view = nullptr;
        for (const auto &existing : m_views) {
            if (existing && existing->preset() == preset)
                view = existing;
        }
        if (!view) {
            view = new IntelligencePresetView(preset, *this, m_context);
            connect(this, &IntelligenceView::saveTriggerChanged, view, &IntelligencePresetView::persist);
        }
        views.append(view);
    }
    for (const auto &existing : m_views) {
        if (existing && !views.contains(existing))
            existing->deleteLater();
    }
    m_views = views;
    for (int i = 0; i < m_views.size(); ++i) {
        m_list->insertWidget(i, m_views.at(i));
        m_views.at(i)->refreshRemoveButton();
    }
}

void IntelligenceView::addNewPresetIfNeeded()
{
    if (m_closing)
        return;
    reload();
    const bool hasBlank = std::any_of(m_presets.begin(), m_presets.end(), [](const auto &preset) {
        return isBlank(preset->title()) && isBlank(preset->prompt());
    });
    if (hasBlank) {
        logDebug(QStringLiteral("addNewPresetIfNeeded(): No need to add a new preset, skipping..."));
        return;
    }
    logDebug(QStringLiteral("addNewPresetIfNeeded(): Adding a new preset..."));
    qint16 highest = -1;
    for (const auto &preset : m_presets)
        highest = std::max(highest, preset->order());
    auto preset = m_context.viewContext.insertNewObject<IntelligencePreset>();
    // 32767 is the last usable order.
    preset->setOrder(highest < std::numeric_limits<qint16>::max() ? qint16(highest + 1) : highest);
    preset->setUuid(QUuid::createUuid());
    const QList<AIModelItem> &models = m_context.intelligenceManager.aiModelItems();
    preset->setModel(models.isEmpty() ? QString() : models.first().model.value_or(QString()));
    AppHelpers::cdSaveContext(&m_context.viewContext, QStringLiteral("addNewPresetIfNeeded()"));
    reload();
}

void IntelligenceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    addNewPresetIfNeeded();
}

void IntelligenceView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    ++m_saveTrigger;
    emit saveTriggerChanged(m_saveTrigger);
}
