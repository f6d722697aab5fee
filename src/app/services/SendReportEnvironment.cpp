/*
 * Fills the problem-report pane's environment: the account token, the signed-in email from the
 * settings, the backend address, the log archive and folder, and callbacks that switch to the Main
 * tab and bring the application forward.
 */
#include "app/services/SendReportEnvironment.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "app/AppState.h"
#include "app/services/AccountServicesImpl.h"
#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/diagnostics/LogArchive.h"

SendReportView::Environment makeSendReportEnvironment()
{
    SendReportView::Environment environment;
    environment.token = &AccountServicesImpl::token;
    environment.userEmail = []() -> std::optional<QString> {
        const QString key = QString::fromLatin1(LoginAndRegistrationPresenter::kUserEmailKey);
        const QString email = UserDefaults::standard().stringValue(key);
        // A missing or empty stored email is reported as none.
        if (email.isEmpty())
            return std::nullopt;
        return email;
    };
    // The address and the logs folder are read once, when the environment is made; the callbacks
    // read their values each time they are called.
    environment.backendBaseURL = AppConstants::backendBaseURL();
    environment.getLogZip = [] { return LogArchive::forApplicationLog().getLogZip(); };
    environment.logsFolder = AppConstants::logsFolder();
    environment.selectMainTab = [] { AppState::shared().setSelectedContentViewTab(ContentViewTab::main); };
    environment.activateApplication = [] {
        if (const auto &activate = AppHelpers::alertHooks().activateApplication)
            activate();
    };
    return environment;
}
