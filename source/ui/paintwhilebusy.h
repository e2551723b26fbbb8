#pragma once

// Lets the windows repaint (and take size and similar window events) while the GUI
// thread waits for something, without handling input, timers or worker events, so no
// handler runs again inside the wait. Does nothing outside an event loop.
void PaintWhileBusy();
