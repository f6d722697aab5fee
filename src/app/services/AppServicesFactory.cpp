#include "app/services/AppServicesFactory.h"

#include "app/services/AudioMicrophoneServices.h"
#include "app/services/InputHotKeyServices.h"
#include "app/services/PanelOverlayServices.h"

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    services.overlays = std::make_unique<PanelOverlayServices>();
    // Account, transcription and the usability warnings: not in this build yet.
    services.completeWithDefaults();
    return services;
}
