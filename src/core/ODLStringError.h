#pragma once

#include <QString>

#include <optional>

// A failure whose text arrived at run time: a server reply's "error" and "message" values.
struct ODLStringError {
    std::optional<QString> error;
    std::optional<QString> message;

    // The message if present (even when empty), else the error text, else "Unknown Error" (localized).
    QString errorDescription() const;

    friend bool operator==(const ODLStringError &, const ODLStringError &) = default;
};

inline QString errorDescription(const ODLStringError &error)
{
    return error.errorDescription();
}
