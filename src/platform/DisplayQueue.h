#pragma once

// Requests to the display (creating, mapping, asking the tray to dock a window) wait in the
// application's connection until its event loop is about to sleep. A request another program acts on
// as soon as it arrives is sent at once with this.
namespace DisplayQueue {
// Sends the application's pending display requests now; without a display it does nothing.
void flush();
} // namespace DisplayQueue
