/*
 * Implements TextInserter on the text delivery's AccesibilityController. The controller is either
 * given up front or built by a factory on the first paste or clipboard call. The factory from
 * create wires a ClipboardHelper, the key-chord poster, a text typer and a frontmost-app
 * classifier into the controller, with the standard user defaults. Substitutions use the given
 * view context, or the overload without a context when none was given.
 */
#include "app/dictation/adapters/DeliveryTextInserter.h"

#include "core/UserDefaults.h"
#include "core/system/SystemServices.h"
#include "platform/ClipboardAccess.h"
#include "platform/TextTyper.h"
#include "transcription/delivery/AccesibilityController.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"
#include "transcription/delivery/SubstitutionEngine.h"

#include <utility>

DeliveryTextInserter::DeliveryTextInserter(std::shared_ptr<AccesibilityController> controller,
                                           ManagedObjectContext *viewContext)
    : m_controller(std::move(controller)), m_viewContext(viewContext)
{
}

DeliveryTextInserter::DeliveryTextInserter(ControllerFactory makeController, ManagedObjectContext *viewContext)
    : m_makeController(std::move(makeController)), m_viewContext(viewContext)
{
}

DeliveryTextInserter::~DeliveryTextInserter() = default;

std::unique_ptr<DeliveryTextInserter> DeliveryTextInserter::create(ManagedObjectContext *viewContext)
{
    return std::make_unique<DeliveryTextInserter>(
        [] {
            auto keys = AppHelpers::keyChordPoster();
            auto clipboard = std::make_shared<ClipboardHelper>(ClipboardAccess::create(), keys);
            auto classifier =
                std::make_shared<FrontmostAppClassifier>(AppHelpers::windowSystem(), AppHelpers::runningApplications());
            return std::make_shared<AccesibilityController>(clipboard, keys, TextTyper::create(), classifier,
                                                            UserDefaults::standard());
        },
        viewContext);
}

AccesibilityController &DeliveryTextInserter::controller()
{
    // The factory runs at most once, because std::exchange empties it before it is called and
    // later calls reuse m_controller. When a controller is given at construction, the factory is
    // never used.
    if (!m_controller)
        m_controller = std::exchange(m_makeController, nullptr)();
    return *m_controller;
}

QString DeliveryTextInserter::applySubstitutions(const QString &text)
{
    return m_viewContext ? ::applySubstitutions(*m_viewContext, text) : ::applySubstitutions(text);
}

void DeliveryTextInserter::injectText(const QString &text)
{
    controller().injectTextViaPaste(text);
}

void DeliveryTextInserter::putOnClipboard(const QString &text)
{
    // The label string is handed to the clipboard helper together with the text.
    controller().clipboardHelper().setString(text, QStringLiteral("performPasting()"));
}
