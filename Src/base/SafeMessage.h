// Message boxes and dialogs that any thread may show: on the GUI thread they
// are shown at once; from another thread the request goes to the GUI thread
// and the caller waits for the user's answer.
#pragma once

#include <cstdint>
#include <wx/string.h>

#include "nfThread.h"

class wxDialog;

class safeWxMessageBase {
public:
    safeWxMessageBase(int instance, wxString message, wxString caption);
    virtual ~safeWxMessageBase();
    safeWxMessageBase(const safeWxMessageBase&) = delete;
    safeWxMessageBase& operator=(const safeWxMessageBase&) = delete;

    // Shows the window on the GUI thread, waits until it is closed and
    // returns the answer. Any thread; the caller must hold no lock the GUI
    // thread needs.
    int32_t Display();
    // The class's own way of showing; GUI thread only.
    virtual int32_t DoDisplay() = 0;
    // GUI thread: releases a waiting requester whose box cannot be shown
    // (its instance is gone); the answer is 0.
    void Abandon();
    // Hands a box built with new to the GUI thread without waiting for the
    // answer; the box deletes itself once shown (or abandoned). For threads
    // that must not stop for a user, such as the polling tick while the
    // machine moves.
    static void Post(safeWxMessageBase* box);

    int32_t Result() const { return m_result; }

protected:
    int m_instance;
    nfMutex m_mutex;
    nfCondition* m_condition = nullptr;  // only while a posted request is outstanding
    wxString m_message;
    wxString m_caption;
    int32_t m_result = 0;
    bool m_answered = false;  // guarded by m_mutex; set when the GUI thread is done
    bool m_detached = false;  // posted without a waiter: deletes itself

private:
    void WakeRequester();
};

// The toolkit's standard box with an OK button; answers wxOK (4).
class safeWxMessageBox : public safeWxMessageBase {
public:
    safeWxMessageBox(int instance, wxString message, wxString caption);
    int32_t DoDisplay() override;
};

// An OK box shown without waiting for its answer (see Post).
void ShowBoxWithoutWaiting(int instance, const wxString& message, const wxString& caption);

// A message dialog with the caller's style; answers the modal result
// (5100 for OK whatever its label, 5101 for Cancel or closing).
// The dialog itself is built on the GUI thread when it is shown: the toolkit's
// windows must not be touched from other threads.
class safeWxMessageDialog : public safeWxMessageBase {
public:
    safeWxMessageDialog(int instance, wxString message, wxString caption, int32_t style);
    void SetExtendedMessage(const wxString& text) { m_extended = text; }
    void SetOKLabel(const wxString& ok) { m_okLabel = ok; }
    void SetOKCancelLabels(const wxString& ok, const wxString& cancel) {
        m_okLabel = ok;
        m_cancelLabel = cancel;
    }
    int32_t DoDisplay() override;
    // The buttons as a user sees them, e.g. "OK|Cancel".
    wxString ButtonsText() const;

private:
    int32_t m_style;
    wxString m_extended;
    wxString m_okLabel;
    wxString m_cancelLabel;
};

// A dialog the caller built completely; ownership passes to this object.
class safeWxDialog : public safeWxMessageBase {
public:
    safeWxDialog(int instance, wxDialog* dialog);
    ~safeWxDialog() override;
    int32_t DoDisplay() override;

private:
    wxDialog* m_dialog;
};
