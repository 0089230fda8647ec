// What a BoardSim holds: the firmware and machine state under one lock, the
// links that only the serving thread touches, and the task queue through
// which API calls reach that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardSim.h"
#include "FaultPlan.h"
#include "Firmware.h"
#include "Link.h"
#include "LoopbackListener.h"
#include "MachineState.h"
#include "PtyPort.h"

namespace boardsim {

// Milliseconds on the monotonic clock, without wrap.
int64_t NowMs();

struct BoardSim::Impl {
    explicit Impl(BoardConfig config);
    ~Impl();

    // --- Guarded by stateLock ---
    mutable std::mutex stateLock;
    Firmware firmware;
    MachineState machine;
    ExecutionRecord record; // the machine's motion writes here
    FaultPlan faults;
    bool silent = false;
    uint64_t replies = 0;
    uint64_t faultsApplied = 0;
    uint64_t framingErrors = 0;
    uint64_t oversized = 0;
    uint64_t deviceMessages = 0;
    bool rebooting = false; // a BOOT was answered; the board is not back yet
    uint64_t reboots = 0;
    // A copy of the link facts for the getters.
    std::string comLinkPath, usbPath, slavePath;
    int comNumber = 0;
    uint16_t tcpPort = 0;
    bool portOpen = false;

    int64_t startMs; // the device clock counts from here (a power loss restarts it)
    uint64_t powerLosses = 0;
    // Every reply leaves this late (a link's latency), before any delay fault.
    int64_t replyLatencyNs = 0;
    // The device clock now, in milliseconds.
    uint32_t DeviceMs() const { return uint32_t(NowMs() - startMs); }
    // Brings the machine up to now; stateLock held. Every reader of the
    // machine calls it first, so what it reads is exact to the millisecond.
    void AdvanceLocked();

    // --- Serving thread only (or the caller of Call while no thread runs) ---
    PtyPort pty;
    LoopbackListener tcp;
    std::unique_ptr<Link> serial;
    std::vector<std::unique_ptr<Link>> clients;
    bool stopRequested = false;
    static constexpr size_t kMaxClients = 4;
    // A reboot under way: the port drops once the BOOT reply has had time to
    // be read, and comes back after the boot delay.
    Reboot rebootTarget = Reboot::None;
    int64_t rebootDropAtMs = -1;
    int64_t rebootBackAtMs = -1;
    static constexpr int kRebootReplyGraceMs = 100;

    // --- The thread and its tasks ---
    std::mutex apiLock; // one link-changing call at a time
    std::mutex taskLock;
    struct Task {
        std::function<int()> work;
        std::promise<int> done;
    };
    std::deque<Task> tasks;
    int wakeFd = -1;
    std::thread thread;

    // Runs work on the serving thread (starting it if needed) and returns
    // its result.
    int Call(std::function<int()> work);
    int CallLocked(std::function<int()> work); // apiLock held
    // Ends the thread after closing every link.
    void StopThread();

    // While the machine is not idle, the serving thread wakes this often
    // even without requests, so the execution record keeps up with time.
    static constexpr int kMotionWakeMs = 4;

    // Serving-thread side (ServingLoop.cpp).
    void Serve();
    void RunTasks();
    void ReadSerial();
    void AcceptClients();
    bool ReadClient(Link& link); // false: the connection is gone
    void OnPacket(Link& link, const uint8_t* data, size_t len, bool cut);
    void PublishLinkFacts();
    void CloseAllLinks();
    // Unplugs the pty and the TCP side, keeping their names for ReopenLinks.
    void DropLinks();
    // A new pty under the same (or, 1..99, another) COM number, and the
    // listener again; ENOTCONN when the board never served a port.
    int ReopenLinks(int comNumber);
    // Reboot handling (BoardSimBoot.cpp).
    void ScheduleReboot(Reboot target, int64_t replyDueMs);
    // Milliseconds until the reboot's next step, or -1.
    int64_t MsUntilRebootStep(int64_t nowMs) const;
    void AdvanceReboot(int64_t nowMs);
    int SendMessageToAll(const std::vector<uint8_t>& packet);
};

} // namespace boardsim
