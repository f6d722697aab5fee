#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class KeyChordPoster;

// Holds a synthetic keystroke back until the user has let go of the shortcut that asked for it:
// keys posted while a shortcut's key is still down go to our own grab, not to the window in front.
// GUI thread only; waits on timers, never blocks.
class KeyReleaseWait : public QObject {
    Q_OBJECT
public:
    KeyReleaseWait(std::shared_ptr<KeyChordPoster> keys, std::chrono::milliseconds limit, QObject *parent = nullptr);

    // Runs `next` once no key other than a modifier is down: at once when none is, from the event
    // loop otherwise. `released` is false when the limit ran out with a key still held.
    void whenKeysAreUp(std::function<void(bool released)> next);

private:
    void poll(std::function<void(bool)> next, std::chrono::milliseconds waited);

    std::shared_ptr<KeyChordPoster> m_keys;
    std::chrono::milliseconds m_limit;
};
