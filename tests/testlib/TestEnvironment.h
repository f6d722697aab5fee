#pragma once

#include <QString>

namespace TestEnvironment {

// Points HOME and the XDG folders at a fresh temporary tree (removed at exit). Call before QApplication.
void isolateHome();

// The temporary HOME made by isolateHome().
QString home();

// The source tree's root, for fixtures.
QString sourceDir();

// Shared folder beside the checkout (backend emulator, e2e scripts).
QString sharedDir();

} // namespace TestEnvironment
