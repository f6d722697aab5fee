#pragma once

#include "app/dictation/DictationServices.h"

#include <QObject>

class DictationController;

// The copy-text action: runs the shortcut's AI item on the text selected in the application in
// front, else on the clipboard's text, leaving the user's clipboard as it was (every format).
// With no text in either the item runs on the empty text: "Show actions dialog" still opens the window.
class CopyTextAndAskAI : public QObject {
    Q_OBJECT

public:
    CopyTextAndAskAI(DictationController &controller, DictationServices services, QObject *parent = nullptr);

    void copyTextAndAskAI(const std::optional<QString> &itemId, const DictationShortcut &shortcut);

private:
    void runOnSelection(const SelectionClipboard::Snapshot &saved, const std::optional<QString> &selection,
                        const std::optional<QString> &itemId, const DictationShortcut &shortcut);

    DictationController &m_controller;
    DictationServices m_services;
};
