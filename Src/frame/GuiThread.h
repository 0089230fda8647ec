// The plug-in's own GUI thread: it initialises the toolkit inside the library
// and runs the application's event loop until the library is unloaded.
#pragma once

namespace frame {

// Starts the GUI thread if none runs; 0, or -19 when it could not start
// (no display, toolkit failure, or a start that never finished).
int StartGuiThread();
// Ends the event loop and waits for the thread.
void StopGuiThread();
// A GUI thread runs its loop (or is about to): false once the loop ended,
// even before the thread was joined.
bool GuiThreadExists();

}  // namespace frame
