/*
 * Wraps one file behind the object's mutex. Open creates the file anew, and TemporaryClose
 * releases it but keeps the path and sets a flag. Reopen appends to that path only after
 * TemporaryClose, and Close forgets both. Every method that writes to the debug log first releases
 * the object's lock, copying the path it needs, so the debug log is never called with this lock
 * held.
 */
#include "ExtraLog.h"

#include <cerrno>
#include <cstdarg>

#include "DebugLog.h"

vexlExtraLog::vexlExtraLog(Mode mode, std::string name) : m_mode(mode), m_name(std::move(name)) {}

vexlExtraLog::~vexlExtraLog() { Close(); }

bool vexlExtraLog::Open(const std::string& path) {
    std::unique_lock lock(m_lock);
    if (m_file != nullptr) {
        std::string current = m_path;
        lock.unlock();
        vexlLog::Write(LOG_ERROR, "%s log file already open (%s)", m_name.c_str(), current.c_str());
        return false;
    }
    // "w" and "wb" truncate, so an existing file of the same name starts empty.
    m_file = std::fopen(path.c_str(), m_mode == Text ? "w" : "wb");
    if (m_file == nullptr) {
        int err = errno;
        lock.unlock();
        vexlLog::Write(LOG_ERROR, "Could not open %s log file '%s', error %d", m_name.c_str(),
                       path.c_str(), err);
        return false;
    }
    m_path = path;
    lock.unlock();
    vexlLog::Write(LOG_INFO, "Opened %s log file '%s' (%s mode)", m_name.c_str(), path.c_str(),
                   m_mode == Text ? "text" : "binary");
    return true;
}

// Output is dropped without notice while no file is open, including between TemporaryClose and
// Reopen.
void vexlExtraLog::Printf(const char* format, ...) {
    std::lock_guard lock(m_lock);
    if (m_file == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m_file, format, args);
    va_end(args);
}

void vexlExtraLog::WriteBytes(const void* data, size_t len) {
    std::lock_guard lock(m_lock);
    if (m_file != nullptr)
        std::fwrite(data, 1, len, m_file);
}

void vexlExtraLog::TemporaryClose() {
    std::lock_guard lock(m_lock);
    if (m_file == nullptr)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    m_tempClosed = true;
}

bool vexlExtraLog::Reopen() {
    std::unique_lock lock(m_lock);
    if (!m_tempClosed) {
        lock.unlock();
        vexlLog::Write(LOG_ERROR, "Attempted to reopen %s log file that was not temporarily closed",
                       m_name.c_str());
        return false;
    }
    if (m_file != nullptr) {
        std::string current = m_path;
        lock.unlock();
        vexlLog::Write(LOG_ERROR, "ReOpen found %s log file already open (%s)", m_name.c_str(),
                       current.c_str());
        return false;
    }
    // Append mode keeps what was written before the temporary close.
    m_file = std::fopen(m_path.c_str(), m_mode == Text ? "a+" : "a+b");
    // Copied while still locked, for the messages written after the lock is released.
    std::string path = m_path;
    if (m_file == nullptr) {
        int err = errno;
        lock.unlock();
        vexlLog::Write(LOG_ERROR, "Could not re-open %s log file '%s', error %d", m_name.c_str(),
                       path.c_str(), err);
        return false;
    }
    m_tempClosed = false;
    lock.unlock();
    vexlLog::Write(LOG_INFO, "Re-opened %s log file '%s'", m_name.c_str(), path.c_str());
    return true;
}

void vexlExtraLog::Close() {
    std::lock_guard lock(m_lock);
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    // Clearing the flag as well means a Reopen after Close fails with the "not temporarily closed"
    // error.
    m_path = "<none>";
    m_tempClosed = false;
}

bool vexlExtraLog::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_file != nullptr;
}

bool vexlExtraLog::IsTemporarilyClosed() const {
    std::lock_guard lock(m_lock);
    return m_tempClosed;
}

std::string vexlExtraLog::Path() const {
    std::lock_guard lock(m_lock);
    return m_path;
}
