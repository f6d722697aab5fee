#pragma once

#include "app/services/UsabilityServices.h"

#include <memory>

class LegacyPreferencesBridge;
class UsabilityManager;

// The usability warnings, their banners, the status banner and the problem report, wired to the shell.
// The manager and the bridge are made on first use, after the shell has installed its permission probes.
class SupportUsabilityServices : public UsabilityServices {
public:
    SupportUsabilityServices();
    ~SupportUsabilityServices() override;

    void checkUsability() override;
    bool isWarningActive(Warning warning) const override;
    void ensurePreferencesBridge() override;
    void requestMicrophoneAccess() override;
    void attachToContentView(ContentView &content) override;

    UsabilityManager &manager() const;
    LegacyPreferencesBridge &bridge();

private:
    mutable std::unique_ptr<UsabilityManager> m_manager;
    std::unique_ptr<LegacyPreferencesBridge> m_bridge;
};
