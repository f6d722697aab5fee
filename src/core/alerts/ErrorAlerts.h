#pragma once

#include "core/alerts/AlertError.h"

#include <optional>

namespace AppHelpers {

// The one way to show a failure to the user: a red toast on every screen. Callable from any
// thread; returns at once and shows from the main thread's event loop. An offline error
// (AlertError::kNotConnectedToInternetCode) is only logged; a message equal to the last one shown
// is skipped unless `showEvenIfRepeated`. An error whose diagnostic text contains "Unauthorized"
// gets a "Log Out" card.
void showErrorDialog(const std::optional<AlertError> &error, std::optional<qint64> statusCode = std::nullopt,
                     bool showEvenIfRepeated = false, bool showNeverShowAgain = false);

// The main-thread half of showErrorDialog (called only by it, and by tests).
void showAlertForError(const AlertError &error, const QString &message, bool showEvenIfRepeated,
                       std::optional<qint64> statusCode, bool showNeverShowAgain);

} // namespace AppHelpers
