// Motion for one controller: the host planner's samples turned into the
// board's 1 ms segments (streaming), and the board's positions fed back to
// the host (reporting), with the synchronisations that keep the two equal.
// The controller owns it and calls it from the polling tick, from its
// message handlers and from its enable path.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "HostApi.h"
#include "SlaveSquaring.h"
#include "nfThread.h"

class DidazIraDevice;
struct StatusSnapshot;
class vexlExtraLog;
class vexlClock;

// What the motion layer needs of its controller.
class MotionHost {
public:
    virtual ~MotionHost() = default;
    // The host machine and the board are both enabled.
    virtual bool MachineEnabled() = 0;
    // Turns the machine off with the reason in the log (the controller's
    // disable path).
    virtual void DisableMachine(const std::string& reason) = 0;
    // The synchronous outputs of a planner queue appended as a marker.
    virtual bool ProcessSyncOutputs(int32_t queue) = 0;
    // One planner sample; the host's planner unless a test plays it.
    virtual int32_t CyclePlanner(MINSTANCE inst, McPlannerSample* sample) {
        return mcMotionCyclePlannerEx(inst, sample);
    }
    // The host's planner feeds this plug-in (it is the motion device): only
    // then may the planner be cycled.
    virtual bool PlannerOurs() { return true; }
    // The caller runs on the polling tick: the planner may be asked there,
    // never on a host message thread.
    virtual bool OnPollingThread() { return true; }
    // Threading and probing join in at their execution types.
    virtual bool ThreadingStart() { return true; }
    virtual bool ProbeStartCheck() { return true; }
    virtual bool ProbeActive() { return false; }
    virtual bool ProbeTriggerReported() { return false; }
};

class vexlMotion {
public:
    static constexpr int kMotors = 4;
    using Positions = std::array<int32_t, kMotors>;

    // inst: the host calls' instance; boxInst: the one whose GUI shows boxes.
    vexlMotion(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device, MotionHost& host,
               vexlExtraLog& motionLog, vexlExtraLog& positionLog, const vexlClock& clock);
    vexlMotion(const vexlMotion&) = delete;
    vexlMotion& operator=(const vexlMotion&) = delete;

    // The gantries of the last axis scan: positions synchronised to the host
    // give each slave its master's.
    void SetMotorMasters(const MotorMasters& masters);
    MotorMasters Masters();

    // The queue lengths per kind of motion, milliseconds.
    void SetBufferLengths(int jogMs, int gcodeMs);

    // ---- streaming
    // restart: only forget the last motion type (machine enable); else one pass.
    void SendMotionData(bool restart);
    void UpdateMotionBufferLen(int32_t exType);
    // While the machine is disabled: the wait for the pushed positions, so
    // that a move started right after the enable is not taken for a planner
    // that never synchronised.
    void SyncWhileDisabled();

    // ---- reporting
    // From the tick's status snapshot (the one reply every step reads).
    void UpdateMotionToMach(const StatusSnapshot& status);
    // Pushes syncPos to the host and asks the next pass to wait for it.
    int SyncPositionToMach(const std::string& reason);
    // The next report pushes the board's positions (the motion device started).
    void RequestStartSync();
    // The host's planner was synchronised to the board's positions by
    // someone else (homing): streaming starts from them too.
    void AdoptBoardPositions(const std::string& reason);
    // The board's four positions pushed to the host (planner cleared by the
    // caller) and streaming restarted from them: a probe's end or abort.
    void SyncToBoard(const std::string& reason);
    // syncPos taken from the board's positions, and returned.
    Positions TakeBoardPositions();
    // Streaming restarts from syncPos once the planner reports it (at
    // once if it already does).
    void RequestSync();
    // The touch was reported: stop requests still open are answered by it.
    void ClearStopRequests();
    // A disable while enabled: sync once the board says it stopped.
    void RequestStopSync();
    bool StopSyncPending() const { return m_stopSyncPending; }
    void StopSyncStep(bool deviceStopped);
    // The tick has no status from the board (link down or no reply): the
    // wait for its stop counts from the link's return.
    void StopSyncLinkDown();
    void WritePositionLog();
    // MSG_SET_MOTOR_ZERO for a motor 0..3: the board's counter and the
    // host's position set to 0; the device status of the SPOS.
    int SetMotorZero(int motor);
    // The motion log's closing line.
    void WriteClosingCounts();

    // State, for the controller's diagnostics and tests.
    int32_t LastExType();
    Positions SentPos();
    Positions SyncPos();
    bool NeedSync();
    std::array<int32_t, kMotors> StopRequestCounts();
    uint32_t SampleSeq();

private:
    int GetMotionPlannerData(McPlannerSample& sample, const char* label);
    bool ProcessStepData(McPlannerSample& sample, int index, int count);
    // quiet: the tick's own tries (DEBUG lines, no disable on an error).
    bool SyncAfterStop(McPlannerSample& sample, bool& delivered, bool quiet);
    // The planner asked (quietly, a few tries per push) for the pushed
    // positions; true when it gave them (streaming then starts from there).
    bool TrySyncNow();
    // The search for the pushed positions is over.
    void SyncFound();
    // A host thread that pushed waits (bounded) for the tick's search, so
    // that a move the host queues on its return is not taken for a planner
    // that never came round.
    void WaitForTickSync(uint32_t pushed);
    void TakeSamplePositions(const McPlannerSample& sample, const std::string& label);
    void Abort(const std::string& text);
    void WriteMotionRecord(const McPlannerSample& sample, const int32_t velocities[kMotors],
                           bool idle, int index, int count);
    void ReportRefusal();
    bool RoundPosition(double position, int motor, int32_t& steps);

    const MINSTANCE m_inst;
    const MINSTANCE m_boxInst;
    DidazIraDevice& m_device;
    MotionHost& m_host;
    vexlExtraLog& m_motionLog;
    vexlExtraLog& m_positionLog;
    const vexlClock& m_clock;

    // The motion mutex: one streaming pass at a time, and the state below.
    nfMutex m_mutex;
    int32_t m_lastExType = -1;
    int32_t m_lastMoveId = 0;
    std::array<double, kMotors> m_lastPlannerPos{};
    Positions m_sentPos{};
    std::array<int32_t, kMotors> m_stopRequestCount{};
    uint32_t m_sampleSeq = 0;
    bool m_needSync = false;
    const double m_cycleTime = 0.001;
    bool m_cycleTimeBad = false;
    double m_lastCycleTime = 0.001;
    bool m_probePauseLogged = false;
    // The tick's own searches for pushed positions before it gives up.
    static constexpr int kQuietSyncTries = 3;
    int m_syncTries = 0;
    // Pushes made and the last one the search has settled (host threads wait).
    std::atomic<uint32_t> m_syncsPushed{0};
    std::atomic<uint32_t> m_syncsFound{0};
    int m_jogBufferMs = 150;
    int m_gcodeBufferMs = 250;

    Positions m_syncPos{};
    MotorMasters m_masters = kNoMasters;
    // Set on the GUI and host threads, taken by the tick.
    std::atomic<bool> m_syncOnStart{false};
    std::atomic<bool> m_stopSyncPending{false};
    std::atomic<uint32_t> m_stopSyncRequested{0};
};
