#include "app/services/AppServicesFactory.h"

#include "app/dictation/adapters/AudioUploadManagerUploader.h"
#include "app/services/AudioMicrophoneServices.h"
#include "app/services/InputHotKeyServices.h"
#include "app/services/TranscriptionAppServices.h"

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    // Transcription: the account side (token, user-information refresh) is wired here once it lands;
    // until then uploads carry no token and the server list is the stored one.
    auto transcription = std::make_unique<TranscriptionAppServices>(TranscriptionAppServices::TokenProvider{},
                                                                    BalancingManager::RefreshFunction{});
    services.dictation.uploaderFactory =
        std::make_unique<AudioUploadManagerUploaderFactory>(transcription->environment());
    services.transcription = std::move(transcription);
    // Account, overlays and the usability warnings: not in this build yet.
    services.completeWithDefaults();
    return services;
}
