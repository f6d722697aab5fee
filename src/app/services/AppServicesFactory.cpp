/*
 * Builds every service and links them. The account's static token and refresh functions feed both
 * the transcription services and the AI executor, and the transcription environment feeds the
 * uploader factory. The AI executor's catalogue and completion client feed the overlays, the AI
 * item services, the settings panes and the account's AI list targets. The dictation ports end up
 * owning the executor, while the others keep raw pointers or references to it.
 */
#include "app/services/AppServicesFactory.h"

#include "app/dictation/adapters/AudioUploadManagerUploader.h"
#include "app/dictation/adapters/DeliveryTextInserter.h"
#include "app/services/AccountServicesImpl.h"
#include "app/services/AppAIExecutor.h"
#include "app/services/AudioMicrophoneServices.h"
#include "app/services/CatalogueAIItemServices.h"
#include "app/services/InputHotKeyServices.h"
#include "app/services/PanelOverlayServices.h"
#include "app/services/SettingsPaneServicesImpl.h"
#include "app/services/SupportUsabilityServices.h"
#include "app/services/TranscriptionAppServices.h"

#include <QPointer>

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    services.account = std::make_unique<AccountServicesImpl>();

    auto transcription =
        std::make_unique<TranscriptionAppServices>(&AccountServicesImpl::token, &AccountServicesImpl::refreshAndReport);
    // The environment is read before the transcription services are moved into their slot.
    services.dictation.uploaderFactory =
        std::make_unique<AudioUploadManagerUploaderFactory>(transcription->environment());
    services.transcription = std::move(transcription);
    services.dictation.textInserter = DeliveryTextInserter::create();

    auto ai = std::make_unique<AppAIExecutor>(&AccountServicesImpl::token, &AccountServicesImpl::refreshAndWait);
    auto overlays = std::make_unique<PanelOverlayServices>();
    // The catalogue is fetched on each call, so it is not built until the overlays first ask for
    // it.
    overlays->setCatalogueProvider([executor = ai.get()] { return &executor->intelligenceViewModel(); });
    services.overlays = std::move(overlays);
    // The guarded pointer becomes null if the manager is destroyed, so a user-information reply
    // that arrives after that is dropped.
    const QPointer<IntelligenceManager> manager(&ai->intelligenceManager());
    AccountServicesImpl::setAIListTargets(
        [manager](const QJsonArray &models) {
            if (manager)
                manager->setAIModelItemsFromJson(models);
        },
        [manager](const QJsonArray &servers) {
            if (manager)
                manager->setAIServerItemsFromJson(servers);
        });
    services.aiItems = std::make_unique<CatalogueAIItemServices>(*ai);
    services.settingsPanes = std::make_unique<SettingsPaneServicesImpl>(ai.get());
    // Moved last because the lines above still dereference ai. The raw pointers taken earlier stay
    // valid, since moving the unique_ptr does not move the object.
    services.dictation.aiExecutor = std::move(ai);

    services.usability = std::make_unique<SupportUsabilityServices>();
    // Every slot is set above, so this call leaves them all as they are.
    services.completeWithDefaults();
    return services;
}
