/*
 * Slots already set are kept and the dictation ports are left alone. After this call every service
 * pointer is non-null, so callers can use each slot directly.
 */
#include "app/services/AppServices.h"

void AppServices::completeWithDefaults()
{
    if (!hotKeys)
        hotKeys = std::make_unique<HotKeyServices>();
    if (!microphone)
        microphone = std::make_unique<MicrophoneServices>();
    if (!account)
        account = std::make_unique<AccountServices>();
    if (!transcription)
        transcription = std::make_unique<TranscriptionServices>();
    if (!overlays)
        overlays = std::make_unique<OverlayServices>();
    if (!usability)
        usability = std::make_unique<UsabilityServices>();
    if (!aiItems)
        aiItems = std::make_unique<AIItemServices>();
    if (!settingsPanes)
        settingsPanes = std::make_unique<SettingsPaneServices>();
}
