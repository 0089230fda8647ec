/*
 * Defines the event type that carries host and plug-in messages to the GUI thread, and queues such
 * events.
 */
#include "mcMsgEvent.h"

#include "DebugLog.h"
#include "GuiDispatch.h"

wxDEFINE_EVENT(VEXL_EVT_HOST_MSG, mcMsgEvent);
wxIMPLEMENT_DYNAMIC_CLASS(mcMsgEvent, wxEvent);

mcMsgEvent::mcMsgEvent() : wxEvent(0, VEXL_EVT_HOST_MSG) {}

mcMsgEvent::mcMsgEvent(int32_t instance, int32_t message, intptr_t p1, intptr_t p2)
    : wxEvent(0, VEXL_EVT_HOST_MSG), m_instance(instance), m_message(message), m_p1(p1), m_p2(p2) {}

bool QueueHostMessage(int32_t instance, int32_t message, intptr_t p1, intptr_t p2) {
    // The event is built on the heap and handed to gui::QueueToApp; if that fails, the message
    // number is logged as dropped.
    if (gui::QueueToApp(new mcMsgEvent(instance, message, p1, p2)))
        return true;
    vexlLog::Write(LOG_ERROR, "QueueHostMessage(): no GUI thread for msg %d, dropped", message);
    return false;
}
