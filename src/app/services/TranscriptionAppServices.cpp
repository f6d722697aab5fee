/*
 * Implements the shell's transcription services over the transcription subsystem. One upload
 * environment is built at construction from the injected token provider and is shared by the
 * upload manager and the Files pane. The balancing manager receives the injected refresh function
 * when it is taken.
 */
#include "app/services/TranscriptionAppServices.h"

#include "app/AppState.h"
#include "app/services/FilesMenuPane.h"
#include "core/store/HistoryManager.h"
#include "transcription/AudioUploadManager.h"

#include <QUrl>

TranscriptionAppServices::TranscriptionAppServices(TokenProvider token, BalancingManager::RefreshFunction refresh)
    : m_environment(applicationEnvironment(std::move(token))), m_refresh(std::move(refresh))
{
}

TranscriptionAppServices::~TranscriptionAppServices() = default;

UploadEnvironment TranscriptionAppServices::applicationEnvironment(TokenProvider token)
{
    UploadEnvironment environment;
    environment.token = std::move(token);
    // Reads the network state at call time from the shared application state, not at construction.
    environment.internetAvailable = [] { return AppState::shared().internetAvailable(); };
    environment.history = [](HistoryManagerLogLevel level, const QString &message, const QString &filePath,
                             const QUuid &requestId) {
        // An empty path is logged without a file URL; any other path is turned into a local-file
        // URL.
        HistoryManager::shared().log(
            level, message, filePath.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(filePath)),
            requestId);
    };
    return environment;
}

void TranscriptionAppServices::createUploadManager()
{
    // Made once; later calls keep the existing manager.
    if (!m_uploadManager)
        m_uploadManager = std::make_unique<AudioUploadManager>(m_environment);
}

void TranscriptionAppServices::takeBalancingManager()
{
    BalancingManager &manager = BalancingManager::shared();
    manager.setRefreshFunction(m_refresh);
    manager.setInternetAvailableFunction([] { return AppState::shared().internetAvailable(); });
}

void TranscriptionAppServices::initializeBalancingIfNeeded(const QString &caller, bool force)
{
    BalancingManager::shared().initializeIfNeeded(caller, force);
}

QWidget *TranscriptionAppServices::createFilesMenuView()
{
    return makeFilesMenuPane(m_environment);
}
