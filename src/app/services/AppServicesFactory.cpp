#include "app/services/AppServicesFactory.h"

#include "app/dictation/adapters/AudioUploadManagerUploader.h"
#include "app/services/AccountServicesImpl.h"
#include "app/services/AudioMicrophoneServices.h"
#include "app/services/InputHotKeyServices.h"
#include "app/services/SupportUsabilityServices.h"
#include "app/services/TranscriptionAppServices.h"

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    services.account = std::make_unique<AccountServicesImpl>();

    auto transcription =
        std::make_unique<TranscriptionAppServices>(&AccountServicesImpl::token, &AccountServicesImpl::refreshAndWait);
    services.dictation.uploaderFactory =
        std::make_unique<AudioUploadManagerUploaderFactory>(transcription->environment());
    services.transcription = std::move(transcription);

    services.usability = std::make_unique<SupportUsabilityServices>();

    // Overlays: not in this build yet.
    services.completeWithDefaults();
    return services;
}
