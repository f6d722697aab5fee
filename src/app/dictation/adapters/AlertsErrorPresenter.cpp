/*
 * Maps a DictationError onto the app's alert type. A localized or string error converts through
 * AlertError::from, and anything else is built from its code and both descriptions. The status
 * code and both flags pass through unchanged.
 */
#include "app/dictation/adapters/AlertsErrorPresenter.h"

#include "core/alerts/ErrorAlerts.h"

void AlertsErrorPresenter::showErrorDialog(const DictationError &error, std::optional<qint64> statusCode,
                                           bool showEvenIfRepeated, bool showNeverShowAgain)
{
    AlertError alert;
    if (const auto *localized = std::get_if<ODLLocalizedError>(&error.source))
        alert = AlertError::from(*localized);
    else if (const auto *message = std::get_if<ODLStringError>(&error.source))
        alert = AlertError::from(*message);
    else
        alert = AlertError{error.code, error.localizedDescription, error.debugDescription};
    AppHelpers::showErrorDialog(alert, statusCode, showEvenIfRepeated, showNeverShowAgain);
}
