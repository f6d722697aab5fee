/*
 * Reads a signed decimal integer from settings text; an empty body, any non-digit or any value
 * outside qint64 reads as 0.
 */
#include "ui/settings/SettingsIntegerField.h"

#include <limits>

namespace SettingsIntegerField {

qint64 parse(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return 0;
    // Accumulated as a negative number, whose range is one larger.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - u'0';
        // Stops before value * 10 - digit would go below the lowest value; the division rounds
        // toward zero, which is that bound rounded up.
        if (value < (lowest + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // Only "-9223372036854775808" may end at the lowest value; the same digits without a minus
    // cannot be negated, so they read as 0.
    if (value == lowest)
        return 0;
    return -value;
}

} // namespace SettingsIntegerField
