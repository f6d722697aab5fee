/*
 * Bundles references to every outside service the dictation flow calls. Copying the struct copies
 * only the references, so TranscribeLast can keep its own copy by value while every copy reaches
 * the same services and owns none of them.
 */
#pragma once

#include "ai/AIExecutor.h"
#include "app/dictation/ports/ContinuousSpeech.h"
#include "app/dictation/ports/DictationAppState.h"
#include "app/dictation/ports/DictationMicrophone.h"
#include "app/dictation/ports/DictationRecorderFactory.h"
#include "app/dictation/ports/DictationSettings.h"
#include "app/dictation/ports/ErrorPresenter.h"
#include "app/dictation/ports/FrontmostApplications.h"
#include "app/dictation/ports/HistoryWriter.h"
#include "app/dictation/ports/MainWindowOpener.h"
#include "app/dictation/ports/MonotonicClock.h"
#include "app/dictation/ports/OverlayPresenter.h"
#include "app/dictation/ports/SelectionClipboard.h"
#include "app/dictation/ports/SoundPlayer.h"
#include "app/dictation/ports/StatusImageDisplay.h"
#include "app/dictation/ports/TextInserter.h"
#include "app/dictation/ports/TranscriptionUploader.h"
#include "app/dictation/ports/TranscriptionUploaderFactory.h"

// Everything the dictation flow calls in other subsystems. The owner (AppDelegate, or a test)
// keeps every service alive for as long as the flow.
struct DictationServices {
    DictationAppState &appState;
    DictationSettings &settings;
    DictationMicrophone &microphone;
    // TranscribeLast also asks this whether a history path is one of the app's recordings before
    // sending it.
    DictationRecorderFactory &recorders;
    // A single uploader, unlike the factory below.
    TranscriptionUploader &uploader;
    // Makes a fresh uploader for each request; TranscribeLast takes one per re-transcription, so
    // several can run at once.
    TranscriptionUploaderFactory &uploaders;
    TextInserter &inserter;
    AIExecutor &ai;
    OverlayPresenter &overlays;
    StatusImageDisplay &statusImage;
    HistoryWriter &history;
    SoundPlayer &sounds;
    FrontmostApplications &frontmost;
    ErrorPresenter &alerts;
    ContinuousSpeech &continuousSpeech;
    MainWindowOpener &windows;
    SelectionClipboard &clipboard;
    MonotonicClock &clock;
};
