/*
 * Turns each edit made in a shortcut row into a write on its UserShortcut and a deferred save. An
 * edit first gives the row a uuid when it has none and sets the field at once. It then queues a
 * task through a zero-delay timer; that task runs an optional dependent step, saves the context,
 * asks the keyboard manager to register its hot-key handlers again, then runs an optional
 * follow-up. setHold alone skips the re-registration, and deleteShortcut alone skips the uuid
 * repair. The small predicates decide which controls a row offers for its action raw value.
 */
#include "ui/settings/UserShortcutEdits.h"

#include "ai/HardCodedItem.h"
#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/KeyboardShortcutManager.h"
#include "input/UserShortcutQueries.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace UserShortcutEdits {
namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Only a row with no uuid gets a fresh random one, and only then is the warning logged; a row that
// has one is left untouched.
void repairUuid(UserShortcut &row, const char *warning)
{
    if (row.uuid())
        return;
    row.setUuid(QUuid::createUuid());
    log(LogLevel::warning, QString::fromUtf8(warning));
}

// The save task: after one turn of the event loop, the dependent step, the save, then the managers.
void afterYield(ManagedObjectContext &viewContext, std::function<void()> task)
{
    // The timer is tied to the context object, so Qt drops the task if the context is destroyed
    // before the event loop turns.
    QTimer::singleShot(0, &viewContext, std::move(task));
}

// The task outlives this call, so both objects are captured through QPointer and the manager is
// checked before use. Example: setShortcutAction passes a before step that clears AI fields, so
// they are cleared after the yield but ahead of the save that stores them.
void saveAndReconfigure(ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard, const QString &caller,
                        std::function<void()> before = {}, std::function<void()> after = {})
{
    QPointer<ManagedObjectContext> context(&viewContext);
    QPointer<KeyboardShortcutManager> manager(&keyboard);
    afterYield(viewContext, [context, manager, caller, before = std::move(before), after = std::move(after)] {
        // Running here, the dependent change lands in the same save as the main field set earlier.
        if (before)
            before();
        AppHelpers::cdSaveContext(context.data(), caller);
        if (manager)
            manager->configureHotKeyHandlers();
        if (after)
            after();
    });
}

// Returns the first language whose code matches exactly, or nothing; an empty list gives nothing.
std::optional<LocalizedLanguage> languageWithCode(const QList<LocalizedLanguage> &languages, const QString &code)
{
    for (const LocalizedLanguage &language : languages) {
        if (language.code == code)
            return language;
    }
    return std::nullopt;
}

} // namespace

// Built once on the first call and shared; offersInputLanguage tests membership by exact raw
// string.
const QStringList &inputLanguageShortcutActions()
{
    static const QStringList actions{QStringLiteral("continuousVoiceToText"),
                                     QStringLiteral("recordAndTranscribe"),
                                     QStringLiteral("recordAndTranscribeToCaps"),
                                     QStringLiteral("recordAndTranscribeToFlat"),
                                     QStringLiteral("transcribeLast"),
                                     QStringLiteral("voiceToDialog")};
    return actions;
}

// A missing action raw value gives false here, in offersHold and in isAIAction; an unknown raw
// string is simply not a member.
bool offersInputLanguage(const std::optional<QString> &actionRawValue)
{
    return actionRawValue && inputLanguageShortcutActions().contains(*actionRawValue);
}

bool offersHold(const std::optional<QString> &actionRawValue)
{
    return actionRawValue && UserShortcutQueries::holdCapableActionRawValues().contains(*actionRawValue);
}

bool isAIAction(const std::optional<QString> &actionRawValue)
{
    // Only these two actions carry the AI line; an optional equals a string only when it holds
    // that string.
    return actionRawValue == rawValue(ShortcutAction::recordAndProcessWithAI) ||
           actionRawValue == rawValue(ShortcutAction::copyTextAndAskAI);
}

QString debugText(const std::optional<QString> &value)
{
    if (!value)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(\"") + *value + QStringLiteral("\")");
}

void setShortcutAction(const std::shared_ptr<UserShortcut> &row, ShortcutAction newValue,
                       ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard)
{
    repairUuid(*row, "setShortcutAction() - UserShortcut had nil UUID, assigned new UUID");
    row->setShortcutActionRawValue(rawValue(newValue));
    // Whether to keep the AI fields is decided now from the new action, but the clearing waits for
    // the deferred task. Picking any action other than the two AI ones drops the row's AI item,
    // category and completion type.
    const bool keepsAI = isAIAction(rawValue(newValue));
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("setShortcutAction(for:newValue:viewContext:)"),
                       [row, keepsAI] {
                           if (keepsAI)
                               return;
                           row->setIntelligenceActionItemIdString(std::nullopt);
                           row->setIntelligenceActionCategoryRawValue(std::nullopt);
                           row->setIntelligenceActionCompletionType(std::nullopt);
                       });
}

void setLanguage(const std::shared_ptr<UserShortcut> &row, const QString &tag, ManagedObjectContext &viewContext,
                 KeyboardShortcutManager &keyboard, AppStorageStore &appStorage)
{
    repairUuid(*row, "InputLanguageCodePicker - UserShortcut had nil UUID, assigned new UUID");
    log(LogLevel::info, QStringLiteral("InputLanguageCodePicker.set{} - old=") + debugText(row->inputLanguageCode()) +
                            QStringLiteral(", new=") + tag);
    // The picker's autodetect tag is stored as no code at all; any other tag, e.g. de, is stored
    // as that code.
    const std::optional<QString> code = tag == QLatin1String("autodetect") ? std::nullopt : std::optional<QString>(tag);
    row->setInputLanguageCode(code);
    QPointer<AppStorageStore> storage(&appStorage);
    // The follow-up only logs. It looks the code up first in the stored translation languages,
    // then in the built-in list, and logs nothing when neither has it. An empty list stands in
    // once the store is gone.
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("body"), {}, [code, storage] {
        if (!code) {
            log(LogLevel::info, QStringLiteral("InputLanguageCodePicker.set{} - using autodetect"));
            return;
        }
        const QList<LocalizedLanguage> stored =
            storage ? storage->localizedTranslationLanguages() : QList<LocalizedLanguage>();
        if (const auto language = languageWithCode(stored, *code)) {
            log(LogLevel::info, QStringLiteral("InputLanguageCodePicker.set{} - resolved current server title=") +
                                    language->displayName());
        } else if (const auto fallback = languageWithCode(AppConstants::languages(), *code)) {
            log(LogLevel::info,
                QStringLiteral("InputLanguageCodePicker.set{} - resolved fallback title=") + fallback->displayName());
        }
    });
}

void setHold(const std::shared_ptr<UserShortcut> &row, bool hold, ManagedObjectContext &viewContext)
{
    repairUuid(*row, "HoldToggleView - UserShortcut had nil UUID, assigned new UUID");
    row->setHold(hold);
    QPointer<ManagedObjectContext> context(&viewContext);
    // Unlike the other edits, the deferred task only saves; the keyboard manager is not asked to
    // register handlers again.
    afterYield(viewContext, [context] { AppHelpers::cdSaveContext(context.data(), QStringLiteral("body")); });
}

void deleteShortcut(const std::shared_ptr<UserShortcut> &row, ManagedObjectContext &viewContext,
                    KeyboardShortcutManager &keyboard)
{
    // The row is deleted without a uuid repair. After the save, the handlers are registered again,
    // then the manager rebuilds its key set from the remaining shortcuts.
    viewContext.deleteObject(*row);
    QPointer<KeyboardShortcutManager> manager(&keyboard);
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("body"), {}, [manager] {
        if (manager)
            manager->updateKeysSetFromUserShortcuts();
    });
}

void setIntelligenceActionCategory(const std::shared_ptr<UserShortcut> &row, IntelligenceActionCategory newValue,
                                   ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard)
{
    repairUuid(*row, "setIntelligenceActionCategory() - UserShortcut had nil UUID, assigned new UUID");
    const auto stored = row->intelligenceActionCategoryRawValue();
    const auto oldCategory = stored ? fromRawValue<IntelligenceActionCategory>(*stored) : std::nullopt;
    // The old category is read before the write, and a missing or unrecognized raw value counts as
    // none. Example: a row with no category set to action reads old as none, so its item and
    // completion type are cleared in the deferred step; choosing the same category again keeps
    // them.
    const IntelligenceActionCategory old = oldCategory.value_or(IntelligenceActionCategory::none);
    row->setIntelligenceActionCategoryRawValue(rawValue(newValue));
    saveAndReconfigure(viewContext, keyboard,
                       QStringLiteral("setIntelligenceActionCategory(for:newValue:viewContext:)"),
                       [row, old, newValue] {
                           if (old == newValue)
                               return;
                           row->setIntelligenceActionItemIdString(std::nullopt);
                           row->setIntelligenceActionCompletionType(std::nullopt);
                       });
}

void setItemForShortcut(const std::shared_ptr<UserShortcut> &row, const std::optional<QString> &itemId,
                        ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard)
{
    repairUuid(*row, "setTitleForShortcut() - UserShortcut had nil UUID, assigned new UUID");
    // The log shows the item id being replaced, not the new one.
    log(LogLevel::info, QStringLiteral("setTitleForShortcut() - intelligenceActionItemIdString: ") +
                            debugText(row->intelligenceActionItemIdString()));
    // No id clears the item; the view passes none for an entry whose data is empty.
    row->setIntelligenceActionItemIdString(itemId);
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("setTitleForShortcut(_:newTitle:)"));
}

void setCompletionType(const std::shared_ptr<UserShortcut> &row, IntelligenceActionCompletionType newValue,
                       ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard)
{
    repairUuid(*row, "IntelligenceActionCompletionTypePicker - UserShortcut had nil UUID, assigned new UUID");
    // Only the completion type is written; the item and category stay as they are.
    row->setIntelligenceActionCompletionType(rawValue(newValue));
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("body"));
}

QString assignDefaultItem(const std::shared_ptr<UserShortcut> &row, ManagedObjectContext &viewContext,
                          KeyboardShortcutManager &keyboard)
{
    QString id;
    // The category picks the default. An action row gets the dialog item; any other row, including
    // one with no category, gets the first built-in language code, or an empty id when that list
    // is empty.
    if (row->intelligenceActionCategoryRawValue() == rawValue(IntelligenceActionCategory::action)) {
        repairUuid(*row, "getTitleForShortcut() - UserShortcut had nil UUID, assigned new UUID");
        id = itemId(HardCodedItem::showActionsDialog);
    } else {
        repairUuid(*row, "getTitleForShortcut() else - UserShortcut had nil UUID, assigned new UUID");
        const auto &languages = AppConstants::languages();
        id = languages.isEmpty() ? QString() : languages.first().code;
    }
    // The id is stored as present even when empty, and the caller gets it back at once, before the
    // save has run.
    row->setIntelligenceActionItemIdString(id);
    saveAndReconfigure(viewContext, keyboard, QStringLiteral("getTitleForShortcut(_:)"));
    return id;
}

} // namespace UserShortcutEdits
