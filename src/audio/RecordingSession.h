#pragma once

#include "audio/PowerMeter.h"
#include "audio/SampleRing.h"
#include "audio/media/OpusCafWriter.h"
#include "platform/AudioCapture.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The state a RecordingAudio shares with its work items and the capture thread. The capture callback
// only measures and pushes samples into the ring; the worker drains it into the writer, so a slow disk
// never holds up the sound server's thread. Stopping the stream ends the callbacks before the worker
// drains the rest and finishes the writer.
struct RecordingSession {
    QString path;
    std::shared_ptr<AudioCapture> capture;

    std::atomic<bool> ownerGone{false};
    // Worker: hands the end of the recording to the owner on the GUI thread.
    std::function<void(bool success, const std::optional<QString> &writeError)> deliver;
    std::atomic<bool> completed{false}; // the completion was sent (or must never be)

    // Worker only.
    std::unique_ptr<OpusCafWriter> writer;
    std::unique_ptr<AudioCaptureStream> stream;
    std::chrono::steady_clock::time_point recordCalled;
    std::chrono::steady_clock::time_point streamStarted;
    std::optional<QString> writeError; // first writer error
    std::vector<float> drainBuffer;

    // About eight seconds at 16 kHz: the worker may fall that far behind before samples are lost.
    SampleRing ring{1u << 17};
    std::atomic<bool> drainPosted{false};
    std::atomic<long long> samplesDropped{0};

    PowerMeter meter;
    std::atomic<bool> recording{false};
    std::atomic<bool> streamFailed{false};
    std::atomic<long long> samplesCaptured{0};
    std::atomic<long long> firstSampleMicros{-1};

    std::mutex progressMutex;
    std::condition_variable progress;
};
