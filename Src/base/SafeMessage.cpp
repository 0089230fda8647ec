/*
 * Shows message boxes and dialogs on the GUI thread for any calling thread. On the GUI thread, or
 * with no GUI thread, Display runs the subclass's DoDisplay at once. Otherwise it queues the
 * object's address as a kMsgSafeMessage event and blocks on a condition until Display or Abandon
 * runs for that object on the GUI thread, sets m_answered and broadcasts. Post hands over a
 * detached box instead, which deletes itself after it is shown or abandoned. With BoxAutomation
 * enabled, DoDisplay asks for an answer word instead of opening a window, and DialogResult turns
 * that word into a result.
 */
#include "SafeMessage.h"

#include <cctype>
#include <cstdlib>

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
// Our boxes are the toolkit's own dialogs, not the system's: a quit or a
// clean-up can end them, where a native one waits for its user.
#include <wx/generic/msgdlgg.h>

#include "BoxAutomation.h"
#include "DebugLog.h"
#include "GuiDispatch.h"
#include "NameTables.h"
#include "mcMsgEvent.h"

namespace {

const char* const kPrefix = "safeWxMessageBase::Display() ";

std::string Utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// Maps an unattended answer word onto the result a dialog with these
// buttons would give.
int32_t DialogResult(const std::string& answer, int32_t style) {
    // Example: "no" with style wxOK|wxCANCEL has no Yes/No buttons, so it becomes wxID_CANCEL;
    // with no Cancel either it becomes wxID_OK.
    bool hasCancel = (style & wxCANCEL) != 0;
    bool hasYesNo = (style & wxYES_NO) != 0;
    // Answer words are compared exactly, in lower case.
    if (answer == "cancel")
        return hasCancel ? wxID_CANCEL : (hasYesNo ? wxID_NO : wxID_OK);
    if (answer == "yes")
        return hasYesNo ? wxID_YES : wxID_OK;
    if (answer == "no")
        return hasYesNo ? wxID_NO : (hasCancel ? wxID_CANCEL : wxID_OK);
    // A word that starts with a digit or a minus is used as the result itself; "42x" gives 42
    // because strtol stops at the first non-digit.
    if (!answer.empty() && (std::isdigit(static_cast<unsigned char>(answer[0])) || answer[0] == '-'))
        return int32_t(std::strtol(answer.c_str(), nullptr, 10));
    // Any other word, including an empty one, answers Yes for a Yes/No dialog without OK and
    // answers OK otherwise.
    return hasYesNo && !(style & wxOK) ? wxID_YES : wxID_OK;
}

}  // namespace

// ---------------------------------------------------------------- base

safeWxMessageBase::safeWxMessageBase(int instance, wxString message, wxString caption)
    : m_instance(instance), m_message(std::move(message)), m_caption(std::move(caption)) {}

safeWxMessageBase::~safeWxMessageBase() { delete m_condition; }

int32_t safeWxMessageBase::Display() {
    // Off the GUI thread the box is shown elsewhere: its address travels as the event's first
    // parameter, and this thread blocks until the box is answered.
    if (!gui::OnGuiThreadOrNone()) {
        vexlLog::Write(LOG_DEBUG, "%sposting msg to main thread", kPrefix);
        // The condition exists only for this request and works on this object's m_mutex.
        m_condition = new nfCondition(m_mutex);
        m_mutex.Lock();
        // The wait below releases the mutex; the GUI thread broadcasts under
        // it, so the answer cannot arrive before the wait has begun.
        if (QueueHostMessage(m_instance, kMsgSafeMessage, reinterpret_cast<intptr_t>(this), 0)) {
            // The wait repeats until m_answered is set, so a wake without an answer does not
            // return early.
            while (!m_answered)
                m_condition->Wait();
        }
        m_mutex.Unlock();
        vexlLog::Write(LOG_DEBUG, "%sback from main thread", kPrefix);
        // The requester frees the condition here after Wait has taken m_mutex again.
        delete m_condition;
        m_condition = nullptr;
        return m_result;
    }
    const int32_t result = DoDisplay();
    m_result = result;
    // A posted box has no waiter and frees itself, so the result is returned from the local copy.
    if (m_detached) {
        delete this;
        return result;
    }
    // No condition means nobody queued a request for this object, so there is nobody to wake.
    if (m_condition == nullptr)
        return result;
    vexlLog::Write(LOG_DEBUG, "%sbroadcast done", kPrefix);
    // The requester's object (often on its stack) may be gone as soon as it
    // wakes: nothing of it is touched after this.
    WakeRequester();
    return result;
}

void safeWxMessageBase::Abandon() {
    vexlLog::Write(LOG_ERROR, "%sbox '%s' for a missing instance not shown", kPrefix,
                   Utf8(m_caption).c_str());
    // The waiting requester gets 0 as its answer.
    m_result = 0;
    if (m_detached) {
        delete this;
        return;
    }
    // Only a waiting requester has a condition; without one there is nothing more to do.
    if (m_condition != nullptr)
        WakeRequester();
}

void safeWxMessageBase::Post(safeWxMessageBase* box) {
    // Marking the box detached before anything else makes Display and Abandon delete it, whichever
    // of them runs.
    box->m_detached = true;
    if (gui::OnGuiThreadOrNone()) {
        box->Display();  // deletes it
        return;
    }
    // If the event cannot be queued, no one else owns the box, so it is freed here.
    if (!QueueHostMessage(box->m_instance, kMsgSafeMessage, reinterpret_cast<intptr_t>(box), 0)) {
        vexlLog::Write(LOG_ERROR, "%sbox '%s' could not be posted", kPrefix,
                       Utf8(box->m_caption).c_str());
        delete box;
    }
}

void ShowBoxWithoutWaiting(int instance, const wxString& message, const wxString& caption) {
    safeWxMessageBase::Post(new safeWxMessageBox(instance, message, caption));
}

// The flag is set and the broadcast made under m_mutex. The requester therefore either sees
// m_answered before it waits or is already inside Wait and is woken.
void safeWxMessageBase::WakeRequester() {
    nfMutexLocker lock(m_mutex);
    m_answered = true;
    m_condition->Broadcast();
}

// ---------------------------------------------------------------- message box

safeWxMessageBox::safeWxMessageBox(int instance, wxString message, wxString caption)
    : safeWxMessageBase(instance, std::move(message), std::move(caption)) {}

int32_t safeWxMessageBox::DoDisplay() {
    vexlLog::Write(LOG_DEBUG, "safeWxMessageBox::DoDisplay()");
    // Under automation the caption and message go out with the single button "OK", and the answer
    // word is ignored.
    if (BoxAutomation::Enabled()) {
        BoxAutomation::Answer(Utf8(m_caption), Utf8(m_message), "OK");
        return wxOK;
    }
    wxGenericMessageDialog dialog(nullptr, m_message, m_caption, wxOK | wxCENTRE);
    // The modal result is discarded; this box always answers wxOK.
    dialog.ShowModal();
    return wxOK;
}

// ---------------------------------------------------------------- message dialog

safeWxMessageDialog::safeWxMessageDialog(int instance, wxString message, wxString caption,
                                         int32_t style)
    : safeWxMessageBase(instance, std::move(message), std::move(caption)), m_style(style) {}

wxString safeWxMessageDialog::ButtonsText() const {
    wxString buttons;
    auto add = [&](const wxString& label) {
        if (!buttons.empty())
            buttons += "|";
        buttons += label;
    };
    // Example: wxYES_NO|wxCANCEL gives "Yes|No|Cancel". OK is listed next to Yes/No only when wxOK
    // is also set, and it is listed alone when neither is set.
    if (m_style & wxYES_NO) {
        add("Yes");
        add("No");
    }
    if ((m_style & wxOK) || !(m_style & wxYES_NO))
        add(m_okLabel.empty() ? wxString("OK") : m_okLabel);
    if (m_style & wxCANCEL)
        add(m_cancelLabel.empty() ? wxString("Cancel") : m_cancelLabel);
    return buttons;
}

int32_t safeWxMessageDialog::DoDisplay() {
    vexlLog::Write(LOG_DEBUG, "safeWxMessageDialog::DoDisplay()");
    if (BoxAutomation::Enabled()) {
        std::string text = Utf8(m_message);
        // The extended text follows after a blank line, so automation sees all the text the user
        // would see.
        if (!m_extended.empty())
            text += "\n\n" + Utf8(m_extended);
        std::string answer = BoxAutomation::Answer(Utf8(m_caption), text, Utf8(ButtonsText()));
        return DialogResult(answer, m_style);
    }
    wxGenericMessageDialog dialog(nullptr, m_message, m_caption, m_style);
    if (!m_extended.empty())
        dialog.SetExtendedMessage(m_extended);
    // Labels go to the dialog either as OK with Cancel or as OK alone; a Cancel label without an
    // OK label is not passed on here.
    if (!m_okLabel.empty() && !m_cancelLabel.empty())
        dialog.SetOKCancelLabels(m_okLabel, m_cancelLabel);
    else if (!m_okLabel.empty())
        dialog.SetOKLabel(m_okLabel);
    return dialog.ShowModal();
}

// ---------------------------------------------------------------- dialog

safeWxDialog::safeWxDialog(int instance, wxDialog* dialog)
    : safeWxMessageBase(instance, wxString(), wxString()), m_dialog(dialog) {}

safeWxDialog::~safeWxDialog() {
    delete m_dialog;
}

int32_t safeWxDialog::DoDisplay() {
    vexlLog::Write(LOG_DEBUG, "safeWxDialog::DoDisplay()");
    // Without a dialog the answer is Cancel.
    if (m_dialog == nullptr)
        return wxID_CANCEL;
    if (BoxAutomation::Enabled()) {
        // Automation is given only the dialog's title and the buttons OK and Cancel.
        std::string answer = BoxAutomation::Answer(Utf8(m_dialog->GetTitle()), "", "OK|Cancel");
        // Exact "cancel" and "ok" map directly; any other word goes through DialogResult as for an
        // OK/Cancel dialog, so "yes" gives wxID_OK.
        return answer == "cancel" ? wxID_CANCEL
               : answer == "ok"   ? wxID_OK
                                  : DialogResult(answer, wxOK | wxCANCEL);
    }
    return m_dialog->ShowModal();
}
