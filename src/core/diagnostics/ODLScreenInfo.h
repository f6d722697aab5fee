#pragma once

#include <QByteArray>

#include <optional>

// One attached screen as the account backend receives it.
struct ODLScreenInfo {
    double width = 0; // frame width in logical pixels ("points")
    double height = 0;
    bool isPrimary = false;
    double scaling = 1; // device pixel ratio

    // {"width":…,"height":…,"is_primary":…,"scaling":…}, keys in this order.
    QByteArray toJson() const;
    static std::optional<ODLScreenInfo> fromJson(const QByteArray &json);

    friend bool operator==(const ODLScreenInfo &, const ODLScreenInfo &) = default;
};
