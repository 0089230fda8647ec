// The board stand-in, in process: one object is one board with its firmware,
// serving a pseudo-terminal published as a USB CDC COM port and/or a TCP
// port on 127.0.0.1, from a serving thread of its own. Tests move the
// board's state, inject faults into its replies and read its counters; the
// boardsim program wraps the same object.
//
// Every call may be made from any thread. Calls that change the links
// (Start*, Stop, ClosePort, Reappear, SendDeviceMessage) are carried out by
// the serving thread and return when they are done. Results are 0 or an OS
// error code (errno values), never exceptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace boardsim {

struct Version3 {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
};

// Who the board says it is.
struct BoardConfig {
    // Model 0..8 (0 VEXL-150 ... 8 VEXL-170; see the device type table).
    int deviceType = 3;
    // PCB revision 0..7, written to the high nibble of INFO byte 49, so that
    // revisions 0..3 occupy bits 4-5 alone. 8..15 are accepted to fake a
    // board whose revision the plug-in does not know.
    int pcbRevision = 1;
    // At most 19 characters reach the wire (zero-terminated in 20 bytes).
    std::string serialNumber = "12345";
    Version3 firmware{0, 60, 208};
    Version3 bootLoader{1, 2, 3};
    // Starting in the boot loader: INFO reports type + 128; ENAB, ECHO, OUTP,
    // PLAT, MAP and the motion commands are answered with an ACK of status 10
    // (Bootloader running); STAT, INFO, EMSG, BOOT and PROG are answered.
    // BOOT moves the board between the two (BootLoaderState()).
    bool bootLoaderMode = false;
    // Older firmware: STAT is answered with 68 bytes.
    bool oldFirmware = false;
    // How long a BOOT keeps the board away before it comes back under the
    // same COM name (0..60000 ms).
    int bootDelayMs = 1000;
    // Where the COM links go; empty: platform::ComNameRegistry's default.
    std::string comDirectory;
    // The device node's name under "<COM dir>/devices/"; empty: "USBSER<nnn>",
    // as the USB CDC driver names its ports. Another name ("Serial4", as
    // Wine names every port) is a port of another driver, which the scan
    // leaves alone and only a fixed address opens.
    std::string deviceName;
};

// What goes wrong with replies, on request.
enum class FaultKind : int {
    Drop = 0,        // the reply is not sent
    Delay,           // the reply is sent param milliseconds late
    Corrupt,         // payload bytes (or, in an ACK, the status) inverted; still framed
    Truncate,        // only the first half of the reply is sent, still framed
    StaleEcho,       // ECHO only: first a reply with the previous exchange's values
                     // (or, before any exchange, the sequence and time less one)
    MsgBeforeReply,  // a "MSG " packet (text, or a default) goes out first
    RuntBeforeReply, // a framed packet of param bytes (1..7, default 7) goes out first
};
constexpr int kFaultKindCount = 7;

// A fault applies to the next `count` replies it can apply to, or, when
// oneIn > 0, to every oneIn-th of them until cleared (count is then unused).
struct FaultSpec {
    FaultKind kind = FaultKind::Drop;
    int count = 1;
    int oneIn = 0;
    int param = 0;    // Delay: milliseconds (0..60000); Runt: length (1..7)
    std::string text; // MsgBeforeReply: the message text
    // Only replies to requests with this command code ("HOME" as a
    // little-endian word) count and suffer; 0: replies to any request.
    uint32_t command = 0;
};

// The last signal map the plug-in sent ("MAP "): per input role (motor 0..3
// ++ limit, -- limit, home; then probe, index, limit override, e-stop, THC
// on, THC up, THC down, timing) the input bits that carry it and, of those,
// the ones active high; the same for the two charge-pump outputs.
struct SignalMapView {
    static constexpr size_t kRoles = 20;
    bool received = false;
    std::array<uint32_t, kRoles> roleMasks{};
    std::array<uint32_t, kRoles> activeHigh{};
    std::array<uint32_t, 2> chargePumpMasks{};
    std::array<uint32_t, 2> chargePumpActiveHigh{};
};

// The motion queue's counters, since the board started or ResetCounters.
struct MotionCounters {
    uint64_t executed = 0;       // timed entries consumed (markers not counted)
    uint64_t movesAccepted = 0;  // MOVE packets acknowledged with 0 (discarded ones included)
    uint64_t movesDiscarded = 0; // of them dropped because the probe had touched
    uint64_t movesRefused = 0;   // MOVE packets answered with a status other than 0
    uint64_t underruns = 0;
    int32_t queueDepth = 0; // entries queued now, markers included
    int32_t minFree = 1024; // fewest free entries seen
};

// The last CFG packet, whole (76 bytes, code "CFG " included).
struct BoardCfgView {
    bool received = false;
    std::array<uint8_t, 76> bytes{};
};

// The motion at one instant, taken under one lock.
struct MotionView {
    std::array<int32_t, 4> positions{};
    int32_t moveId = 0;     // the executing entry's (the last timed entry consumed)
    int32_t gcodeLine = 0;  // the executing entry's
    bool stopped = true;    // queue empty, no motor homing (STAT flag bit 13)
    bool threading = false; // between executed threading markers (bit 12)
    uint32_t drivenOutputs = 0;
    uint32_t deviceTimeMs = 0; // the board clock of this view
    MotionCounters counters;   // queueDepth filled in
    BoardCfgView cfg;
    std::array<int32_t, 4> accelerations{}; // steps/s^2, from the last CFG
    std::string recordPath;                 // empty: not recording
};

// Per-motor homing states (STAT bytes 32..35). A queued motor reports 1;
// once started, 3..13 while it runs, then 14 or a failure (15 and above),
// which stays until the plug-in releases the motor (HOME "motor done").
enum HomingCode : uint8_t {
    kHomingIdle = 0,
    kHomingQueued = 1,
    kHomingAccelerating = 3, // towards the switch, at the homing acceleration
    kHomingSeeking = 4,      // at the homing velocity
    kHomingPassing = 5,      // the switch is active: decelerating past it
    kHomingBackingOff = 6,   // reversed, at the back-off velocity until the switch releases
    kHomingClearing = 7,     // the clear distance beyond the release edge
    kHomingStopping = 13,    // ramping down after a fault; its code follows
    kHomingDone = 14,
    kHomingDisabled = 15,    // the enable dropped (stopped at once)
    kHomingEStop = 16,       // the e-stop tripped (stopped at once)
    kHomingLimitHit = 17,    // the limit switch ahead became active (stopped at once)
    kHomingNotFound = 18,    // no switch within the maximum travel (ramped down)
    kHomingStopped = 19,     // STOP came (ramped down)
    kHomingNotReleased = 20, // the switch stayed active for the maximum travel (ramped down)
    kHomingFault = 21,       // the motor's drive failed on request (stopped at once)
};

// Switches at physical step positions of a motor's axis.
enum class SwitchRole {
    HomeBelow,  // the home switch, active at or below the position
    HomeAbove,  // the home switch, active at or above it
    LimitPlus,  // the ++ limit, active at or above it
    LimitMinus, // the -- limit, active at or below it
};

// The probe as the plug-in armed it and where it touches.
struct ProbeView {
    bool armed = false;
    bool triggered = false;         // STAT flag bit 0 while armed
    bool done = false;              // bit 1: every motor at rest since the touch
    std::array<int32_t, 4> latch{}; // the step counters of the touch, as PLAT gives them
    bool placed = false;            // a probe switch is set (SetProbe)
    int motor = 0;
    int32_t position = 0;
    bool activeBelow = true;
};

struct SpindleView {
    uint32_t value = 0;        // the output value last set (STAT bytes 52..55)
    float commandedRpm = 0.0f; // SPND's RPM
    double load = 1.0;         // the target is the drive's speed for the value times this
    float targetRpm = 0.0f;
    float actualRpm = 0.0f;    // the simulated spindle's speed now
    float measuredRpm = 0.0f;  // what STAT reports (bytes 60..63)
    int32_t encoder = 0;       // STAT bytes 64..67
    uint64_t indexPulses = 0;  // turns since the board started
    bool threadRpmLow = false; // STAT flag bit 2
};

// No block: a PROG fault that is off.
constexpr int kNoBlock = -1;

// Faults of the firmware update, each spent once it struck.
struct BootLoaderFaults {
    // No reply to PROG k (0..N) and later, until the next key header or BOOT.
    int silentFromBlock = kNoBlock;
    // Block k's chunk (0: the image header) is taken as corrupt: a CRC error.
    int corruptBlock = kNoBlock;
    int bootRefusals = 0;      // the next n BOOTs answered with status 9
    int lateOnceMs = 0;        // the next come-back this much later (0..60000)
    bool wrongModeOnce = false; // the next come-back in the other mode
};

// The boot loader, the flash and the transfer under way.
struct BootLoaderView {
    bool bootLoaderRunning = false;
    Version3 firmware;             // what INFO reports as the firmware version
    bool applicationValid = true;  // BOOT 0 starts the application
    bool keyHeaderAccepted = false; // a transfer is open
    int blockCount = 0;            // N of the image header accepted, 0 before one
    int blocksAccepted = 0;        // blocks 1..N accepted since the last key header
    size_t flashLength = 0;        // 0 until an image header erased it
    uint32_t flashCrc = 0;         // Crc32Stm32 over the flash bytes
    int bootDelayMs = 0;
    bool rebooting = false;        // between a BOOT's reply and the come-back
    uint64_t reboots = 0;          // come-backs since the board started
    BootLoaderFaults faults;
};

struct Counters {
    uint64_t requests = 0;        // complete request packets handled
    uint64_t unknownRequests = 0; // of them with a code outside the command table
    uint64_t replies = 0;         // replies sent (extra packets and MSGs not included)
    uint64_t faultsApplied = 0;   // each fault applied to a reply counts once
    uint64_t badFrames = 0;       // framing errors, and packets too short to carry a code
    uint64_t oversized = 0;       // requests cut to the size limit
    uint64_t badCrc = 0;          // INFO requests refused for their CRC
    uint64_t badSize = 0;         // requests refused for their size
    uint64_t deviceMessages = 0;  // "MSG " packets sent (on request or as a fault)
};

class BoardSim {
public:
    explicit BoardSim(BoardConfig config = {});
    ~BoardSim(); // Stop()
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    // Config validation: EINVAL for a type outside 0..8, a revision outside
    // 0..15 or a boot delay outside 0..kMaxBootDelayMs.
    static int Validate(const BoardConfig& config);
    // As the board was started; the mode and firmware version it runs after
    // a BOOT are BootLoaderState()'s.
    const BoardConfig& Config() const;

    // Creates a pty, links "<COM dir>/devices/USBSER<nnn>" (nnn: the COM
    // number in three digits) to its slave and publishes "COM<n>" -> that
    // link. comNumber 1..99; EADDRINUSE when this board already serves one.
    int StartSerial(int comNumber);
    // Listens on 127.0.0.1:port (0: the system picks); *boundPort gets the
    // port. Connections are served as they come (a few at a time).
    int StartTcp(uint16_t port, uint16_t* boundPort = nullptr);
    // Ends the serving thread, closes every link and removes the COM links.
    void Stop();
    // Closes the TCP connections as a network fault would; the listener
    // stays and takes the next connection. ENOTCONN without a listener.
    int HangUp();

    // Where the port is published ("<COM dir>/COM<n>"), the USBSER link and
    // the pty slave behind it now; empty when not serving serial.
    std::string ComLinkPath() const;
    std::string UsbDevicePath() const;
    std::string SlavePath() const;
    int ComNumber() const;    // 0 when not serving serial
    uint16_t TcpPort() const; // 0 when not listening

    // --- The machine, as the next STAT reports it ---
    // Inputs that put the e-stop role at its active level drop the enable.
    void SetInputs(uint32_t bits);
    // One input bit (0..31); EINVAL for another bit.
    int SetInput(int bit, bool on);
    // The pins as STAT reports them: these bits, with the pins of the
    // switches, the probe and the spindle's index driven by them.
    uint32_t Inputs() const;
    // Motor step positions; the motion queue moves them from there.
    void SetPositions(const std::array<int32_t, 4>& steps);
    std::array<int32_t, 4> Positions() const;
    // The executing entry's move id and G-code line, until the next one.
    void SetMoveId(int32_t id);
    // STAT reports this many free entries instead of the queue's own count;
    // a negative value returns to the queue's count (the default).
    void SetFreeEntries(int32_t entries);
    // Until homing next changes a motor's state.
    void SetHomingStates(const std::array<uint8_t, 4>& states);
    // Bits 12 (threading) and 13 (device stopped) come from the motion
    // queue, whatever is set here; bits 0..2 (probe, threading RPM) are
    // the board's own ORed with these.
    void SetStatusFlags(uint16_t flags);
    void SetOutputFlags(uint16_t flags);
    // The reported output value and measured RPM, until the simulated
    // spindle next changes them; the encoder counts on from the count set.
    void SetSpindle(uint32_t value, float rpm);
    void SetEncoder(int32_t counts);
    void SetGcodeLine(int32_t line);
    // A system error: STAT bytes 36-39 carry code, EMSG returns the text
    // (at most 119 characters reach the wire).
    void RaiseSystemError(uint32_t code, const std::string& text);
    void ClearSystemError();
    // Latched probe positions, returned by PLAT (a probe touch latches anew).
    void SetLatch(const std::array<int32_t, 4>& steps);

    // --- The machine's switches, probe, homing and spindle ---
    // Positions are physical steps: the step counter plus an offset that
    // only SPOS changes (SetPositions moves the motors, offset kept). The
    // switches drive the pins the signal map names for their role, at the
    // role's active level; other pins keep what SetInputs gave them.
    // EINVAL for a motor outside 0..3.
    int SetSwitch(int motor, SwitchRole role, int32_t position);
    int ClearSwitches(int motor); // home and both limits of the motor
    int SetProbe(int motor, int32_t position, bool activeBelow);
    void ClearProbe();
    // Most steps a homing seek (or back-off) makes before the motor fails;
    // 0 (the default): no limit.
    void SetHomeTravel(uint32_t steps);
    // The board loses its power and comes back: its clock, step counters,
    // queue, enable, map and configuration start afresh; the machine (its
    // switches, inputs and where the motors physically stand) stays.
    void PowerLoss();
    uint64_t PowerLosses() const;
    // Every reply leaves this many microseconds late (0..60 s), exactly: the
    // latency of a link rather than a fault. 0: at once.
    static constexpr int64_t kMaxReplyLatencyUs = 60'000'000;
    int SetReplyLatencyUs(int64_t us);
    int64_t ReplyLatencyUs() const;
    uint32_t HomeTravel() const;
    // The motor's homing fails now, as at a drive fault: it stops at once
    // and reports kHomingFault; any other motor goes on. EINVAL for a motor
    // outside 0..3, ESRCH for one that is not homing.
    int FailHomingMotor(int motor);
    uint8_t HomingState(int motor) const; // 0 for a motor outside 0..3
    std::array<uint8_t, 4> HomingStates() const;
    int32_t PhysicalPosition(int motor) const; // 0 for a motor outside 0..3
    std::array<int32_t, 4> PhysicalPositions() const;
    ProbeView Probe() const;
    // The spindle's target is the commanded RPM times the load factor
    // (0..kMaxSpindleLoad; default 1). EINVAL outside that range.
    static constexpr double kMaxSpindleLoad = 10.0;
    int SetSpindleLoad(double factor);
    // The spindle drive behind the speed output: the RPM it turns at full
    // PWM duty, and the pulse frequency (Hz) at which it turns that fast
    // (defaults 24000 RPM, 1000 Hz). EINVAL unless both are finite and > 0.
    int SetSpindleDrive(double fullScaleRpm, double fullScaleHz);
    SpindleView Spindle() const;
    float SpindleRpm() const; // measured, as STAT reports it
    int32_t Encoder() const;
    // Forces STAT flag bit 2 (threading RPM too low) on, or ends the force;
    // off also clears a low RPM the board found while threading.
    void SetThreadRpmLow(bool on);

    // --- What the plug-in told the board ---
    uint32_t Outputs() const;  // the bits of the last OUTP
    uint32_t SyncMask() const; // its synchronised-output mask
    // The outputs the board drives (STAT bytes 56-59): the last OUTP's bits
    // outside its sync mask, the sync markers' bits inside it.
    uint32_t DrivenOutputs() const;
    bool Enabled() const;                  // the enable bit of the last accepted ENAB
    uint32_t LastEnableSubCommand() const; // its sub-command (word & 0xFFFF0000)
    uint32_t LastStatWord() const;         // the word of the last STAT request
    SignalMapView SignalMap() const;       // the last MAP accepted
    // The e-stop input at its active level: its role's bits in the map, each
    // active when set (active-high entry) or when clear (entry 0). No map, or
    // no e-stop bits in it, is no e-stop. While active, ENAB requests that
    // enable are refused with status 20, and an enabled board drops its
    // enable the moment the e-stop becomes active.
    bool EStopActive() const;
    // Between "PktTimeout OK" and "PktTimeout Not OK" (the plug-in
    // reconfiguring) the packet timeout is suspended. Only recorded: this
    // board keeps no packet timeout of its own yet.
    bool PacketTimeoutSuspended() const;
    // Suspensions ended by "PktTimeout Not OK": finished configurations.
    uint32_t ConfigWindows() const;

    // ENAB requests to enable are answered with this packet status (for
    // example 20 EStop active or 21 not configured); 0 accepts. Disabling is
    // always accepted: a board must never refuse to stop.
    void SetEnableRefusal(int32_t packetStatus);
    // MAP requests are answered with this packet status and the map is not
    // taken; 0 accepts.
    void SetMapRefusal(int32_t packetStatus);

    // --- Motion ---
    // The queue is consumed in real time, one timed entry per millisecond
    // of the board clock; every getter sees it exact to the millisecond.
    MotionView GetMotion() const;
    int QueueDepth() const;     // entries queued, markers included
    bool DeviceStopped() const; // queue empty and motors still
    MotionCounters GetMotionCounters() const;
    BoardCfgView LastCfg() const;
    // Per-motor accelerations (steps/s^2) from the last CFG; 0 without one.
    std::array<int32_t, 4> Accelerations() const;
    // Starts the execution record in a file (created or emptied; its clock
    // starts now), replacing one being written. 0 or an errno value.
    int StartRecord(const std::string& path);
    void StopRecord();
    // The file being written, or empty.
    std::string RecordPath() const;

    // --- Firmware update ---
    BootLoaderView BootLoaderState() const;
    // The flash's bytes (the deciphered payload written so far).
    std::vector<uint8_t> Flash() const;
    static constexpr int kMaxBootDelayMs = 60000;
    // EINVAL outside 0..kMaxBootDelayMs.
    int SetBootDelayMs(int ms);
    // Replaces the update's faults; EINVAL for a block below kNoBlock, a
    // negative count or a late time outside 0..60000.
    int SetBootLoaderFaults(const BootLoaderFaults& faults);

    // Sends an unsolicited "MSG " packet now on every open link.
    int SendDeviceMessage(const std::string& text);

    // --- Faults ---
    // EINVAL for a count or oneIn below 0, a parameter out of range, or both
    // count and oneIn 0 (which would do nothing). A new fault of a kind
    // replaces the earlier one of that kind; kinds combine.
    int InjectFault(const FaultSpec& fault);
    void ClearFault(FaultKind kind);
    void ClearFaults();
    // Silent: requests are read and counted but nothing is answered.
    void SetSilent(bool silent);
    bool Silent() const;
    // Closes the pty master (the plug-in's reads fail) and removes the COM
    // link; TCP connections and the listener are closed too. ENOTCONN when
    // nothing was open.
    int ClosePort();
    // A new pty under the same COM number (the links point at it), and the
    // listener on the same TCP port again; on an open port this is an unplug
    // and replug. With comNumber 1..99 the pty comes back under that COM
    // number instead, as a board that re-enumerates may. ENOTCONN when the
    // board never served a port; EINVAL for a number outside 0..99, or a
    // number for a board that serves no serial port.
    int Reappear(int comNumber = 0);
    bool PortOpen() const;

    Counters GetCounters() const;
    // Requests received with this command code ("STAT" as proto::Code gives
    // it); codes outside the command table are counted together, under any
    // of them.
    uint64_t RequestCount(uint32_t code) const;
    // The request and motion counters (the minimum free count starts again
    // from the queue's free count now).
    void ResetCounters();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace boardsim
