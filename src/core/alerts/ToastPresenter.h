#pragma once

#include "core/alerts/ODLToastRequest.h"

// Owns the open toast windows (the application delegate holds one).
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;

    // Closes every open toast window, on all screens.
    virtual void removeODLToast() = 0;

    // Opens one card window centred on every screen. Does not close earlier ones.
    virtual void showOnEveryScreen(const ODLToastRequest &request) = 0;
};
