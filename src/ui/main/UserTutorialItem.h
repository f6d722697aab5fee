#pragma once

#include "core/Localization.h"

#include <QString>

#include <optional>

// The permission a tutorial window explains; each matches the usability warning of the same name.
enum class UserTutorialItem { accessibility, microphone, screenCapture };

inline QString rawValue(UserTutorialItem item)
{
    switch (item) {
    case UserTutorialItem::accessibility:
        return QStringLiteral("accessibility");
    case UserTutorialItem::microphone:
        return QStringLiteral("microphone");
    case UserTutorialItem::screenCapture:
        return QStringLiteral("screenCapture");
    }
    return QString();
}

// The text that says why Ordella needs the permission.
inline QString usageDescription(UserTutorialItem item)
{
    switch (item) {
    case UserTutorialItem::accessibility:
        return localized("Ordella needs to see your shortcuts and type text into other applications.");
    case UserTutorialItem::microphone:
        return localized("Ordella needs the microphone to hear what you dictate.");
    case UserTutorialItem::screenCapture:
        return localized("Ordella needs a monitor source of the sound server to record the computer's audio.");
    }
    return QString();
}
