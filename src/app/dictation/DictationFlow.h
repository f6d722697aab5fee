#pragma once

#include "app/dictation/CopyTextAndAskAI.h"
#include "app/dictation/DictationController.h"
#include "app/dictation/DictationServices.h"
#include "app/dictation/ShortcutActionHandlers.h"
#include "app/dictation/TranscribeLast.h"

#include <QObject>

// The dictation flow as AppDelegate owns it: the controller of one request, the shortcut-action
// handlers and the two actions on existing text, wired to one set of services.
class DictationFlow : public QObject {
    Q_OBJECT

public:
    explicit DictationFlow(DictationServices services, QObject *parent = nullptr);

    DictationController &controller() { return m_controller; }
    ShortcutActionHandlers &handlers() { return m_handlers; }
    TranscribeLast &transcribeLast() { return m_transcribeLast; }
    CopyTextAndAskAI &copyText() { return m_copyText; }

private:
    DictationController m_controller;
    TranscribeLast m_transcribeLast;
    CopyTextAndAskAI m_copyText;
    ShortcutActionHandlers m_handlers;
};
