#pragma once

#include "core/alerts/ODLToastRequest.h"

namespace AppHelpers {

// Shows the toast as one card centred on every screen, replacing any open toast, then plays
// "Basso" (whatever the sound setting). Nothing is shown without a toast presenter, or when the
// user ticked "Never show this again." for this message text. Main thread only.
void showODLToast(const ODLToastRequest &request);

} // namespace AppHelpers
