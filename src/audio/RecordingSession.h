#pragma once

#include "audio/PowerMeter.h"
#include "audio/media/OpusCafWriter.h"
#include "platform/AudioCapture.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// The state a RecordingAudio shares with its work items and the capture thread. The stream and the
// writer are touched by the worker, and by the capture callback while the stream runs; stopping the
// stream ends the callbacks before the worker finishes the writer.
struct RecordingSession {
    QString path;
    std::shared_ptr<AudioCapture> capture;

    std::atomic<bool> ownerGone{false};
    std::atomic<bool> completed{false}; // the completion was sent (or must never be)

    // Worker only (the capture callback uses the writer while the stream runs).
    std::unique_ptr<OpusCafWriter> writer;
    std::unique_ptr<AudioCaptureStream> stream;
    std::chrono::steady_clock::time_point recordCalled;
    std::chrono::steady_clock::time_point streamStarted;
    std::optional<QString> writeError; // first writer error, from the capture thread

    PowerMeter meter;
    std::atomic<bool> recording{false};
    std::atomic<bool> streamFailed{false};
    std::atomic<long long> samplesCaptured{0};
    std::atomic<long long> firstSampleMicros{-1};

    std::mutex progressMutex;
    std::condition_variable progress;
};
