// The device object for one board: the link (transport, packets, recovery
// thread), the board's identity and status, machine enable and outputs.
// Other layers read its state through accessors that take the status lock.
#pragma once

#include <array>
#include <condition_variable>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConfigPacket.h"
#include "DeviceTypes.h"
#include "FirmwareImage.h"
#include "PacketRecorder.h"
#include "LinkTypes.h"
#include "MachineLayout.h"
#include "MessageQueue.h"
#include "Protocol.h"
#include "StatusSnapshot.h"
#include "nfThread.h"

class vexCommsDevice;
class vexlExtraLog;

class DidazIraDevice {
public:
    enum ConnType { ConnNone = 0, ConnTCP = 1, ConnUDP = 2, ConnCOM = 3, ConnUSB = 4 };
    enum EnableSubCmd { EnabNoCmd = 0, EnabPktTimeoutOk = 1, EnabPktTimeoutNotOk = 2, EnabCommsClose = 3 };

    // Makes the transport for a connection type (ConnTCP, ConnUDP, ConnCOM);
    // tests give one that plays a script instead of a real port.
    using TransportFactory = std::function<std::unique_ptr<vexCommsDevice>(int connType)>;

    DidazIraDevice();
    explicit DidazIraDevice(TransportFactory factory);
    virtual ~DidazIraDevice();
    DidazIraDevice(const DidazIraDevice&) = delete;
    DidazIraDevice& operator=(const DidazIraDevice&) = delete;

    // ---- session
    int connect(const std::string& address);
    void Disconnect();
    bool pgdUpdate();
    bool pgdGetStatus();
    bool DeviceInfo();
    std::string GetDevSysErrMsg();
    int SetMachineEnable(bool enable, int subCmd);
    void SendOutputs();

    // ---- signal map: roles 0..19 (see proto::map), charge pumps 0 and 1
    void IOSignalMap_Clear();
    bool IOSignalMap_SetRole(int role, uint32_t mask, bool activeHigh);
    bool IOSignalMap_SetChargePump(int pump, uint32_t mask, bool activeHigh);
    std::array<uint8_t, proto::kMapSize> IOSignalMap();
    // Sends the map with an acknowledgement; the packet status.
    int IOSignalMap_Update();

    // ---- configuration packet (CFG): rebuilt by the configuration scan on
    // the polling tick, sent whole; kept between scans for the lamps.
    ConfigPacket& Config() { return m_config; }
    void Config_Reset() { m_config.Reset(); }
    void Config_StepDirCommon(bool on);
    void SetChargePumpOnAlways(bool on) { m_chargePumpOnAlways = on; }
    bool ChargePumpOnAlways() const { return m_chargePumpOnAlways; }
    // Sends the packet; 0, 1, 13, 19 or 107.
    int Config_Update();

    // ---- motion: the pending MOVE packet, the queue's lookahead, STOP
    int MotionLookahead() const { return m_motionLookahead; }
    void SetMotionLookahead(int entries) { m_motionLookahead = entries; }
    // Segments to send now to keep the lookahead queued; 0 below 5. Entries
    // sent since the last status count as queued.
    int PointsWanted();
    int FreeEntries();
    // Appends fail only when a full packet cannot go out (link down) or the
    // board refused it; LastMoveRefusal() then says why.
    bool AddMoveDataEx(int32_t moveId, int32_t gcodeLine, const int32_t deltas[4],
                       const int32_t velocities[4]);
    bool AddMoveDataSyncOut(uint32_t activeMask, uint32_t inactiveMask);
    bool AddMoveDataStartThreading();
    bool AddMoveDataStopThreading();
    int PendingMoveEntries() const { return m_moveEntries; }
    void ClearMovePacket();
    // Sends what the pending packet holds (if anything) at the end of a
    // pass; the packet status, or 19 while the link is down.
    int EndMovePacket();
    int SendSTOP();
    // The packet status of the last MOVE or STOP the board refused (0: none
    // since the last Clear).
    int LastMoveRefusal() const { return m_lastMoveRefusal; }
    void ClearMoveRefusal() { m_lastMoveRefusal = 0; }
    uint32_t MovePacketsSent() const { return m_movePackets; }
    uint32_t MoveSegmentsQueued() const { return m_moveSegments; }

    // ---- positions
    int32_t GetMotorPosition(int motor);
    // Steps per second from the last two status replies (device clock).
    double GetMotorVelocity(int motor);
    // SPOS for one motor; 0, 1, 2, 7 or 19. The stored status shows the new
    // position at once.
    int SetMotorPos(int motor, int32_t position);

    // ---- packets
    int SendPacketWithAck(const uint8_t* packet, size_t len);
    int SendPacketWithResponse(const uint8_t* packet, size_t len, uint8_t* response,
                               size_t responseSize, int* receivedLen);
    // Runs with the packet mutex held by the caller.
    int ReceivePacket(uint32_t expectedCode, uint8_t* dest, size_t copyLen, int* receivedLen);
    void SetPacketLog(vexlExtraLog* log);
    void EnablePacketLogging(bool on) { m_packetLogging = on; }
    // The last seconds of packets, always kept (incident reports, link health).
    PacketRecorder& Recorder() { return m_packetRecorder; }

    // ---- link recovery
    int SyncComms();
    int SendECHO(uint32_t time, uint32_t seq, uint32_t* echoedSeq, uint32_t* echoedTime);
    void ProcessCommError();
    int GetCommsStatus();

    // ---- state
    bool IsConnected() const { return m_connected; }
    bool IsCommError() const { return m_commError; }
    int SyncStatus() const { return m_syncStatus; }
    // The link's address; the recovery changes it when the board comes back
    // under another COM name.
    std::string Address();
    // The address is the user's (the profile's), not the scan's: the
    // recovery opens it again as it is and looks for the board nowhere else.
    void SetFixedAddress(bool fixed) { m_fixedAddress = fixed; }
    bool FixedAddress() const { return m_fixedAddress; }
    // A text for the user about the link that came up since the last call
    // (another board answering where ours was); empty when there is none.
    std::string TakeLinkNotice();
    int ConnectionType() const { return m_connType; }
    bool MachineEnabled() const { return m_enable; }
    // Counts the enables the board accepted: a status requested before the
    // latest one may show a fault that enable has already cleared.
    uint32_t EnableGeneration() const { return m_enableGeneration; }
    void SetOutputBits(uint32_t bits) { m_outputBits = bits; }
    uint32_t OutputBits() const { return m_outputBits; }
    void SetSyncOutputsMask(uint32_t mask) { m_syncOutputsMask = mask; }
    // Adds outputs in one step, so a clear from another thread in between
    // is never undone; the mask as it was before.
    uint32_t AddSyncOutputsMask(uint32_t mask) { return m_syncOutputsMask.fetch_or(mask); }
    uint32_t SyncOutputsMask() const { return m_syncOutputsMask; }
    void SetSpindleRunning(bool on) { m_spindleRunning = on; }
    vexCommsDevice* Transport() const { return m_transport.get(); }

    // The latest status, whole: one poll's reply. Invalid before the first.
    StatusSnapshot GetStatus();

    // Identity.
    int GetDeviceType();  // 255 when unknown
    std::string GetSerialNumber();
    int GetPcbRev();      // -1 when unknown
    bool IdentityValid();
    void GetFirmwareVersion(int version[3]);
    void GetBootLoaderVersion(int version[3]);

    // The input mask the signal map sent gives a role (0..19, see proto::map).
    uint32_t SignalRoleMask(int role);

    // ---- homing queue: one slot per motor holding its HOME packet.
    // Setup: 0, 1 (velocity or acceleration below 1 count/s), 2 (motor
    // above 3) or 3 (slot in use).
    int Homing_SetupMotor(double velocity, double acceleration, int direction, int motor,
                          int stepsPerInch);
    int HomeQueueMotor(int motor);   // 0, 2, 4, 5 (on the home switch), 7, 19
    int HomeStartQueue();            // 0, 19, 107
    int HomeMotorDone(int motor);    // 0, 1, 4, 7, 19
    // A slot the board may still hold (queued, homing, or ended and not
    // released) is owed a motor-done when released here without one.
    void Homing_ReleaseMotor(int motor);
    // Sends the motor-dones owed for free slots, so that the board neither
    // refuses their motors' next queue request nor starts a motor that a
    // request whose reply was lost left queued. False if one is still owed.
    bool Homing_SettleReleases();
    bool HomingReleaseOwed(int motor);
    bool HomingSlotInUse(int motor);
    std::array<uint8_t, proto::home::kSize> HomingPacket(int motor);

    // ---- probe: armed for a probe move, the latch read by the status poll
    // once the trigger shows. Start: 0, 1, 7, 14, 15, 16; stop: 0, 7, 19.
    int pgdProbeStart(int probeNumber);
    int pgdProbeStop();
    bool Probing() const { return m_probing; }
    bool ProbeLatchRead() const { return m_probeLatchRead; }
    // The latch could not be read on several polls: no touch to report.
    bool ProbeLatchFailed() const { return m_probeLatchFailed; }
    bool ProbeDone() const { return m_probeDone; }
    std::array<int32_t, 4> ProbeLatch();
    void ArmProbeFlags();

    // ---- spindle: the output value for a speed (SPND); the maximum RPM of
    // the last command and the pulse-mode maximum frequency for the
    // estimate. Set speed: 0, 1, 12, 13, 19.
    int Spindle_SetSpeed(double rpm, double maxRpm);
    // The pulse-mode maximum of the configuration being built; it counts
    // once that configuration reached the board (Config_Update).
    void SetSpindleMaxPulseFreq(double hz) { m_configMaxPulseFreq = hz; }
    double SpindleMaxPulseFreq() const { return m_spindleMaxPulseFreq; }
    double SpindleLastMaxRpm() const { return m_spindleLastMaxRpm; }
    // From a status: the RPM the output value stands for (0 without one).
    double EstimatedSpindleRpm(const StatusSnapshot& status) const;

    // ---- encoder: EPOS; 0, 1, 7, 21. The stored status shows the count.
    int Encoder_SetPosition(int32_t count);
    int32_t EncoderCount();  // 0 without a status

    // ---- firmware update: the download runs on its own thread; progress
    // (0..100), status (8 running, 0 done, 9 failed, 10 aborted) and the text
    // for the user are shared under the firmware mutex.
    int StartFirmwareDownload();  // 0, 8 (one runs), 19
    // Asks a running download to stop (deleteThread) and joins it.
    void EndFirmwareDownload(bool deleteThread);
    // Asks a running download to stop without waiting for it.
    void RequestFirmwareStop();
    bool FirmwareThreadExists();
    // The download thread has not ended yet (joining it would wait).
    bool FirmwareThreadRunning() const;
    int GetFirmwareProgress();
    int GetFirmwareStatus();
    std::string TakeFirmwareMessages();
    void AddFirmwareMessage(const std::string& text);
    // BOOT into the boot loader or back to the application: 0, 7, 19.
    int RebootDevice(bool intoBootLoader);
    // The first image row for the type (boot-loader bit cleared, 0 as 1) and
    // PCB revision; none for 255 or no match.
    const FirmwareImage* FindFirmwareImage(int deviceType, int pcbRevision) const;
    // One PROG exchange straight on the transport: 0, 7, 102, 103, 104.
    int SendProgPacket(int32_t word, const uint8_t* data, uint8_t* reply, int* replyLen);
    // Seams: the image table (default: the images carried), the key tables
    // (default: loaded from the file beside the plug-in when first needed),
    // the random source of fillers and key choice, and the reconnect delay's
    // step (51 steps of 100 ms).
    void SetFirmwareImages(std::vector<FirmwareImage> images);
    void SetFirmwareKeys(std::shared_ptr<const FirmwareKeyTable> keys);
    void SetFirmwareRandom(std::function<void(uint8_t*, size_t)> random);
    void SetFirmwareDelayStepMs(int ms) { m_firmwareDelayStepMs = ms; }

    // Counters.
    uint32_t PacketsSent() const { return m_packetsSent; }

private:
    void SyncThread();
    void StopSyncThread(const char* prefix);
    bool PostSyncCmd(int cmd, const char* prefix, bool waitAck);
    bool StopRequested() const { return m_stopThread; }
    void SleepUnlessStopped(int ms);
    void SetSyncBusy(bool busy);
    // The recovery's way back to a board whose port has gone: the port
    // closed, the board looked for by its serial number (its COM name may
    // have changed), the port opened again.
    bool ReopenLink();
    std::string FindBoardPort(const std::string& serial);
    // After a reopen: the board on the link is the one that left.
    bool SameBoardAnswers();
    void DisableRegainedBoard();
    void ResetIdentity();
    void LogPacket(const uint8_t* data, size_t len, bool sent);
    // Logs a request to the packet log and sends it; the bytes accepted.
    int SendRequest(const uint8_t* packet, size_t len);
    bool ReadProbeLatch();
    void PollProbeLatch(const StatusSnapshot& snapshot, const char* prefix);
    int SendProbeWord(uint32_t arm);
    void InitHomingQueue();
    void Homing_InitMotor(int motor);  // with m_homingLock held
    void BuildInfoRequest(uint8_t (&request)[proto::kInfoRequestSize]);

    std::unique_ptr<vexCommsDevice> MakeTransport(int connType);

    // Link.
    TransportFactory m_transportFactory;
    std::string m_address = "NoDevice";  // guarded by m_statusMutex
    int m_connType = ConnNone;
    std::unique_ptr<vexCommsDevice> m_transport;
    bool m_transportCreated = false;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_commError{false};
    std::atomic<int> m_syncStatus{0};
    uint32_t m_echoSeq = 0;  // resynchronisation thread only
    // A wire failure showed the port itself gone (an OS error, or the link
    // closed under us): only reopening it can bring the board back.
    std::atomic<bool> m_portGone{false};
    // Resynchronisation thread only: the serial number of the board being
    // brought back, and whether its link was opened afresh.
    std::string m_lostSerial;
    bool m_reopened = false;
    int m_reopenAttempts = 0;
    // The foreign board last reported at a fixed address (resync thread only).
    std::string m_foreignSerial;
    std::atomic<bool> m_fixedAddress{false};
    std::string m_linkNotice;  // guarded by m_statusMutex

    // Machine.
    std::atomic<bool> m_enable{false};
    std::atomic<uint32_t> m_enableGeneration{0};
    std::atomic<uint32_t> m_outputBits{0};
    std::atomic<uint32_t> m_syncOutputsMask{0};
    std::atomic<bool> m_spindleRunning{false};

    // Status, guarded by m_statusMutex.
    StatusSnapshot m_status;
    StatusSnapshot m_prevStatus;
    std::array<uint8_t, proto::kMapSize> m_signalMap{'M', 'A', 'P', ' '};

    // Identity, guarded by m_statusMutex.
    bool m_identityValid = false;
    std::array<uint8_t, proto::kInfoReplySize> m_info{};
    int m_deviceType = kUnknownDeviceType;
    std::string m_serial = "00000";
    int m_pcbRev = -1;

    // Homing queue.
    struct HomingSlot {
        uint8_t inUse = 0;
        uint8_t queued = 0;  // never set: the board queues on receipt
        std::array<uint8_t, proto::home::kSize> packet{};
        // The board may hold the motor: its queue request went out, and no
        // motor-done has been acknowledged since.
        bool onBoard = false;
        // Released without the board's word: the motor-done still to send.
        bool releaseOwed = false;
        std::array<uint8_t, proto::home::kSize> owedPacket{};
    };
    std::mutex m_homingLock;
    std::array<HomingSlot, 4> m_homingSlots;

    // Spindle: the CFG's output byte and pulse maximum as the board last
    // took them, and the pulse maximum of the packet being built.
    std::atomic<uint8_t> m_spindleOutput{0};
    std::atomic<double> m_spindleMaxPulseFreq{0.0};
    std::atomic<double> m_configMaxPulseFreq{0.0};
    std::atomic<double> m_spindleLastMaxRpm{0.0};

    // Probe.
    std::atomic<bool> m_probing{false};
    std::atomic<bool> m_probeLatchFailed{false};
    std::atomic<int> m_probeLatchAttempts{0};
    std::atomic<bool> m_probeLatchRead{false};
    std::atomic<bool> m_probeDone{false};
    std::array<int32_t, 4> m_latch{};  // guarded by m_statusMutex

    // Locks, taken in the order command, packet, comm-error; status alone.
    nfMutex m_statusMutex;
    nfMutex m_commandMutex;
    nfMutex m_firmwareMutex;
    nfMutex m_packetMutex;
    nfMutex m_commErrorMutex;
    // Set by the resynchronisation thread while it recovers; connect waits
    // for it to clear to learn that the first synchronisation is over.
    std::mutex m_syncLock;  // protects m_syncBusy
    std::condition_variable m_syncCv;
    bool m_syncBusy = false;

    // The resynchronisation thread and its queues.
    std::thread m_syncThread;
    std::atomic<std::thread::id> m_syncThreadId{};
    std::atomic<bool> m_stopThread{false};
    std::mutex m_sleepLock;  // wakes the thread's sleeps on a stop request
    std::condition_variable m_sleepCv;
    MessageQueue<SyncThreadMsg> m_cmdQueue;
    MessageQueue<int> m_commStatusQueue;

    // Configuration packet and the charge-pump flag of the last scan.
    ConfigPacket m_config;
    std::atomic<bool> m_chargePumpOnAlways{false};

    // Motion (the streaming pass, under the controller's motion mutex).
    bool AppendMoveEntry(const uint8_t* entry, const char* name);
    int SendMovePacket();
    std::atomic<int> m_motionLookahead{150};
    std::array<uint8_t, proto::move::kMaxSize> m_movePacket{};
    int m_moveEntries = 0;
    std::atomic<int> m_sentSinceStatus{0};
    std::atomic<int> m_lastMoveRefusal{0};
    std::atomic<uint32_t> m_movePackets{0};
    std::atomic<uint32_t> m_moveSegments{0};

    // Firmware update, guarded by m_firmwareMutex (the thread object by
    // m_firmwareThreadLock).
    void FirmwareThread();
    bool DoFirmwareDownload(const FirmwareImage& image, const FirmwareKeyTable& keys,
                            int deviceType, int pcb);
    int FirmwareReconnect(const std::string& address);
    bool ReconnectOrEnd(const std::string& address, const char* failure);
    void RecoverFirmwareLink(const std::string& address);
    std::shared_ptr<const FirmwareKeyTable> FirmwareKeys();
    void SetFirmwareProgress(int percent);
    void SetFirmwareStatus(int status);
    void FirmwareFail(const std::string& text);
    // Waits ms unless a stop is requested; false on a stop.
    bool FirmwareSleep(int ms);
    std::mutex m_firmwareThreadLock;
    std::atomic<bool> m_firmwareRunning{false};
    std::atomic<bool> m_firmwareQuit{false};
    std::mutex m_firmwareWakeLock;
    std::condition_variable m_firmwareWakeCv;
    std::thread m_firmwareThread;
    std::atomic<bool> m_firmwareStop{false};
    int m_firmwareProgress = 0;
    int m_firmwareStatus = 0;
    std::string m_firmwareText;
    std::vector<FirmwareImage> m_firmwareImages;
    bool m_firmwareImagesSet = false;
    std::shared_ptr<const FirmwareKeyTable> m_firmwareKeys;
    std::function<void(uint8_t*, size_t)> m_firmwareRandom;
    std::atomic<int> m_firmwareDelayStepMs{100};

    // Packet log.
    vexlExtraLog* m_packetLog = nullptr;
    std::atomic<bool> m_packetLogging{false};
    PacketRecorder m_packetRecorder;
    std::atomic<uint32_t> m_packetsSent{0};
};
