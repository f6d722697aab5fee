#pragma once

#include <QList>
#include <QString>

#include <cstddef>

// A missing permission that stops Ordella from working; declared in sort order.
enum class UsabilityWarning { microphone, accessibility, screenCapture };

inline size_t qHash(UsabilityWarning warning, size_t seed = 0) noexcept
{
    return seed ^ size_t(warning);
}

namespace UsabilityWarnings {
const QList<UsabilityWarning> &allCases();
// Plain, unlocalized: used in log lines.
QString title(UsabilityWarning warning);
// What the permission is for.
QString message(UsabilityWarning warning);
// How to get it on this desktop.
QString helpText(UsabilityWarning warning);
} // namespace UsabilityWarnings
