#pragma once

#include "app/dictation/ports/ErrorPresenter.h"

// Failures shown through the application's error alerts (toasts).
class AlertsErrorPresenter : public ErrorPresenter {
public:
    void showErrorDialog(const DictationError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated,
                         bool showNeverShowAgain) override;
};
