#pragma once

#include "app/services/AIItemServices.h"
#include "app/services/AccountServices.h"
#include "app/services/DictationPorts.h"
#include "app/services/HotKeyServices.h"
#include "app/services/MicrophoneServices.h"
#include "app/services/OverlayServices.h"
#include "app/services/SettingsPaneServices.h"
#include "app/services/TranscriptionServices.h"
#include "app/services/UsabilityServices.h"

#include <memory>

// The other subsystems as the application delegate reaches them. Each slot left empty gets the
// base class, which behaves as if that subsystem were not there.
struct AppServices {
    std::unique_ptr<HotKeyServices> hotKeys;
    std::unique_ptr<MicrophoneServices> microphone;
    std::unique_ptr<AccountServices> account;
    std::unique_ptr<TranscriptionServices> transcription;
    std::unique_ptr<OverlayServices> overlays;
    std::unique_ptr<UsabilityServices> usability;
    std::unique_ptr<AIItemServices> aiItems;
    std::unique_ptr<SettingsPaneServices> settingsPanes;
    DictationPorts dictation;

    // Fills the empty slots.
    void completeWithDefaults();
};
