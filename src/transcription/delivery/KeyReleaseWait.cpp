/*
 * Polls the key state every 20 ms on single-shot timers bound to this object. `next` runs once,
 * with true when no non-modifier key is down or there is no poster, and it is dropped if the wait
 * is destroyed first.
 */
#include "transcription/delivery/KeyReleaseWait.h"

#include "platform/KeyChordPoster.h"

#include <QTimer>

namespace {
constexpr std::chrono::milliseconds kPollGap{20};
}

KeyReleaseWait::KeyReleaseWait(std::shared_ptr<KeyChordPoster> keys, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_keys(std::move(keys)), m_limit(limit)
{
}

void KeyReleaseWait::whenKeysAreUp(std::function<void(bool released)> next)
{
    poll(std::move(next), {});
}

void KeyReleaseWait::poll(std::function<void(bool)> next, std::chrono::milliseconds waited)
{
    // The limit is checked before the keys, so a limit of 0 reports false even with nothing held;
    // with 3000 ms the keys are checked at most 150 times.
    if (waited >= m_limit) {
        next(false);
        return;
    }
    if (!m_keys || !m_keys->keyOtherThanModifierHeld()) {
        next(true);
        return;
    }
    QTimer::singleShot(kPollGap, this,
                       [this, next = std::move(next), waited]() mutable { poll(std::move(next), waited + kPollGap); });
}
