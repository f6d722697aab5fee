/*
 * Builds the Configure popup's two buttons and keeps them in step with the store. The days
 * button's text follows the retention setting, and the wipe button is enabled only while the model
 * counts any entry. The days button opens a retention popup beside this view, replacing one
 * already open. `wipeAll` fetches every entry, removes each through MaintenanceManager, and saves
 * the context once.
 */
#include "ui/history/HistoryPopoverView.h"

#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/ManagedObjectContext.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistoryRetentionPopoverView.h"
#include "ui/history/HistoryTexts.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

HistoryPopoverView::HistoryPopoverView(HistoryListModel &model, MaintenanceManager &maintenance, UserDefaults &defaults,
                                       QWidget *parent)
    : QWidget(parent), m_model(model), m_maintenance(maintenance), m_defaults(defaults), m_days(new QPushButton(this)),
      m_wipeAll(new QPushButton(this))
{
    setObjectName(QStringLiteral("history-popover"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_days->setObjectName(QStringLiteral("history-days"));
    m_days->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                     QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    m_days->setToolTip(localized("Days to keep", "Help text for a button."));
    m_wipeAll->setObjectName(QStringLiteral("history-wipe-all"));
    m_wipeAll->setIcon(
        QIcon::fromTheme(QStringLiteral("user-trash"), QApplication::style()->standardIcon(QStyle::SP_TrashIcon)));
    m_wipeAll->setText(localized("Wipe all", "Text on button that wipes all history items."));
    m_wipeAll->setToolTip(localized("Wipe all entries (!)", "Help text for a button."));
    m_days->setMinimumWidth(150);
    m_wipeAll->setMinimumWidth(150);
    layout->addWidget(m_days);
    layout->addWidget(m_wipeAll);
    connect(m_days, &QPushButton::clicked, this, &HistoryPopoverView::openRetentionPopover);
    connect(m_wipeAll, &QPushButton::clicked, this, &HistoryPopoverView::wipeAll);
    // The texts depend on the model's total count and on the "historyRetentionDays" setting, so a
    // change in either refreshes them.
    connect(&m_model, &HistoryListModel::totalCountChanged, this, &HistoryPopoverView::updateTexts);
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("historyRetentionDays"))
            updateTexts();
    });
    updateTexts();
}

void HistoryPopoverView::updateTexts()
{
    m_days->setText(HistoryTexts::retentionDays(m_maintenance.historyRetentionDays()));
    // Disabled with an empty history, so there is never a wipe with nothing to delete.
    m_wipeAll->setEnabled(m_model.totalCount() > 0);
}

void HistoryPopoverView::openRetentionPopover()
{
    // Closing the old popup deletes it through WA_DeleteOnClose, and the QPointer then reads null.
    // This way at most one days popup is open.
    if (m_retention)
        m_retention->close();
    auto *popover = new HistoryRetentionPopoverView(m_maintenance, m_defaults, this);
    // As a popup window, it closes when the user clicks outside it.
    popover->setWindowFlags(Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_retention = popover;
    // The size is fixed before placing, because the position uses the popup's height.
    popover->adjustSize();
    // Beside the popup, as an arrow on its leading edge would put it.
    const QPoint at = mapToGlobal(QPoint(width(), (height() - popover->height()) / 2));
    popover->move(at);
    popover->show();
    popover->field()->setFocus();
    // With the text selected, typing replaces the number at once.
    popover->field()->selectAll();
}

void HistoryPopoverView::wipeAll()
{
    ManagedObjectContext &context = m_model.context();
    FetchRequest all = LogEntry::fetchRequest();
    all.sortDescriptors = {SortDescriptor{QStringLiteral("timestamp"), false}};
    auto fetched = context.fetch<LogEntry>(all);
    if (const auto *error = std::get_if<StoreError>(&fetched)) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("HistoryPopoverView.wipeAll() - fetch failed: ") +
                                                      error->description());
        // When the fetch fails, nothing is removed and nothing is saved.
        return;
    }
    for (const auto &entry : std::get<std::vector<std::shared_ptr<LogEntry>>>(fetched))
        m_maintenance.removeLogEntry(*entry, true);
    // One save covers all the removals.
    AppHelpers::cdSaveContext(&context, QStringLiteral("HistoryPopoverView.wipeAll"));
}
