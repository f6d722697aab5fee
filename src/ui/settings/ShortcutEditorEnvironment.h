#pragma once

#include <functional>

class AppStorageStore;
class EventTapManager;
class IntelligenceViewModel;
class KeyboardShortcutManager;
class ManagedObjectContext;
class MouseShortcutManager;

// What the shortcut editor and its rows work with: the store's main context, the hot-key managers,
// the stored transcription languages and the AI catalogue. Everything outlives the editor.
struct ShortcutEditorEnvironment {
    ManagedObjectContext &viewContext;
    KeyboardShortcutManager &keyboardShortcutManager;
    MouseShortcutManager &mouseShortcutManager;
    EventTapManager &eventTapManager;
    AppStorageStore &appStorageStore;
    // None: no AI item is known (every "action" item shows as unavailable).
    IntelligenceViewModel *intelligenceViewModel = nullptr;
    // Whether the AI lists have arrived with the user information; empty = they have.
    std::function<bool()> aiListsLoaded;

    bool aiListsAreLoaded() const { return !aiListsLoaded || aiListsLoaded(); }
};
