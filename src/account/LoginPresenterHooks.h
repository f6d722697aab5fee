#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the login presenter needs of the application shell; an empty hook is "not there".
struct LoginPresenterHooks {
    // AppState.internetAvailable (absent: available).
    std::function<bool()> internetAvailable;
    // The status banner: the message, and the seconds it stays (none: until cleared).
    std::function<void(const QString &message, std::optional<double> timeoutSeconds)> showStatusBanner;
    std::function<void()> clearStatusBanner;
    // AppState.lastKnownErrorLocalizedDescription = none.
    std::function<void()> clearLastKnownErrorLocalizedDescription;
};
