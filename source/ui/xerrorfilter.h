#pragma once

// The toolkit ends the program on any X error it did not ask to trap. A window of
// another client (the notification area's embedder, the window manager's frame) can
// vanish between the toolkit's event and its coordinate query; that one error is
// dropped here, every other goes on to the toolkit's handler.
namespace xerrorfilter
{
// Puts the filter in front of the handler in place (once; after the display is open).
void Install();
// How many errors the filter has dropped.
int DroppedCount();
} // namespace xerrorfilter
