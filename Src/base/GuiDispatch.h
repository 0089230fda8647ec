// The way from any thread to the plug-in's GUI thread: the application object
// that events are queued to, whether its loop is ready, and which thread it
// runs on. The frame fills these in as it starts and ends the GUI thread;
// every layer may queue to it.
#pragma once

#include <cstdint>

class wxEvtHandler;
class wxEvent;

namespace gui {

// The application object while the GUI thread runs its loop, else null.
void SetAppHandler(wxEvtHandler* app);
bool HasApp();
// Hands an event to the application object, which takes ownership; without
// one the event is deleted and the result is false. Safe against the GUI
// thread ending at the same time.
bool QueueToApp(wxEvent* event);

// Set by the application's OnInit, cleared when the GUI thread ends.
bool GuiReady();
void SetGuiReady(bool ready);

// Records the calling thread as the GUI thread (or forgets it when the
// thread ends).
void RecordGuiThread(bool recorded);
// True on the GUI thread while it exists, and on any thread before the GUI
// thread has been recorded (the toolkit has no main thread then).
bool OnGuiThreadOrNone();

// The instance number an instance value names (its low 8 bits).
inline int InstanceOf(int32_t instanceValue) { return instanceValue & 0xFF; }

}  // namespace gui
