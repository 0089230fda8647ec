// The host's side of the messages to plug-ins: the list of loaded plug-ins
// with their message entry points (hostsim registers them), synchronous
// delivery on the caller's thread, and a delivery thread of the core's own
// for asynchronous messages and for the host's own reactions, so that a
// plug-in is never re-entered on the thread that is calling the host.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostApi.h"

struct PluginEntry {
    HMCPLUG id = 0;
    std::string name;
    McPluginMsgFn msg = nullptr;
    McPluginMsgFn asyncMsg = nullptr;
};

// The built-in simulation plug-in's id; it has no entry points.
constexpr HMCPLUG kSimPluginId = 1000;

class Messenger {
public:
    static Messenger& Instance();
    ~Messenger();

    void AddPlugin(const PluginEntry& entry);
    void RemoveAll();
    std::vector<PluginEntry> Plugins() const;

    // mcPluginMsg of each plug-in (only `target` when it is not 0), on this
    // thread; the first non-zero result, else 0.
    int32_t SendSync(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target = 0);

    enum class Entry { Async, Sync };
    // Queues a message for the delivery thread; returns its sequence number.
    // onResult, when given, gets the first non-zero result (else 0).
    uint64_t Post(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target, Entry entry,
                  std::function<void(int32_t)> onResult = {});
    uint64_t Delivered() const;
    // True when every message up to seq has been delivered within the time.
    bool WaitDelivered(uint64_t seq, int32_t timeoutMs);
    uint64_t Posted() const;

private:
    struct Pending {
        uint64_t seq = 0;
        int32_t inst = 0, msg = 0, p1 = 0, p2 = 0;
        HMCPLUG target = 0;
        Entry entry = Entry::Async;
        std::function<void(int32_t)> onResult;
    };
    void Run();
    int32_t Deliver(const std::vector<PluginEntry>& plugins, const Pending& m) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable delivered_;
    std::vector<PluginEntry> plugins_;
    std::deque<Pending> queue_;
    uint64_t nextSeq_ = 1;
    uint64_t deliveredSeq_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
