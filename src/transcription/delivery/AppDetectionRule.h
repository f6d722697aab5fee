#pragma once

#include <QString>

#include <optional>

// One row of a rule table that recognises an application by its window. Each present field must
// be contained (any letter case) in the application's value; an absent value fails a present field.
struct AppDetectionRule {
    QString name;                               // for the log only
    std::optional<QString> bundleIDContains;    // the window's WM_CLASS ("instance Class")
    std::optional<QString> appNameContains;     // the process name of the window's owner
    std::optional<QString> windowTitleContains; // the window's title
};
