#pragma once

#include <memory>

// Which application holds the PRIMARY selection (the text selected last, in whatever window),
// told against the application whose window is active. A toolkit often holds the selection
// through a hidden window of its own, so this compares applications, not windows.
class SelectionOwner {
public:
    enum class Holder {
        activeApplication, // the application in front
        otherApplication,  // another one, or nothing is active to compare with
        nobody,            // no selection, or no desktop to ask
    };

    virtual ~SelectionOwner() = default;

    virtual Holder primaryHolder() = 0;

    // X11 when a display answers; otherwise every answer is `nobody`.
    static std::unique_ptr<SelectionOwner> create();
};
