/*
 * Builds the dictation flow on the application's shared subsystems and connects it to the delegate
 * and the hot-key layer. The constructor moves the delegate's DictationPorts into owned members
 * and builds the continuous speech manager. It then builds a DictationFlow that holds references
 * to the adapter members; those are declared before m_flow, so they are destroyed after it.
 * install() gives the delegate hooks bound to the flow's controller, routes recording shortcuts
 * through the shortcut manager, mirrors status changes into the delegate and registers the action
 * handler. The destructor takes the delegate hooks and the action handler back out, the handler
 * only if it is still this one.
 */
#include "app/dictation/AppDictation.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/dictation/adapters/DeliveryTextInserter.h"
#include "app/dictation/adapters/UserShortcutSnapshot.h"
#include "audio/AudioLevelTap.h"
#include "audio/MicrophoneManager.h"
#include "audio/SoundHelper.h"
#include "core/UserDefaults.h"
#include "core/store/HistoryManager.h"
#include "core/store/PersistenceController.h"
#include "core/system/SystemServices.h"
#include "input/InputHooks.h"
#include "input/KeyboardShortcutManager.h"

namespace {
// Falls back to the persistence controller's shared view context when the delegate has none, so
// the history writer and the default text inserter always get a context.
ManagedObjectContext &viewContextOf(AppDelegate &delegate)
{
    ManagedObjectContext *context = delegate.viewContext();
    return context ? *context : PersistenceController::shared().viewContext();
}

// Moves a port out of the services or stops the process with qFatal, naming the slot. The returned
// pointer is therefore never null, and the constructor dereferences it without further checks.
template <typename Port> std::unique_ptr<Port> required(std::unique_ptr<Port> port, const char *slot)
{
    // makeAppServices() fills every slot; an empty one is a wiring mistake, not a state to run in.
    if (!port)
        qFatal("AppDictation: the dictation port '%s' was not supplied", slot);
    return port;
}
} // namespace

AppDictation::AppDictation(AppDelegate &delegate, QObject *parent)
    : QObject(parent), m_delegate(delegate), m_delegateAlive(&delegate), m_appState(AppState::shared()),
      m_settings(UserDefaults::standard(), SoundHelper::shared()), m_microphone(MicrophoneManager::shared()),
      m_shell(delegate), m_history(HistoryManager::shared(), viewContextOf(delegate)), m_sounds(SoundHelper::shared()),
      m_frontmost(AppHelpers::windowSystem())
{
    // The ports are moved out of the delegate's services, so the slots are empty afterwards. A
    // second AppDictation made on the same delegate would stop at the uploader factory check.
    DictationPorts &ports = delegate.services().dictation;
    m_uploaders = required(std::move(ports.uploaderFactory), "uploaderFactory");
    // The flow gets its own uploader from the factory. Continuous speech gets a separate one
    // below, so the two do not share an uploader object.
    m_uploader = m_uploaders->makeUploader();
    m_inserter = std::move(ports.textInserter);
    // An empty text-inserter slot is allowed: the delivery inserter built on the same view context
    // takes its place.
    if (!m_inserter)
        m_inserter = DeliveryTextInserter::create(&viewContextOf(delegate));
    m_ai = required(std::move(ports.aiExecutor), "aiExecutor");
    m_levels = std::make_unique<AudioLevelTap>();
    // Both callbacks reach the controller through m_flow, which is only assigned below. They rely
    // on continuous speech not calling them before the constructor has finished.
    m_continuousSpeech = std::make_unique<ContinuousSpeechManager>(ContinuousSpeechManager::Services{
        *m_levels, m_recorders, m_uploaders->makeUploader(), m_history, m_alerts, m_settings, m_appState, m_clock,
        [this](const QString &text) { m_flow->controller().performPastingOnMainThread(text, nullptr); },
        [this] { m_flow->controller().setupMenuWithMainMenu(); }});

    // The flow receives references to the members; m_shell fills three of its service slots.
    m_flow = std::make_unique<DictationFlow>(DictationServices{
        m_appState, m_settings, m_microphone, m_recorders, *m_uploader, *m_uploaders, *m_inserter, *m_ai, m_shell,
        m_shell, m_history, m_sounds, m_frontmost, m_alerts, *m_continuousSpeech, m_shell, m_clipboard, m_clock});
    // The handler is a shared_ptr so the input services can hold it too. The destructor compares
    // against it to tell whether the installed handler is still this one.
    m_actionHandler = std::make_shared<FlowShortcutActionHandler>(m_flow->handlers(), AppState::shared());
}

AppDictation::~AppDictation()
{
    // m_delegateAlive is a QPointer: once the delegate QObject is destroyed it is null and the
    // hooks are not touched, because m_delegate would then dangle.
    if (m_delegateAlive)
        m_delegate.setDictationHooks({});
    // The input hooks are copied, edited and reinstalled as a whole. The handler is removed only
    // if nothing has replaced it since install(), so a newer handler survives this destructor.
    InputHooks input = InputServices::inputHooks();
    if (input.actionHandler == m_actionHandler) {
        input.actionHandler.reset();
        InputServices::installInputHooks(std::move(input));
    }
}

// Each hook captures the controller or continuous speech by reference, so the hooks must not
// outlive them. The destructor clears the delegate's copy for this reason.
AppDelegate::DictationHooks AppDictation::delegateHooks(DictationController &controller,
                                                        ContinuousSpeech &continuousSpeech)
{
    AppDelegate::DictationHooks hooks;
    hooks.appStatus = [&controller] { return controller.appStatus(); };
    hooks.setupMenuWithMainMenu = [&controller] { controller.setupMenuWithMainMenu(); };
    hooks.returnToIdleAfter = [&controller](const std::optional<QUuid> &runId) { controller.returnToIdleAfter(runId); };
    hooks.setupMenuWithRecording = [&controller](AppActivity activity) { controller.setupMenuWithRecording(activity); };
    hooks.setupMenuWithTranslation = [&controller] { controller.setupMenuWithTranslation(); };
    hooks.performPastingOnMainThread = [&controller](const QString &text, std::function<void(bool)> completion,
                                                     const std::optional<QUuid> &runId) {
        controller.performPastingOnMainThread(text, std::move(completion), runId);
    };
    hooks.takeCancel = [&controller] { return controller.takeCancel(); };
    hooks.isContinuousSpeechActive = [&continuousSpeech] { return continuousSpeech.isActive(); };
    hooks.stopContinuousSpeech = [&continuousSpeech] { continuousSpeech.stopMonitoring(); };
    hooks.recordAudio = [&controller] { return controller.recordAudio(); };
    hooks.prepareToQuit = [&controller](std::function<void()> ready) { controller.prepareToQuit(std::move(ready)); };
    hooks.onRecordingShortcut = [&controller](bool start, ShortcutAction action, const std::optional<QString> &itemId,
                                              const std::shared_ptr<UserShortcut> &row) {
        // The delegate passes a shortcut row; dictationShortcut() turns it into the value the
        // controller stores as the active shortcut.
        controller.onRecordingShortcut(start, action, itemId, dictationShortcut(row));
    };
    return hooks;
}

void AppDictation::install()
{
    DictationController &controller = m_flow->controller();
    // The hooks are installed first: the shortcut manager's recording callback used below goes
    // through the delegate, which must already reach this controller.
    m_delegate.setDictationHooks(delegateHooks(controller, *m_continuousSpeech));

    // The recording actions go through the shortcut layer's recording callback (the delegate's, which
    // comes back to the controller above), as every recording shortcut does once the application runs.
    m_flow->handlers().setRecordingCallback([&controller](bool start, ShortcutAction action,
                                                          const std::optional<QString> &itemId,
                                                          const DictationShortcut &shortcut) {
        // If the shortcut manager has a recording callback and the shortcut carries a row, the
        // event goes there and comes back through the delegate hook. With no callback, or no row,
        // it goes to the controller directly.
        if (const auto &callback = KeyboardShortcutManager::shared().onRecordingShortcut; callback && shortcut.row)
            callback(start, action, itemId, shortcut.row);
        else
            controller.onRecordingShortcut(start, action, itemId, shortcut);
    });

    connect(&controller, &DictationController::appStatusChanged, &m_delegate, [this](AppActivity status) {
        // The target PID is sent on every status change, with whatever the controller holds at the
        // moment the signal is emitted, and before the status itself.
        m_delegate.setTargetPID(m_flow->controller().targetPID());
        m_delegate.setAppStatus(status);
    });

    InputHooks input = InputServices::inputHooks();
    input.actionHandler = m_actionHandler;
    // The action handler is registered last: from here on, the hot-key subsystem's shortcut
    // actions run the flow.
    InputServices::installInputHooks(std::move(input));
}
