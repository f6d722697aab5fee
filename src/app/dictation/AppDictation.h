#pragma once

#include "app/AppDelegate.h"
#include "app/dictation/DictationFlow.h"
#include "app/dictation/adapters/AlertsErrorPresenter.h"
#include "app/dictation/adapters/AppDelegateDictationAdapter.h"
#include "app/dictation/adapters/AppStateDictationAdapter.h"
#include "app/dictation/adapters/ClipboardHelperSelectionClipboard.h"
#include "app/dictation/adapters/FlowShortcutActionHandler.h"
#include "app/dictation/adapters/HistoryManagerWriter.h"
#include "app/dictation/adapters/MicrophoneManagerAdapter.h"
#include "app/dictation/adapters/RecordingAudioRecorderFactory.h"
#include "app/dictation/adapters/SoundHelperPlayer.h"
#include "app/dictation/adapters/UserDefaultsDictationSettings.h"
#include "app/dictation/adapters/WindowSystemFrontmostApplications.h"
#include "app/dictation/continuous/ContinuousSpeechManager.h"
#include "app/dictation/ports/SteadyMonotonicClock.h"

#include <QObject>
#include <QPointer>

#include <memory>

// The dictation flow on the application's real subsystems. AppDelegate (or main) makes one after
// the delegate exists and calls install() before applicationDidFinishLaunching(): the delegate's flow methods and the
// shortcut actions of the hot-key subsystem then run the flow. The upload, text delivery, AI and continuous speech
// come from the delegate's services (DictationPorts), which must supply the upload and the AI; text delivery
// defaults to the real one.
class AppDictation : public QObject {
    Q_OBJECT

public:
    explicit AppDictation(AppDelegate &delegate, QObject *parent = nullptr);
    ~AppDictation() override;

    // Installs the flow into AppDelegate's dictation hooks and the hot-key subsystem's action
    // handler, and mirrors the activity state into the delegate (tray image and cancel entry).
    void install();
    // The delegate's entry points into one controller and its continuous speech mode.
    static AppDelegate::DictationHooks delegateHooks(DictationController &controller,
                                                     ContinuousSpeech &continuousSpeech);

    DictationFlow &flow() { return *m_flow; }
    std::shared_ptr<ShortcutActionHandler> actionHandler() const { return m_actionHandler; }

private:
    AppDelegate &m_delegate;
    QPointer<AppDelegate> m_delegateAlive;
    AppStateDictationAdapter m_appState;
    UserDefaultsDictationSettings m_settings;
    MicrophoneManagerAdapter m_microphone;
    RecordingAudioRecorderFactory m_recorders;
    AppDelegateDictationAdapter m_shell;
    std::unique_ptr<TranscriptionUploaderFactory> m_uploaders;
    std::unique_ptr<TranscriptionUploader> m_uploader;
    std::unique_ptr<TextInserter> m_inserter;
    std::unique_ptr<AIExecutor> m_ai;
    HistoryManagerWriter m_history;
    SoundHelperPlayer m_sounds;
    WindowSystemFrontmostApplications m_frontmost;
    AlertsErrorPresenter m_alerts;
    ClipboardHelperSelectionClipboard m_clipboard;
    SteadyMonotonicClock m_clock;
    std::unique_ptr<AudioLevelSource> m_levels;
    std::unique_ptr<ContinuousSpeechManager> m_continuousSpeech;
    std::unique_ptr<DictationFlow> m_flow;
    std::shared_ptr<FlowShortcutActionHandler> m_actionHandler;
};
