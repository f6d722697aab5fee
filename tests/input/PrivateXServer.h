#pragma once

// The X tests inject keys and grab them; on the shared desktop they would type into whatever else
// runs there. So they run on an X server of their own (Xvfb, started once per test process, stopped
// at exit) when one can be started, else on $DISPLAY.
namespace PrivateXServer {

// Points DISPLAY at the private server (starting it on first use). False when there is no display
// at all: the test is skipped.
bool use();

} // namespace PrivateXServer
