/*
 * Decides on each tick whether the board's configuration is due, using a start time and delay on
 * the injected clock. EditEnded and Postpone arm it, TakeDue fires and clears it, and RequestNow
 * adds a one-tick request that counts only while I/O updates run.
 */
#include "ConfigurationSchedule.h"

#include "DebugLog.h"

void ConfigurationSchedule::EditStarted() { m_ioUpdatesEnabled = false; }

void ConfigurationSchedule::EditEnded(uint32_t startupDelayMs) {
    m_pending = true;
    m_ioUpdatesEnabled = false;
    m_start = m_clock.NowMs();
    // Every edit that ends before the first configuration ran waits the start-up delay; later ones
    // are due on the next tick.
    m_delay = 0;
    if (m_firstPending) {
        vexlLog::Write(LOG_INFO, "Got first CONFIG on startup, scheduling delayed CONFIG (%d ms, now %lu)",
                       int(startupDelayMs), (unsigned long)m_start);
        m_delay = startupDelayMs;
    }
}

void ConfigurationSchedule::RequestNow() {
    if (!m_firstPending && !m_pending && m_ioUpdatesEnabled)
        m_requested = true;
}

void ConfigurationSchedule::Postpone() {
    m_pending = true;
    m_start = m_clock.NowMs();
    m_delay = 0;
}

bool ConfigurationSchedule::TakeDue(bool& ioUpdates) {
    const uint32_t now = m_clock.NowMs();
    bool due = false;
    // Unsigned subtraction survives the millisecond wrap: a start of 0xFFFFFF00 and a now of 0x100
    // give 512.
    if (m_pending && now - m_start >= m_delay) {
        vexlLog::Write(LOG_DEBUG, "End of config delay, start %lu, end %lu delta %llu",
                       (unsigned long)m_start, (unsigned long)now,
                       (unsigned long long)(now - m_start));
        m_pending = false;
        m_ioUpdatesEnabled = true;
        due = true;
    }
    if (m_requested && m_ioUpdatesEnabled) {
        due = true;
    }
    m_requested = false;
    ioUpdates = m_ioUpdatesEnabled;
    return due;
}
