#pragma once

#include <QString>

#include <functional>

class ManagedObjectContext;

namespace AppHelpers {

// The one save of a context: reports deleted objects among the inserted and updated ones,
// validates every registered object (one invalid object aborts the whole save, every failure is
// logged), saves in one transaction and, after each successful save, refreshes the application's
// cached shortcut rows on the main thread. `caller` names the calling operation in every log line.
// True when there was nothing to save or the save succeeded. Any thread; the body runs on the
// context's own thread and the caller waits for it.
bool cdSaveContext(ManagedObjectContext *context, const QString &caller);
bool cdSaveContextBody(ManagedObjectContext &context, const QString &caller);

// The shell installs the refresh of its cached UserShortcut rows at start-up; without it each
// successful save logs that the application delegate is missing.
void setUpdateCachedUserShortcutsHook(std::function<void()> hook);

} // namespace AppHelpers
