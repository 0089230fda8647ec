// What every exported host function starts with: no exception escapes, the
// core is started, the instance (or handle) names something that exists, and
// the model is locked for the call. Messages the call causes are collected in
// an outbox and sent after the lock is released, so that a plug-in answering
// one can call the host again.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "CoreModel.h"
#include "Handles.h"
#include "HostModel.h"
#include "Messenger.h"

struct Outbox {
    struct Item {
        int32_t inst = 0, msg = 0, p1 = 0, p2 = 0;
        HMCPLUG target = 0;
        bool now = false; // mcPluginMsg on this thread; else the delivery thread
        Messenger::Entry entry = Messenger::Entry::Async;
    };
    std::vector<Item> items;

    // Sent on the calling thread through mcPluginMsg.
    void Now(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target = 0) {
        items.push_back({inst, msg, p1, p2, target, true, Messenger::Entry::Sync});
    }
    // Through mcPluginAsyncMsg on the delivery thread.
    void Async(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target = 0) {
        items.push_back({inst, msg, p1, p2, target, false, Messenger::Entry::Async});
    }
    // Through mcPluginMsg, but on the delivery thread: the host's own
    // reactions, never inside the plug-in's call that caused them.
    void Later(int32_t inst, int32_t msg, int32_t p1, int32_t p2, HMCPLUG target = 0) {
        items.push_back({inst, msg, p1, p2, target, false, Messenger::Entry::Sync});
    }
    void Flush() {
        for (const Item& item : items) {
            if (item.now)
                Messenger::Instance().SendSync(item.inst, item.msg, item.p1, item.p2, item.target);
            else
                Messenger::Instance().Post(item.inst, item.msg, item.p1, item.p2, item.target,
                                           item.entry);
        }
        items.clear();
    }
};

// Nothing may be thrown into a plug-in: an internal failure becomes a status.
template <typename Fn> int32_t Guarded(Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return kMcInvalidState;
    }
}

// fn(InstanceState&, int32_t inst, Outbox&) under the model's lock.
// `caller` is the host function's name, for the record of calls that pass a
// plain instance number where the host handed out a handle.
template <typename Fn>
int32_t WithInstance(MINSTANCE value, Fn&& fn, const char* caller = __builtin_FUNCTION()) noexcept {
    return Guarded([&]() -> int32_t {
        if (!CoreModel::Instance().Started())
            return kMcApiInit;
        const std::optional<int32_t> inst = InstanceOf(value);
        if (!inst)
            return kMcInvalidInstance;
        if (value == *inst)
            CoreModel::Instance().GetRecords().NotePlainInstanceCall(*inst, caller);
        Outbox outbox;
        int32_t rc = kMcOk;
        {
            std::lock_guard lock(HostModel::Instance().Mutex());
            rc = fn(HostModel::Instance().State(*inst), *inst, outbox);
        }
        outbox.Flush();
        return rc;
    });
}

// fn(InstanceState&, int32_t inst, int32_t index, Outbox&) for a handle of
// the given kind; notFound is the status for a handle that names nothing.
template <typename Fn>
int32_t WithHandle(HandleKind kind, int32_t handle, int32_t notFound, Fn&& fn) noexcept {
    return Guarded([&]() -> int32_t {
        if (!CoreModel::Instance().Started())
            return kMcApiInit;
        const std::optional<HandleParts> parts = SplitHandle(kind, handle);
        if (!parts)
            return notFound;
        Outbox outbox;
        int32_t rc = kMcOk;
        {
            std::lock_guard lock(HostModel::Instance().Mutex());
            rc = fn(HostModel::Instance().State(parts->inst), parts->inst, parts->index, outbox);
        }
        outbox.Flush();
        return rc;
    });
}
