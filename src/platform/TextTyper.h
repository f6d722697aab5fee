#pragma once

#include <QString>

#include <memory>

// Types text into the window that has the keyboard focus, key by key, as if the user typed it.
class TextTyper {
public:
    struct Result {
        int typed = 0;   // characters posted
        int skipped = 0; // characters no key could be made to type (control characters, no spare key)
    };

    virtual ~TextTyper() = default;

    virtual bool isAvailable() const = 0;

    // Blocks the calling thread until the last key has reached the display server, so call it off
    // the GUI thread. Not for two threads at once.
    virtual Result typeText(const QString &text) = 0;

    // The desktop's own implementation (XTest on X11); one whose isAvailable() is false without a display.
    static std::unique_ptr<TextTyper> create();
};
