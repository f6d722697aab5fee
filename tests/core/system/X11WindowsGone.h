#pragma once

#include <xcb/xcb.h>

#include <vector>

// Destroys a test client's windows and waits until the window manager has let go of them.
// The X server hands a closed client's id range to the next client, so a window of the next test
// can carry the id of one the window manager still manages (and still names as active).
void destroyAndWaitUntilUnmanaged(xcb_connection_t *connection, xcb_window_t root,
                                  const std::vector<xcb_window_t> &windows);
