// The event that carries a host message, or one of the plug-in's own message
// numbers, from any thread to the GUI thread.
#pragma once

#include <cstdint>
#include <wx/event.h>

class mcMsgEvent : public wxEvent {
public:
    mcMsgEvent();
    mcMsgEvent(int32_t instance, int32_t message, intptr_t p1, intptr_t p2);
    wxEvent* Clone() const override { return new mcMsgEvent(*this); }

    // The sender's instance value; only its low 8 bits name the instance.
    int32_t m_instance = -1;
    int32_t m_message = -1;
    // Parameters are wide enough to carry an object's address.
    intptr_t m_p1 = -1;
    intptr_t m_p2 = -1;

private:
    wxDECLARE_DYNAMIC_CLASS(mcMsgEvent);
};

wxDECLARE_EVENT(VEXL_EVT_HOST_MSG, mcMsgEvent);

// Queues a message to the GUI thread; false when there is no GUI thread.
bool QueueHostMessage(int32_t instance, int32_t message, intptr_t p1, intptr_t p2);
