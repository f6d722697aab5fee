#pragma once

#include "app/dictation/ports/DictationOverlay.h"

// The overlay panels and the floating button.
class OverlayPresenter {
public:
    virtual ~OverlayPresenter() = default;

    // False until launch has built the overlay panels.
    virtual bool panelsReady() const = 0;
    virtual void showOverlay(DictationOverlay overlay) = 0;
    virtual void showAirButton() = 0;
    virtual void removeOverlay(bool force, bool preserveAppFocus) = 0;
};
