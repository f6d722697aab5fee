#pragma once

#include "core/alerts/ODLToastViewWarningLevel.h"

#include <QString>

#include <functional>
#include <optional>

// Everything one toast card shows and does.
struct ODLToastRequest {
    std::optional<QString> messageTitle;
    QString messageText; // also the key of the never-show list
    std::optional<qint64> statusCode;
    bool showNeverShowAgain = false;
    std::function<void()> tapAction; // run when the card is clicked, before the toasts close
    std::optional<QString> tapActionText;
    std::optional<ODLToastViewWarningLevel> warningLevel;
    bool adjustForColorScheme = false;
};
