/*
 * Keeps one process-wide AlertHooks in a function-local static; installing replaces it whole, and
 * readers get a reference to it.
 */
#include "core/alerts/AlertHooks.h"

namespace {
AlertHooks &hooks()
{
    static AlertHooks instance;
    return instance;
}
} // namespace

namespace AppHelpers {

void installAlertHooks(AlertHooks newHooks)
{
    hooks() = std::move(newHooks);
}

const AlertHooks &alertHooks()
{
    return hooks();
}

} // namespace AppHelpers
