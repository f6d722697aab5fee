#pragma once

#include "app/dictation/ports/DictationError.h"

#include <optional>

// The one entry for failures the user sees (a toast).
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    virtual void showErrorDialog(const DictationError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated,
                                 bool showNeverShowAgain) = 0;
};
