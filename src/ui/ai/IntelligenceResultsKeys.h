#pragma once

class QKeyEvent;

// The keys of the AI results window, as Qt delivers them on X11: Control stands for Command, and the
// arrow and page keys count with or without modifiers (X11 sends them without).
enum class ResultsKeyCommand {
    none,
    runSelectedAndClose, // Return
    tab,                 // Tab
    close,               // Escape
    pasteAsIs,           // Control+Return
    previousItem,        // Page Up, Left
    nextItem,            // Page Down, Right
    nextRow,             // Down
    previousRow,         // Up
};

ResultsKeyCommand resultsKeyCommand(const QKeyEvent &event);
