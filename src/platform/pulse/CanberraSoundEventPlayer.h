#pragma once

#include "platform/SoundEventPlayer.h"

#include <canberra.h>

#include <memory>
#include <mutex>

// Event sounds of the freedesktop sound theme through libcanberra (which plays through the sound
// server). The context is opened on the first sound.
class CanberraSoundEventPlayer : public SoundEventPlayer {
public:
    CanberraSoundEventPlayer();
    void play(const QString &soundThemeId) override;

    // The last libcanberra error text, empty when the last sound was handed over.
    QString lastError() const;

private:
    struct ContextDestroy {
        void operator()(ca_context *context) const { ca_context_destroy(context); }
    };

    mutable std::mutex m_mutex;
    std::unique_ptr<ca_context, ContextDestroy> m_context;
    QString m_lastError;
};
