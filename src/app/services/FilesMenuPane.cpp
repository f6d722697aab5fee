/*
 * Builds the Files tab's widget around a new upload manager and ties it to the shared application
 * state in both directions. The environment's callbacks read internet availability from the state
 * and record each started request id there. The model's processing and tab-request signals update
 * the state. A change of the globally cancelled request id is passed to the model's
 * handleGlobalCancel.
 */
#include "app/services/FilesMenuPane.h"

#include "app/AppState.h"
#include "core/system/SystemServices.h"
#include "files/FilesMenuView.h"
#include "files/FilesMenuViewModel.h"
#include "platform/ClipboardAccess.h"
#include "transcription/AudioUploadManager.h"
#include "transcription/delivery/ClipboardHelper.h"

QWidget *makeFilesMenuPane(const UploadEnvironment &uploadEnvironment)
{
    AppState &state = AppState::shared();
    FilesMenuEnvironment environment;
    environment.internetAvailable = [] { return AppState::shared().internetAvailable(); };
    environment.requestInitiated = [](const QUuid &id) { AppState::shared().setLastGloballyInitiatedRequestID(id); };
    auto clipboard = std::make_shared<ClipboardHelper>(ClipboardAccess::create(), AppHelpers::keyChordPoster());
    auto *view = new FilesMenuView(std::make_unique<AudioUploadManager>(uploadEnvironment), std::move(environment),
                                   std::move(clipboard));
    // The model lives inside the view. The connections below use it as sender, receiver or
    // context, so Qt drops them when it is destroyed.
    FilesMenuViewModel *model = &view->model();
    QObject::connect(model, &FilesMenuViewModel::processingChanged, &state, &AppState::setFilesMenuIsProcessing);
    QObject::connect(model, &FilesMenuViewModel::filesTabRequested, &state,
                     [] { AppState::shared().setSelectedContentViewTab(ContentViewTab::files); });
    // The cancelled id is read from the state when the signal fires, not when the connection is
    // made.
    QObject::connect(&state, &AppState::lastGloballyCancelledRequestIDChanged, model,
                     [model] { model->handleGlobalCancel(AppState::shared().lastGloballyCancelledRequestID()); });
    return view;
}
