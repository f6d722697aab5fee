#pragma once

#include "app/dictation/ports/TextInserter.h"

#include <functional>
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
    using ControllerFactory = std::function<std::shared_ptr<AccesibilityController>()>;
    // The controller made on first use.
    DeliveryTextInserter(ControllerFactory makeController, ManagedObjectContext *viewContext = nullptr);
    ~DeliveryTextInserter() override;

    // The delivery on the desktop's own parts (X11, the system clipboard). Its connections and typing
    // thread are opened by the first paste, not at launch.
    static std::unique_ptr<DeliveryTextInserter> create(ManagedObjectContext *viewContext = nullptr);

    QString applySubstitutions(const QString &text) override;
    void injectText(const QString &text) override;
    void putOnClipboard(const QString &text) override;

    AccesibilityController &controller();

private:
    ControllerFactory m_makeController;
    std::shared_ptr<AccesibilityController> m_controller;
    ManagedObjectContext *m_viewContext;
};
