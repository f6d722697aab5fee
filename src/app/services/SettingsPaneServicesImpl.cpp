/*
 * Builds the settings panes from the application's shared managers. The Main tab combines the
 * given login view with a shortcut editor, a microphone picker and a languages view. The Settings
 * tab gets hooks into the state, the delegate, the login item, sounds and the microphone. The
 * floating-record tab reaches the overlays through the delegate's overlay services, but only when
 * those are PanelOverlayServices. Hooks that need the delegate look it up when called; without one
 * they give an idle status or no answer, or do nothing.
 */
#include "app/services/SettingsPaneServicesImpl.h"

#include "ai/IntelligenceViewModel.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/LoginItemHelper.h"
#include "app/services/AppAIExecutor.h"
#include "app/services/PanelOverlayServices.h"
#include "audio/MicrophoneManager.h"
#include "audio/SoundHelper.h"
#include "core/AppStorageStore.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/system/FrontmostApplication.h"
#include "input/EventTapManager.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"
#include "overlays/DisplayIdentifier.h"
#include "overlays/OverlayDisplayController.h"
#include "overlays/OverlayScreenController.h"
#include "ui/settings/FloatingRecordSettingsView.h"
#include "ui/settings/HotKeyEditorView.h"
#include "ui/settings/MainTabView.h"
#include "ui/settings/NewSettingsView.h"
#include "ui/settings/SelectMicrophoneView.h"
#include "ui/settings/ServerVariablesView.h"

#include <QCoreApplication>

// Created on the first call, with the application object as parent, so that call must come after
// the application object exists.
AppStorageStore &SettingsPaneServicesImpl::appStorageStore()
{
    // One for the application, shared by every pane that shows the languages.
    static AppStorageStore *store = new AppStorageStore(UserDefaults::standard(), QCoreApplication::instance());
    return *store;
}

QWidget *SettingsPaneServicesImpl::createMainTabView(QWidget *loginView)
{
    AppDelegate *delegate = AppDelegate::shared();
    // Without a delegate or its context, the persistence controller's view context is used.
    ManagedObjectContext *context = delegate ? delegate->viewContext() : nullptr;
    IntelligenceViewModel *catalogue = m_ai ? &m_ai->intelligenceViewModel() : nullptr;
    IntelligenceManager *manager = m_ai ? &m_ai->intelligenceManager() : nullptr;
    if (catalogue && manager) {
        // Items that could not be resolved before the AI lists arrived are drawn again then.
        const auto redraw = [catalogue] { catalogue->updateRows(QStringLiteral("aiListsLoaded")); };
        // Both connections use the catalogue as context, so Qt ends them when the catalogue goes
        // away.
        QObject::connect(manager, &IntelligenceManager::aiServerItemsChanged, catalogue, redraw);
        QObject::connect(manager, &IntelligenceManager::aiModelItemsChanged, catalogue, redraw);
    }
    // m_ai may be null; then there is no catalogue and no redraw wiring. The last field answers
    // whether AI lists are loaded: true without a manager, or once either list has items. For
    // example, no server items and two model items gives true.
    const ShortcutEditorEnvironment environment{
        context ? *context : PersistenceController::shared().viewContext(),
        KeyboardShortcutManager::shared(),
        MouseShortcutManager::shared(),
        EventTapManager::shared(),
        appStorageStore(),
        catalogue,
        [manager] { return !manager || !manager->aiServerItems().isEmpty() || !manager->aiModelItems().isEmpty(); },
    };
    // The setup callback gives true only on its first call in the application, by setting a flag
    // in the shared state; every later call gives false.
    auto *editor = new HotKeyEditorView(environment, [] {
        AppState &state = AppState::shared();
        if (state.hotKeyEditorViewDidSetup())
            return false;
        state.setHotKeyEditorViewDidSetup(true);
        return true;
    });
    // Without a delegate the recording status is nullopt; otherwise it is whether the delegate is
    // recording.
    auto *microphone = new SelectMicrophoneView(MicrophoneManager::shared(), []() -> std::optional<bool> {
        AppDelegate *app = AppDelegate::shared();
        if (!app)
            return std::nullopt;
        return app->appStatus() == AppActivity::recording;
    });
    auto *languages = new ServerVariablesView(appStorageStore());
    return new MainTabView(loginView, editor, microphone, languages);
}

QWidget *SettingsPaneServicesImpl::createSettingsView()
{
    NewSettingsView::Hooks hooks;
    hooks.showStatusBanner = [](const QString &message, double seconds) {
        // The time-out first: the banner starts its timer when the message arrives.
        AppState::shared().setStatusBannerViewTimeoutSeconds(seconds);
        AppState::shared().setStatusBannerViewMessage(message);
    };
    hooks.toggleDockIconVisibility = [] {
        if (AppDelegate *app = AppDelegate::shared())
            app->toggleDockIconVisibility();
    };
    // The login item helper's result is passed back to the pane.
    hooks.setLoginItem = [](bool enabled) { return LoginItemHelper::setLoginItem(enabled); };
    hooks.playSound = [](const QString &name) { SoundHelper::shared().playSound(name); };
    hooks.maximizeSelectedMicrophone = [] { MicrophoneManager::shared().maximizeSelectedMicrophoneVolume(); };
    return new NewSettingsView(UserDefaults::standard(), std::move(hooks));
}

QWidget *SettingsPaneServicesImpl::createFloatingRecordSettingsView()
{
    AppDelegate *delegate = AppDelegate::shared();
    // The cast gives null when the delegate's overlays are not PanelOverlayServices. That leaves
    // every overlay hook below doing nothing and the menu model null.
    auto *overlays = delegate ? dynamic_cast<PanelOverlayServices *>(delegate->services().overlays.get()) : nullptr;
    // The overlay display exists once the panels are built, which may come after the window.
    const auto display = [overlays]() -> OverlayDisplayController * {
        return overlays ? overlays->displayController() : nullptr;
    };
    FloatingRecordSettingsView::Hooks hooks;
    hooks.appStatus = [] {
        const AppDelegate *app = AppDelegate::shared();
        return app ? app->appStatus() : AppActivity::idle;
    };
    hooks.currentDisplayID = [] { return DisplayIdentifier::uniqueID(AppHelpers::screenContainingMouse()); };
    hooks.lastShownOverlayType = [display]() -> std::optional<OverlayType> {
        OverlayDisplayController *shown = display();
        return shown ? shown->lastShownOverlayType() : std::nullopt;
    };
    // A preview shows the type with the app's focus kept, even while idle.
    hooks.showOverlayForPreview = [display](OverlayType type) {
        if (OverlayDisplayController *shown = display())
            shown->showOverlay(type, true, true);
    };
    hooks.removeOverlay = [display](bool force, bool preserveAppFocus) {
        if (OverlayDisplayController *shown = display())
            shown->removeOverlay(force, preserveAppFocus);
    };
    hooks.resetOverlayPlacement = [display] {
        if (OverlayDisplayController *shown = display())
            shown->resetOverlayPlacement();
    };
    // The screen controller is looked up on each call, since it too exists only after the panels
    // are built.
    hooks.addCancelButtons = [overlays] {
        if (OverlayScreenController *screens = overlays ? overlays->screenController() : nullptr)
            screens->addCancelButtons();
    };
    hooks.removeCancelButtons = [overlays] {
        if (OverlayScreenController *screens = overlays ? overlays->screenController() : nullptr)
            screens->removeCancelButtons();
    };
    // menuModel() may build the radial menu's model now if a catalogue is there; otherwise the
    // pane gets null.
    return new FloatingRecordSettingsView(UserDefaults::standard(), overlays ? overlays->menuModel() : nullptr,
                                          m_ai ? &m_ai->intelligenceViewModel() : nullptr, std::move(hooks));
}
