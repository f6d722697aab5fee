/*
 * Builds the History and About panes through ContentView pane factories, and builds the tutorial
 * window's content, wiring each to the application delegate's services and state. The history
 * factory reads the delegate when it is called, not when it is installed. The delegate is captured
 * by reference, so it must outlive every use of these factories.
 */
#include "app/MainWindowPanes.h"

#include "app/AppDelegate.h"
#include "app/AppPermissionHelper.h"
#include "app/AppState.h"
#include "app/services/SupportUsabilityServices.h"
#include "app/services/TranscriptionAppServices.h"
#include "ui/history/HistoryView.h"
#include "ui/main/AboutView.h"
#include "ui/main/ContentView.h"
#include "ui/main/TutorialView.h"

namespace MainWindowPanes {

void installHistoryAndAbout(ContentView &content, AppDelegate &delegate)
{
    content.setPaneFactory(ContentViewTab::history, [&delegate]() -> QWidget * {
        HistoryEnvironment env;
        env.context = delegate.viewContext();
        env.internetAvailable = [] { return AppState::shared().internetAvailable(); };
        // Upload settings are filled only when the transcription service is a
        // TranscriptionAppServices; otherwise env.upload keeps its default.
        if (const auto *transcription =
                dynamic_cast<TranscriptionAppServices *>(delegate.services().transcription.get()))
            env.upload = transcription->environment();
        auto *history = new HistoryView(env);
        QObject::connect(&delegate, &AppDelegate::historyScrollToTopRequested, history, &HistoryView::scrollToTop);
        // history is the connection's context, so the connection ends with the pane; switching
        // back to the History tab scrolls it to the top.
        QObject::connect(&AppState::shared(), &AppState::selectedContentViewTabChanged, history,
                         [history](ContentViewTab tab) {
                             if (tab == ContentViewTab::history)
                                 history->scrollToTop();
                         });
        return history;
    });
    content.setPaneFactory(ContentViewTab::about, [] { return new AboutView; });
}

QWidget *makeTutorialView(UserTutorialItem item, AppDelegate &delegate)
{
    auto *usability = dynamic_cast<SupportUsabilityServices *>(delegate.services().usability.get());
    // Without SupportUsabilityServices there is no manager for the view, so the caller gets
    // nullptr.
    if (!usability)
        return nullptr;
    TutorialView::Hooks hooks;
    // usability is a raw pointer captured by value, so the service must outlive the TutorialView.
    hooks.requestAccess = [usability](UserTutorialItem asked) {
        switch (asked) {
        case UserTutorialItem::accessibility:
            AppPermissionHelper::isAccesibiltyEnabled(true);
            break;
        case UserTutorialItem::microphone:
            usability->requestMicrophoneAccess();
            break;
        case UserTutorialItem::screenCapture:
            AppPermissionHelper::openScreenCapturePrivacySettings();
            break;
        }
        // Usability is rechecked after every request, whichever item was asked for.
        usability->checkUsability();
    };
    hooks.close = [] {
        if (AppDelegate *shared = AppDelegate::unwrappedAppDelegate())
            shared->closeTutorialWindow();
    };
    return new TutorialView(item, usability->manager(), std::move(hooks));
}

} // namespace MainWindowPanes
