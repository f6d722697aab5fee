#pragma once

#include "app/dictation/ports/TextInserter.h"

#include <memory>

class AccesibilityController;
class ClipboardHelper;
class ManagedObjectContext;

// The dictation's paste step on the text delivery: the user's substitutions from the store, then
// the text typed or pasted into the application in front with the user's clipboard given back.
class DeliveryTextInserter : public TextInserter {
public:
    // `viewContext` null: the application's main store, looked up at every call.
    DeliveryTextInserter(std::shared_ptr<AccesibilityController> controller,
                         ManagedObjectContext *viewContext = nullptr);
    ~DeliveryTextInserter() override;

    // The delivery on the desktop's own parts (X11, the system clipboard).
    static std::unique_ptr<DeliveryTextInserter> create(ManagedObjectContext *viewContext = nullptr);

    QString applySubstitutions(const QString &text) override;
    void injectText(const QString &text) override;
    void putOnClipboard(const QString &text) override;

    AccesibilityController &controller() { return *m_controller; }

private:
    std::shared_ptr<AccesibilityController> m_controller;
    ManagedObjectContext *m_viewContext;
};
