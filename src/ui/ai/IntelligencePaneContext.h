#pragma once

class AppStorageStore;
class IntelligenceManager;
class IntelligenceViewModel;
class ManagedObjectContext;

// What the AI pane and its preset editors work with: the store's main-thread context, the model list,
// the user's translation languages and the AI item catalogue to refresh.
struct IntelligencePaneContext {
    ManagedObjectContext &viewContext;
    IntelligenceManager &intelligenceManager;
    AppStorageStore &appStorageStore;
    IntelligenceViewModel &intelligenceViewModel;
};
