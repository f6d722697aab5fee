#include "app/services/AppServicesFactory.h"

#include "app/services/AppAIExecutor.h"
#include "app/services/AudioMicrophoneServices.h"
#include "app/services/InputHotKeyServices.h"

AppServices makeAppServices()
{
    AppServices services;
    services.hotKeys = std::make_unique<InputHotKeyServices>();
    services.microphone = std::make_unique<AudioMicrophoneServices>();
    // The account's token and user-information refresh are handed in once the account subsystem is here;
    // until then no AI server is asked (no token) and the refresh brings nothing new.
    services.dictation.aiExecutor = std::make_unique<AppAIExecutor>(
        [] { return std::optional<QString>(); }, [](const QString &, bool, std::function<void()> done) { done(); });
    // Account, transcription, overlays and the usability warnings: not in this build yet.
    services.completeWithDefaults();
    return services;
}
