#include "app/services/AppServicesFactory.h"

#include "app/services/AccountServicesImpl.h"
#include "app/services/AudioMicrophoneServices.h"
#include "app/services/InputHotKeyServices.h"

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    services.account = std::make_unique<AccountServicesImpl>();
    // Transcription, overlays and the usability warnings: not in this build yet.
    services.completeWithDefaults();
    return services;
}
