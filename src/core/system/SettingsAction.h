#pragma once

namespace AppHelpers {

// Opens the main window on its main tab through the status menu's handler. Main thread.
void callOpenSettingsAction();

} // namespace AppHelpers
