/*
 * Drives the plug-in's configuration dialog from a test thread by queueing work onto the wxWidgets
 * application's event loop. OnGui hands a function to CallAfter and blocks on a promise until the
 * GUI thread has run it; Post queues without waiting. Dialog finds the shown dialog by its title
 * among the top-level windows, and each control helper looks up a child of it by id, changes it,
 * and dispatches the event a user action would. The helpers touch windows directly, so they are
 * called through OnGui, Do or Read, with Do also returning the helper's result.
 */
#include "ConfigDialogDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/toplevel.h>

namespace configdriver {

const char* const kTitle = "VEXL-Zentrel-USB Plug-In Configuration";

bool OnGui(const std::function<void()>& fn, int timeoutMs) {
    if (wxTheApp == nullptr)
        return false;
    // The promise is shared with the queued lambda, so whichever of the two ends last frees it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    // fn is copied into the lambda, but anything it captured by reference still belongs to the
    // caller.
    wxTheApp->CallAfter([fn, done] {
        fn();
        done->set_value();
    });
    if (ran.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
        return true;
    // The function holds the caller's references: it must not run after
    // the caller has gone, and a GUI thread that never runs it is stuck.
    std::fprintf(stderr, "the plug-in's GUI thread did not answer within %d ms\n", timeoutMs);
    std::abort();
}

void Post(const std::function<void()>& fn) {
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter([fn] { fn(); });
}

wxWindow* Dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = wxDynamicCast(window, wxDialog);
        // Only a dialog that is shown and has exactly this title counts; the first match in the
        // top-level list is returned.
        if (dialog != nullptr && dialog->IsShown() && dialog->GetTitle() == kTitle)
            return dialog;
    }
    return nullptr;
}

bool WaitOpen(bool open, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool found = false;
        // Each check is a full OnGui round trip, repeated every 20 ms. Waiting for closed succeeds
        // as soon as no matching dialog is shown.
        OnGui([&] { found = Dialog() != nullptr; });
        if (found == open)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

wxWindow* Control(int id) {
    wxWindow* dialog = Dialog();
    // The search is limited to the dialog's children, so the same id on another window is not
    // found.
    return dialog != nullptr ? wxWindow::FindWindowById(id, dialog) : nullptr;
}

template <typename T> T* ControlAs(int id) { return wxDynamicCast(Control(id), T); }

void Send(wxWindow* control, wxEventType type, int value) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    // ProcessEvent runs the control's handlers at once on this thread, so their effects are
    // visible when the helper returns.
    control->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

bool ClickRadio(int id) {
    auto* radio = ControlAs<wxRadioButton>(id);
    if (radio == nullptr || !radio->IsEnabled())
        return false;
    radio->SetValue(true);
    // Setting the value in code does not raise the event a click would, so it is sent by hand.
    Send(radio, wxEVT_RADIOBUTTON, 1);
    return true;
}

bool SelectRadioBox(int id, int selection) {
    auto* box = ControlAs<wxRadioBox>(id);
    if (box == nullptr || !box->IsEnabled())
        return false;
    box->SetSelection(selection);
    Send(box, wxEVT_RADIOBOX, selection);
    return true;
}

bool SetSpin(int id, int value) {
    auto* spin = ControlAs<wxSpinCtrl>(id);
    if (spin == nullptr || !spin->IsEnabled())
        return false;
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, id);
    event.SetEventObject(spin);
    // The event carries the value the control holds after SetValue, not the one that was asked
    // for.
    event.SetPosition(spin->GetValue());
    spin->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool SetSlider(int id, int value) {
    auto* slider = ControlAs<wxSlider>(id);
    if (slider == nullptr || !slider->IsEnabled())
        return false;
    slider->SetValue(value);
    // Likewise, the scroll event reports the slider's own value after SetValue.
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, id, slider->GetValue());
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool SetCheck(int id, bool on) {
    auto* check = ControlAs<wxCheckBox>(id);
    if (check == nullptr || !check->IsEnabled())
        return false;
    check->SetValue(on);
    Send(check, wxEVT_CHECKBOX, on ? 1 : 0);
    return true;
}

bool PressButton(int id) {
    auto* button = ControlAs<wxButton>(id);
    if (button == nullptr || !button->IsEnabled())
        return false;
    // A button carries no value, so the event's int is 0.
    Send(button, wxEVT_BUTTON, 0);
    return true;
}

std::string Label(int id) {
    wxWindow* control = Control(id);
    // The label comes back as UTF-8, or as an empty string when the control is missing.
    return control != nullptr ? control->GetLabel().utf8_string() : std::string();
}

bool Enabled(int id) {
    wxWindow* control = Control(id);
    return control != nullptr && control->IsEnabled();
}

bool Shown(int id) {
    wxWindow* control = Control(id);
    return control != nullptr && control->IsShown();
}

int RadioBoxSelection(int id) {
    auto* box = ControlAs<wxRadioBox>(id);
    // -1 stands for a missing radio box.
    return box != nullptr ? box->GetSelection() : -1;
}

bool RadioValue(int id) {
    auto* radio = ControlAs<wxRadioButton>(id);
    return radio != nullptr && radio->GetValue();
}

int SpinValue(int id) {
    auto* spin = ControlAs<wxSpinCtrl>(id);
    // -1 stands for a missing spin control.
    return spin != nullptr ? spin->GetValue() : -1;
}

bool Do(const std::function<bool()>& action) {
    bool result = false;
    // result is read only when OnGui ran the action; without a GUI thread Do gives false.
    return OnGui([&] { result = action(); }) && result;
}

}  // namespace configdriver
