/*
 * One process-wide Messenger holds the registered plug-in entries and a FIFO of posted messages.
 * SendSync calls plug-ins at once on the caller's thread. Post queues a message with a rising
 * sequence number and starts the delivery thread on first use; that thread delivers messages in
 * order and records each number so WaitDelivered can block on it. Both paths call plug-ins on a
 * copy of the list, with the mutex released.
 */
#include "Messenger.h"

#include <chrono>

#include "ThreadName.h"

Messenger& Messenger::Instance() {
    static Messenger messenger;
    return messenger;
}

Messenger::~Messenger() {
    {
        // Run returns only once the queue is empty, so messages posted before destruction are
        // still delivered before the join.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Messenger::AddPlugin(const PluginEntry& entry) {
    std::lock_guard lock(mutex_);
    for (PluginEntry& existing : plugins_) {
        if (existing.id == entry.id) {
            existing = entry;
            return;
        }
    }
    plugins_.push_back(entry);
}

void Messenger::RemoveAll() {
    std::lock_guard lock(mutex_);
    plugins_.clear();
}

std::vector<PluginEntry> Messenger::Plugins() const {
    std::lock_guard lock(mutex_);
    return plugins_;
}

int32_t Messenger::Deliver(const std::vector<PluginEntry>& plugins, const Pending& m) const {
    int32_t first = 0;
    for (const PluginEntry& plugin : plugins) {
        if (m.target != 0 && plugin.id != m.target)
            continue;
        const McPluginMsgFn fn = m.entry == Entry::Sync ? plugin.msg : plugin.asyncMsg;
        if (fn == nullptr)
            continue;
        const int32_t rc = fn(m.inst, m.msg, m.p1, m.p2);
        // Every matching plug-in is still called; results 0, 5 and 7 give 5.
        if (first == 0)
            first = rc;
    }
    return first;
}

int32_t Messenger::SendSync(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target) {
    Pending m;
    m.inst = inst;
    m.msg = msg;
    m.p1 = p1;
    m.p2 = p2;
    m.target = target;
    m.entry = Entry::Sync;
    // Plugins() returns a copy, so a plug-in may register or post during delivery without blocking
    // on the mutex.
    return Deliver(Plugins(), m);
}

uint64_t Messenger::Post(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target,
                         Entry entry, std::function<void(int32_t)> onResult) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] {
            // Started by whichever thread posts first, a plug-in's among them:
            // a name of its own keeps the host's work apart from theirs.
            platform::NameThisThread("core-messenger");
            Run();
        });
    Pending m{nextSeq_++, inst, msg, p1, p2, target, entry, std::move(onResult)};
    queue_.push_back(std::move(m));
    wake_.notify_all();
    return queue_.back().seq;
}

void Messenger::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, nothing left
        Pending m = std::move(queue_.front());
        queue_.pop_front();
        // Copying under the lock and unlocking before the calls lets plug-ins and onResult call
        // Post, which takes the mutex.
        const std::vector<PluginEntry> plugins = plugins_;
        lock.unlock();
        const int32_t rc = Deliver(plugins, m);
        if (m.onResult)
            m.onResult(rc);
        lock.lock();
        // Set only after onResult has run, and messages leave in sequence order, so deliveredSeq_
        // >= seq means every message up to seq, callbacks included, is done.
        deliveredSeq_ = m.seq;
        delivered_.notify_all();
    }
}

uint64_t Messenger::Delivered() const {
    std::lock_guard lock(mutex_);
    return deliveredSeq_;
}

uint64_t Messenger::Posted() const {
    std::lock_guard lock(mutex_);
    // Numbers start at 1, so 0 means nothing posted yet, and WaitDelivered(Posted(), t) waits for
    // everything posted so far.
    return nextSeq_ - 1;
}

bool Messenger::WaitDelivered(uint64_t seq, int32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    return delivered_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return deliveredSeq_ >= seq; });
}
