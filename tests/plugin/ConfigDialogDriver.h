// A user at the plug-in's configuration dialog, in the test's process: the
// dialog is found by its title among the toolkit's windows, and its controls
// are worked by the events a click or a keystroke sends. Everything touching
// a window runs on the plug-in's GUI thread.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace configdriver {

extern const char* const kTitle;

// Runs fn on the GUI thread and waits for it; false without a GUI thread.
// A GUI thread that does not run it within the time ends the process.
bool OnGui(const std::function<void()>& fn, int timeoutMs = 30000);
// GUI thread: the open configuration dialog, or null.
wxWindow* Dialog();
// Waits until the dialog is open (or closed); false when it did not come.
bool WaitOpen(bool open, int timeoutMs = 10000);

// GUI thread, on the open dialog; false when there is no such control.
bool ClickRadio(int id);
bool SelectRadioBox(int id, int selection);
bool SetSpin(int id, int value);
// The slider at the value and its scroll ended there.
bool SetSlider(int id, int value);
bool SetCheck(int id, bool on);
bool PressButton(int id);
// The control's label ("" when missing), enabled and shown states.
std::string Label(int id);
bool Enabled(int id);
bool Shown(int id);
int RadioBoxSelection(int id);
bool RadioValue(int id);
int SpinValue(int id);

// Any thread: fn on the GUI thread without waiting for it, for a click that
// opens a window of its own (a nested modal loop would hold a waiter).
void Post(const std::function<void()>& fn);
// Any thread: the same, run on the GUI thread.
bool Do(const std::function<bool()>& action);
template <typename T> T Read(const std::function<T()>& read) {
    T value{};
    OnGui([&] { value = read(); });
    return value;
}

}  // namespace configdriver
