/*
 * Collects what plug-ins report to the host (log lines, last-error texts and registrations) in
 * bounded History buffers behind one mutex. It also keeps the newest last-error text of each
 * instance. For each instance whose handle was handed out, it records the host functions that were
 * later called with the plain instance number. Readers ask for a count, then fetch by absolute
 * index. Entries dropped from the front of a History make At fail for their old indexes. Clear
 * resets all of it, including the handed-out flags.
 */
#include "Records.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// History counts are 64-bit but the API returns int32_t, so counts above INT32_MAX are clamped
// rather than wrapped.
int32_t ClampCount(int64_t count) {
    return count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(count);
}

} // namespace

void Records::AddLog(int32_t inst, std::string text) {
    std::lock_guard lock(mutex_);
    // Printing while holding the lock keeps lines from different threads from interleaving.
    if (echo_) {
        std::printf("[host log %d] %s\n", inst, text.c_str());
        std::fflush(stdout);
    }
    log_.Add({inst, std::move(text)});
}

void Records::AddLastError(int32_t inst, std::string text) {
    std::lock_guard lock(mutex_);
    if (echo_) {
        std::printf("[last error %d] %s\n", inst, text.c_str());
        std::fflush(stdout);
    }
    // An instance outside 0..kInstances-1 still enters the history but has no per-instance slot.
    if (inst >= 0 && inst < kInstances)
        lastErrorOf_[static_cast<size_t>(inst)] = text;
    lastErrors_.Add({inst, std::move(text)});
}

void Records::AddRegistration(Registration registration) {
    std::lock_guard lock(mutex_);
    registrations_.Add(std::move(registration));
}

int32_t Records::LogCount() const {
    std::lock_guard lock(mutex_);
    return ClampCount(log_.Count());
}

// An index past the newest entry, or older than the retained ones, gives false and leaves out
// untouched.
bool Records::GetLog(int32_t index, LogRecord* out) const {
    std::lock_guard lock(mutex_);
    const LogRecord* record = log_.At(index);
    if (record == nullptr)
        return false;
    *out = *record;
    return true;
}

int32_t Records::LastErrorCount() const {
    std::lock_guard lock(mutex_);
    return ClampCount(lastErrors_.Count());
}

bool Records::GetLastError(int32_t index, LogRecord* out) const {
    std::lock_guard lock(mutex_);
    const LogRecord* record = lastErrors_.At(index);
    if (record == nullptr)
        return false;
    *out = *record;
    return true;
}

int32_t Records::RegistrationCount() const {
    std::lock_guard lock(mutex_);
    return ClampCount(registrations_.Count());
}

bool Records::GetRegistration(int32_t index, Registration* out) const {
    std::lock_guard lock(mutex_);
    const Registration* record = registrations_.At(index);
    if (record == nullptr)
        return false;
    *out = *record;
    return true;
}

std::string Records::LastErrorOf(int32_t inst) const {
    std::lock_guard lock(mutex_);
    return inst >= 0 && inst < kInstances ? lastErrorOf_[static_cast<size_t>(inst)] : std::string();
}

void Records::SetEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

void Records::Clear() {
    std::lock_guard lock(mutex_);
    log_.Clear();
    lastErrors_.Clear();
    registrations_.Clear();
    for (std::string& text : lastErrorOf_)
        text.clear();
    plainInstanceCalls_.clear();
    handleHandedOut_.fill(false);
}

void Records::HandOutInstanceHandle(int32_t inst) {
    std::lock_guard lock(mutex_);
    if (inst >= 0 && inst < kInstances)
        handleHandedOut_[size_t(inst)] = true;
}

// Records a call only after the instance's handle was handed out, and only for names starting with
// "mc" other than mcCntlGetInstanceHandle. Repeated names are ignored, and once 64 names are held,
// further new ones are silently dropped.
void Records::NotePlainInstanceCall(int32_t inst, const char* function) {
    constexpr size_t kMaxNames = 64;
    std::lock_guard lock(mutex_);
    // Only the host API counts, and the handle is asked for by number; the
    // stand-in's own control functions take numbers.
    if (inst < 0 || inst >= kInstances || !handleHandedOut_[size_t(inst)] || function == nullptr ||
        std::strncmp(function, "mc", 2) != 0 || std::strcmp(function, "mcCntlGetInstanceHandle") == 0)
        return;
    for (const std::string& name : plainInstanceCalls_) {
        if (name == function)
            return;
    }
    if (plainInstanceCalls_.size() < kMaxNames)
        plainInstanceCalls_.emplace_back(function);
}

std::string Records::PlainInstanceCalls() const {
    std::lock_guard lock(mutex_);
    std::string text;
    // Joins with commas and no trailing separator, e.g. "mcA,mcB".
    for (const std::string& name : plainInstanceCalls_)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

bool Records::FindRegistration(int32_t pluginId, Registration* out) const {
    std::lock_guard lock(mutex_);
    // Walks from newest to oldest. The first dropped index ends the search, since all older ones
    // are gone as well.
    for (int64_t i = registrations_.Count() - 1; i >= 0; --i) {
        const Registration* record = registrations_.At(i);
        if (record == nullptr)
            break;
        if (record->pluginId == pluginId) {
            *out = *record;
            return true;
        }
    }
    return false;
}
