// A configuration dialog filled for one device, driven the way a user's
// clicks drive it (each control's own command event), with the debug log
// going to the host's log window so that a test can read what was logged.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "Configuration.h"
#include "DebugLog.h"
#include "DeviceTypes.h"
#include "DialogText.h"
#include "HostTree.h"
#include "Screenshot.h"

// A fill as the controller makes it for a connected model (or none).
inline ConfigDialogFill FillFor(int deviceType, int pcbRevision = 1) {
    ConfigDialogFill fill;
    fill.deviceType = deviceType;
    fill.pcbRevision = pcbRevision;
    fill.deviceName = GetDeviceTypeName(deviceType);
    const int model = ModelOfDeviceType(deviceType);
    // Neither feature is offered when ModelOfDeviceType gives a negative model. Expanded inputs
    // are off for the VEXL-168, 158, 169 and 170. The charge pump is off for the 168, 169 and 170,
    // so the 158 keeps its charge pump.
    fill.expandedInputsControls = model >= 0 && model != kModelVexl168 && model != kModelVexl158 &&
                                  model != kModelVexl169 && model != kModelVexl170;
    fill.chargePumpControls =
        model >= 0 && model != kModelVexl168 && model != kModelVexl169 && model != kModelVexl170;
    // Numbered info texts let StockButtonsAndIds match each info label to its slot.
    for (size_t i = 0; i < fill.deviceInfo.size(); ++i)
        fill.deviceInfo[i] = "info " + std::to_string(i);
    return fill;
}

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = &HostTree::Get();
        // Every level is opened, so ERROR and WARNING lines both reach the log that Logged reads.
        vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
    }
    void TearDown() override {
        if (dialog)
            dialog->Destroy();
        // Destroy on a top-level wx window defers deletion to idle time, so pumping events lets
        // the deletion finish before the log closes.
        PumpEvents(20);
        vexlLog::Close();
    }

    void Open(const ConfigDialogFill& fill, const ConfigDialogActions& actions = {}) {
        if (dialog)
            dialog->Destroy();
        dialog = new Configuration(nullptr, "Configuration", wxSize(400, 300));
        // The mark is taken before Fill, so Logged and FindLog see Fill's messages but not the
        // constructor's.
        mark_ = tree_->LogMark();
        dialog->Fill(fill, actions);
    }

    template <class T> T* Get(int id) const {
        // A missing id, or a control of another class, yields null and fails the test with the id.
        auto* w = dynamic_cast<T*>(wxWindow::FindWindowById(id, dialog.get()));
        EXPECT_NE(w, nullptr) << "no control " << id;
        return w;
    }
    bool Enabled(int id) const { return Get<wxWindow>(id)->IsEnabled(); }
    bool Shown(int id) const { return Get<wxWindow>(id)->IsShown(); }
    std::string Label(int id) const { return Utf8(Get<wxWindow>(id)->GetLabel()); }

    void Send(wxWindow* control, wxEventType type, int value) {
        // The event carries the control's id, its object and an int state, as the control's own
        // event would. This runs the handlers the dialog binds, which can read that state.
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->GetEventHandler()->ProcessEvent(event);
    }
    void Click(int id) {
        auto* button = Get<wxButton>(id);
        // ASSERT_TRUE returns from this void helper, so a disabled button is never clicked, just
        // as a user could not click it.
        ASSERT_TRUE(button->IsEnabled()) << Utf8(button->GetLabel());
        Send(button, wxEVT_BUTTON, 0);
    }
    void Choose(int id) { // a radio button
        auto* button = Get<wxRadioButton>(id);
        ASSERT_TRUE(button->IsEnabled()) << Utf8(button->GetLabel());
        // Setting the value programmatically sends no event in wx, so the state is set first and
        // the event sent after, for handlers that read the control.
        button->SetValue(true);
        Send(button, wxEVT_RADIOBUTTON, 1);
    }
    void Choose(int id, int selection) { // a radio box
        auto* box = Get<wxRadioBox>(id);
        ASSERT_TRUE(box->IsEnabled());
        box->SetSelection(selection);
        Send(box, wxEVT_RADIOBOX, selection);
    }
    void Tick(int id, bool checked) {
        auto* box = Get<wxCheckBox>(id);
        ASSERT_TRUE(box->IsEnabled()) << Utf8(box->GetLabel());
        box->SetValue(checked);
        Send(box, wxEVT_CHECKBOX, checked);
    }
    bool Selected(int id) const { return Get<wxRadioButton>(id)->GetValue(); }

    std::vector<std::string> PageTitles() const {
        std::vector<std::string> titles;
        wxBookCtrlBase* book = dialog->GetBookCtrl();
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            titles.push_back(Utf8(book->GetPageText(i)));
        return titles;
    }

    // The messages written at a level ("ERROR", "WARNING" ...) since Open.
    std::vector<std::string> Logged(const std::string& level) const {
        const std::string prefix = "VEXL [" + level + "]: ";
        std::vector<std::string> messages;
        for (const std::string& line : tree_->LogSince(mark_)) {
            // rfind at position 0 tests for the prefix at the start of the line. The prefix is
            // stripped from what is returned.
            if (line.rfind(prefix, 0) == 0)
                messages.push_back(line.substr(prefix.size()));
        }
        return messages;
    }
    // Later Logged calls then skip everything written before this point.
    void MarkLog() { mark_ = tree_->LogMark(); }

    // The weak reference turns null once the window is deleted, so the checks in Open and TearDown
    // never touch a destroyed dialog.
    wxWeakRef<Configuration> dialog;
    HostTree* tree_ = nullptr;
    size_t mark_ = 0;
};
