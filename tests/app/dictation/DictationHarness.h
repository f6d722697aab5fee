#pragma once

#include "DictationDoubles.h"

#include "app/dictation/DictationFlow.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>

// One flow over a full set of doubles, with the steps a user takes.
struct DictationHarness {
    FakeAppState appState;
    FakeSettings settings;
    FakeMicrophone microphone;
    FakeRecorderFactory recorders;
    FakeUploader uploader;
    FakeUploaderFactory uploaders;
    FakeInserter inserter;
    FakeAI ai;
    FakeOverlays overlays;
    FakeStatusImage statusImage;
    FakeHistory history;
    FakeSounds sounds;
    FakeFrontmost frontmost;
    FakeAlerts alerts;
    FakeContinuousSpeech continuousSpeech;
    FakeWindows windows;
    FakeClipboard clipboard;
    FakeClock clock;
    std::unique_ptr<DictationFlow> flow;

    // `realAI`: an AI executor to run in place of the double (the double then sees nothing).
    explicit DictationHarness(AIExecutor *realAI = nullptr)
    {
        flow = std::make_unique<DictationFlow>(DictationServices{
            appState, settings, microphone, recorders, uploader, uploaders, inserter, realAI ? *realAI : ai, overlays,
            statusImage, history, sounds, frontmost, alerts, continuousSpeech, windows, clipboard, clock});
    }

    DictationController &controller() { return flow->controller(); }
    ShortcutActionHandlers &handlers() { return flow->handlers(); }
    AppActivity status() { return controller().appStatus(); }

    // Runs what the flow queued for the GUI thread.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    static DictationShortcut shortcut(ShortcutAction action, bool hold = true,
                                      std::optional<QString> itemId = std::nullopt,
                                      std::optional<QString> completionType = std::nullopt)
    {
        DictationShortcut s;
        s.uuid = QUuid::createUuid();
        s.shortcutActionRawValue = rawValue(action);
        s.hold = hold;
        s.intelligenceActionItemIdString = std::move(itemId);
        s.intelligenceActionCompletionType = std::move(completionType);
        return s;
    }

    void press(const DictationShortcut &s)
    {
        handlers().keyDown(s);
        drain();
    }
    void release(const DictationShortcut &s)
    {
        handlers().keyUp(s);
        drain();
    }

    // Press, record for `length`, release: the recorder has been stopped, its file not yet reported.
    FakeRecorder *record(const DictationShortcut &s, std::chrono::milliseconds length = std::chrono::seconds(2))
    {
        press(s);
        FakeRecorder *recorder = recorders.last();
        clock.advance(length);
        release(s);
        return recorder;
    }

    // A whole hold dictation up to the upload: returns the recorder, whose file has been reported.
    FakeRecorder *recordAndUpload(const DictationShortcut &s)
    {
        FakeRecorder *recorder = record(s);
        recorder->finish();
        drain();
        return recorder;
    }

    static QVariantMap transcript(const QString &text, const QString &language = QStringLiteral("en"))
    {
        return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("language"), language}};
    }
};
