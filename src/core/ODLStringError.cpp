/*
 * Picks a server failure's text: its message, else its error, else the localized unknown-error
 * text.
 */
#include "core/ODLStringError.h"

#include "core/ODLLocalizedError.h"

QString ODLStringError::errorDescription() const
{
    if (message)
        return *message;
    if (error)
        return *error;
    return ::errorDescription(ODLLocalizedError::unknownError);
}
