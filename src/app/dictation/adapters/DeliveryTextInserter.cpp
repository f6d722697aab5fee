#include "app/dictation/adapters/DeliveryTextInserter.h"

#include "core/UserDefaults.h"
#include "core/system/SystemServices.h"
#include "platform/ClipboardAccess.h"
#include "platform/TextTyper.h"
#include "transcription/delivery/AccesibilityController.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"
#include "transcription/delivery/SubstitutionEngine.h"

DeliveryTextInserter::DeliveryTextInserter(std::shared_ptr<AccesibilityController> controller,
                                           ManagedObjectContext *viewContext)
    : m_controller(std::move(controller)), m_viewContext(viewContext)
{
}

DeliveryTextInserter::~DeliveryTextInserter() = default;

std::unique_ptr<DeliveryTextInserter> DeliveryTextInserter::create(ManagedObjectContext *viewContext)
{
    auto keys = AppHelpers::keyChordPoster();
    auto clipboard = std::make_shared<ClipboardHelper>(ClipboardAccess::create(), keys);
    auto classifier =
        std::make_shared<FrontmostAppClassifier>(AppHelpers::windowSystem(), AppHelpers::runningApplications());
    auto controller = std::make_shared<AccesibilityController>(clipboard, keys, TextTyper::create(), classifier,
                                                               UserDefaults::standard());
    return std::make_unique<DeliveryTextInserter>(std::move(controller), viewContext);
}

QString DeliveryTextInserter::applySubstitutions(const QString &text)
{
    return m_viewContext ? ::applySubstitutions(*m_viewContext, text) : ::applySubstitutions(text);
}

void DeliveryTextInserter::injectText(const QString &text)
{
    m_controller->injectTextViaPaste(text);
}

void DeliveryTextInserter::putOnClipboard(const QString &text)
{
    m_controller->clipboardHelper().setString(text, QStringLiteral("performPasting()"));
}
