#pragma once

#include <QString>

// A keyboard input source: one layout (XKB group) of the keyboard.
struct InputSource {
    int index = 0; // the group number, 0 = the first enabled layout
    QString name;  // e.g. "English (US)"

    QString description() const { return QStringLiteral("InputSource(%1, \"%2\")").arg(index).arg(name); }
    bool operator==(const InputSource &other) const = default;
};
