#pragma once

#include "core/IntelligenceActionCategory.h"
#include "core/IntelligenceActionCompletionType.h"
#include "core/ShortcutAction.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppStorageStore;
class KeyboardShortcutManager;
class ManagedObjectContext;
class UserShortcut;

// The writes of the shortcut editor's controls. Each repairs a missing uuid first, writes the row at
// once, then, on the next turn of the event loop, saves the context and registers the handlers again
// as its control requires; several quick edits each get their own save.
namespace UserShortcutEdits {

// The actions that offer an input language, and those that offer Hold.
const QStringList &inputLanguageShortcutActions();
bool offersInputLanguage(const std::optional<QString> &actionRawValue);
bool offersHold(const std::optional<QString> &actionRawValue);
bool isAIAction(const std::optional<QString> &actionRawValue);

// "Optional(\"fr\")" or "nil", as the log lines show a value that may be missing.
QString debugText(const std::optional<QString> &value);

void setShortcutAction(const std::shared_ptr<UserShortcut> &row, ShortcutAction newValue,
                       ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard);
// `tag` is a language code or "autodetect".
void setLanguage(const std::shared_ptr<UserShortcut> &row, const QString &tag, ManagedObjectContext &viewContext,
                 KeyboardShortcutManager &keyboard, AppStorageStore &appStorage);
void setHold(const std::shared_ptr<UserShortcut> &row, bool hold, ManagedObjectContext &viewContext);
void deleteShortcut(const std::shared_ptr<UserShortcut> &row, ManagedObjectContext &viewContext,
                    KeyboardShortcutManager &keyboard);

void setIntelligenceActionCategory(const std::shared_ptr<UserShortcut> &row, IntelligenceActionCategory newValue,
                                   ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard);
// The item picker's write: an AI item id for "action" rows, a language code otherwise; none clears it.
void setItemForShortcut(const std::shared_ptr<UserShortcut> &row, const std::optional<QString> &itemId,
                        ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard);
void setCompletionType(const std::shared_ptr<UserShortcut> &row, IntelligenceActionCompletionType newValue,
                       ManagedObjectContext &viewContext, KeyboardShortcutManager &keyboard);
// Gives the row its default item (the dialog item for "action" rows, English otherwise), saved on the
// next turn; returns the id written.
QString assignDefaultItem(const std::shared_ptr<UserShortcut> &row, ManagedObjectContext &viewContext,
                          KeyboardShortcutManager &keyboard);

} // namespace UserShortcutEdits
