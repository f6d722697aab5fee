#pragma once

#include "app/services/TranscriptionServices.h"
#include "transcription/BalancingManager.h"
#include "transcription/UploadEnvironment.h"

#include <memory>

class AudioUploadManager;

// TranscriptionServices on the transcription subsystem. The account side is injected: the token
// provider (AccountTokenStore.getToken()) and the user-information refresh.
class TranscriptionAppServices : public TranscriptionServices {
public:
    using TokenProvider = std::function<std::optional<QString>()>;

    TranscriptionAppServices(TokenProvider token, BalancingManager::RefreshFunction refresh);
    ~TranscriptionAppServices() override;

    void createUploadManager() override;
    void takeBalancingManager() override;
    void initializeBalancingIfNeeded(const QString &caller, bool force) override;
    QWidget *createFilesMenuView() override;

    // What every upload manager of the application is made with (the dictation's uploaders too).
    const UploadEnvironment &environment() const { return m_environment; }
    AudioUploadManager *uploadManager() const { return m_uploadManager.get(); }

    // The application's upload environment: token, network state and history on the real subsystems.
    static UploadEnvironment applicationEnvironment(TokenProvider token);

private:
    UploadEnvironment m_environment;
    BalancingManager::RefreshFunction m_refresh;
    std::unique_ptr<AudioUploadManager> m_uploadManager;
};
