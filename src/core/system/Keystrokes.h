#pragma once

namespace AppHelpers {

// "Switch back": activates the window of the application that was in front before this one
// (the remembered window, else the front-most window of another process). Always true.
bool postCommandTabKeystroke();

} // namespace AppHelpers
