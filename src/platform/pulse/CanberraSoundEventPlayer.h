#pragma once

#include "platform/SoundEventPlayer.h"

#include <QThreadPool>

#include <chrono>
#include <memory>
#include <mutex>

// Event sounds of the freedesktop sound theme through libcanberra (which plays through the sound
// server). libcanberra connects, loads and uploads the sample inside its play call, which can take
// long; so every call runs in order on a thread of its own, never on the caller's. The context is
// opened on the first sound, and libcanberra itself is loaded then (dlopen), not at launch.
class CanberraSoundEventPlayer : public SoundEventPlayer {
public:
    CanberraSoundEventPlayer();
    ~CanberraSoundEventPlayer() override;
    void play(const QString &soundThemeId) override;

    // Waits until every sound asked for so far was handed to the sound server (tests).
    bool waitForPending(std::chrono::milliseconds timeout);
    // The last libcanberra error text, empty when the last sound was handed over.
    QString lastError() const;

private:
    void playNow(const QByteArray &soundThemeId);

    struct ContextDestroy {
        void operator()(struct ca_context *context) const;
    };

    mutable std::mutex m_mutex;
    std::unique_ptr<struct ca_context, ContextDestroy> m_context;
    QString m_lastError;
    QThreadPool m_thread;
};
