/*
 * Rebuilds the taskbar menu each time it is about to show: a cancel entry while dictation records
 * or processes, one entry per user shortcut that has a title, and a show or hide toggle for the
 * taskbar icon. Every click goes through a Host callback, and each callback is checked before it
 * is called. The actions are connected with this object as their context, so the connections end
 * when it is destroyed. Shortcut titles join the action, the AI item, its category and completion,
 * and the key binding.
 */
#include "app/DockMenu.h"

#include "app/services/HotKeyServices.h"
#include "core/AppConstants.h"
#include "core/IntelligenceActionCategory.h"
#include "core/IntelligenceActionCompletionType.h"
#include "core/LogManager.h"
#include "core/ShortcutAction.h"
#include "core/store/UserShortcut.h"

#include <QMenu>

namespace {
// Logged when the appStatus callback is absent or returns nullopt.
constexpr auto kNoDelegate =
    "unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in applicationDidFinishLaunching.";

QString menuText(QString text)
{
    // Qt reads a single ampersand as a mnemonic marker, so "Q&A" becomes "Q&&A" to show it
    // literally.
    return text.replace(u'&', QStringLiteral("&&"));
}
} // namespace

DockMenu::DockMenu(HotKeyServices &hotKeys, Host host, QObject *parent)
    : QObject(parent), m_hotKeys(hotKeys), m_host(std::move(host))
{
}

void DockMenu::attach(QMenu *menu)
{
    // Rebuilding on every aboutToShow keeps the entries in step with the current status and
    // shortcuts.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { applicationDockMenu(*menu); });
}

QString DockMenu::titleForRow(const std::shared_ptr<UserShortcut> &row) const
{
    const std::optional<QString> keys = row->shortcutString();
    // Rows without a key string get an empty title and are left out of the menu.
    if (!keys || keys->isEmpty())
        return QString();
    QString text;
    const std::optional<ShortcutAction> action =
        fromRawValue<ShortcutAction>(row->shortcutActionRawValue().value_or(QString()));
    if (action)
        text = emoji(*action) + title(*action);

    const std::optional<QString> aiTitle = m_hotKeys.titleForAIItem(row);
    // The AI parts are added only when the hot-key service has a non-empty AI item title, giving
    // "action | category | item | completion - binding".
    if (aiTitle && !aiTitle->isEmpty()) {
        const auto category =
            fromRawValue<IntelligenceActionCategory>(row->intelligenceActionCategoryRawValue().value_or(QString()));
        if (category && !title(*category).isEmpty())
            text += QStringLiteral(" | ") + title(*category);
        text += QStringLiteral(" | ") + *aiTitle;
        const QString actionsDialog =
            QStringLiteral(u"\U0001F4AC") + localized("Show actions dialog", "HardCodedItem description");
        // The actions-dialog item gets no completion part; other items fall back to the paste text
        // when their completion type has no title.
        if (*aiTitle != actionsDialog) {
            const auto completion = fromRawValue<IntelligenceActionCompletionType>(
                row->intelligenceActionCompletionType().value_or(QString()));
            if (completion && !title(*completion).isEmpty())
                text += QStringLiteral(" | ") + title(*completion);
            else
                text += QStringLiteral(" | ") + QStringLiteral(u"\U0001F4CB") +
                        localized("Paste", "Text from Completion will be pasted");
        }
    }
    const QString binding = m_hotKeys.displayTitle(*row);
    if (!binding.isEmpty())
        text += QStringLiteral(" - ") + binding;
    return text;
}

void DockMenu::applicationDockMenu(QMenu &menu)
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("applicationDockMenu() - dock menu is being requested"));
    // Clearing first removes the previous opening's entries so they do not stack.
    menu.clear();

    const std::optional<AppActivity> status = m_host.appStatus ? m_host.appStatus() : std::nullopt;
    if (!status)
        LogManager::shared().log(LogLevel::error, QLatin1String(kNoDelegate));
    // Comparing an empty optional with an enumerator is false, so no status means no cancel entry.
    if (status == AppActivity::recording || status == AppActivity::processing) {
        const QString line = (localized("Cancel", "Cancel an action") + u' ' + localizedDescription(*status)).toUpper();
        QAction *cancel = menu.addAction(menuText(line));
        connect(cancel, &QAction::triggered, this, [this] {
            if (m_host.callCancelRecordingAndProcessing)
                m_host.callCancelRecordingAndProcessing();
        });
        menu.addSeparator();
    }

    // No callback or a nullopt answer is treated as an empty list, and null rows are skipped.
    const auto rows = m_host.userShortcuts ? m_host.userShortcuts() : std::nullopt;
    for (const auto &row : rows.value_or(std::vector<std::shared_ptr<UserShortcut>>{})) {
        if (!row)
            continue;
        const QString title = titleForRow(row);
        if (title.isEmpty())
            continue;
        QAction *item = menu.addAction(menuText(title));
        // The row's URI is stored on the action and captured by value, so the click passes it to
        // executeShortcutAction.
        const QString uri = row->objectID().uriRepresentation();
        item->setData(uri);
        connect(item, &QAction::triggered, this, [this, uri] {
            if (m_host.executeShortcutAction)
                m_host.executeShortcutAction(uri);
        });
    }

    menu.addSeparator();
    // Without a probe the icon counts as hidden and the entry reads "Show in taskbar".
    const bool shown = m_host.showsDockIcon && m_host.showsDockIcon();
    QAction *toggle = menu.addAction(shown ? QStringLiteral("Hide from taskbar") : QStringLiteral("Show in taskbar"));
    connect(toggle, &QAction::triggered, this, [this] {
        if (m_host.toggleDockIconVisibility)
            m_host.toggleDockIconVisibility();
    });
}
