// The control language of boardsim: one command per line, parsed without
// side effects into a ControlCommand, or refused with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BoardSim.h"

namespace boardsim {

enum class ControlOp {
    Inputs,        // inputs HEX
    Input,         // input BIT 0|1
    SystemError,   // syserr CODE [TEXT]   (code 0 clears)
    EnableRefusal, // enable-refusal N
    Message,       // msg TEXT
    Drop,          // drop N [CODE]       (CODE: only replies to that request, e.g. HOME)
    DropOneIn,     // drop-one-in K
    Delay,         // delay N MS
    Corrupt,       // corrupt N
    Truncate,      // truncate N
    StaleEcho,     // stale-echo N
    MsgBeforeAck,  // msg-before-ack N
    Runt,          // runt N [LENGTH]
    Silent,        // silent on|off
    Close,         // close
    HangUp,        // hangup              (TCP connections only; the listener stays)
    Reappear,      // reappear [N]        (N: another COM number, 1..99)
    ClearFaults,   // clear
    Record,        // record FILE | record off
    Status,        // status
    Quit,          // quit
    PowerLoss,     // power-loss
    Latency,       // latency US          (every reply US microseconds late, 0..60000000)
    // The machine's switches, homing, probe and spindle (positions in
    // physical steps, signed):
    Switch,       // switch MOTOR home POS below|above | switch MOTOR limit+|limit- POS
    SwitchesOff,  // switch MOTOR off
    HomeTravel,   // home-travel STEPS    (0: no limit)
    HomeFail,     // home-fail MOTOR      (its homing fails now, a drive fault)
    Probe,        // probe MOTOR POS below|above
    ProbeOff,     // probe off
    SpindleLoad,  // spindle-load FACTOR  (0..10, e.g. 0.75)
    ThreadRpmLow, // thread-rpm-low 0|1
    // The firmware update (value: MS, N or the block, kNoBlock for off):
    BootDelay,      // boot-delay MS          (0..60000)
    ProgSilentFrom, // prog-silent-from K|off (no reply to PROG K.. until a key header or BOOT)
    ProgCorrupt,    // prog-corrupt K|off     (block K taken as corrupt: a CRC error)
    BootRefuse,     // boot-refuse N          (the next N BOOTs refused; 0 clears)
    BootLate,       // boot-late MS           (the next come-back MS later; 0 clears)
    BootWrongMode,  // boot-wrong-mode 0|1    (the next come-back in the other mode)
};

struct ControlCommand {
    ControlOp op = ControlOp::Status;
    uint32_t number = 0; // the HEX, BIT, CODE, N or K; for fault commands 0 clears
    int32_t value = 0;   // refusal status, delay milliseconds, runt length (0: default)
    bool on = false;     // silent; input's level; record (off: false); thread-rpm-low
    std::string text;    // syserr and msg; record's FILE
    // switch and probe: MOTOR in number, POS here, below (true) or above in on.
    int32_t position = 0;
    SwitchRole role = SwitchRole::HomeBelow; // switch
    double factor = 1.0;                     // spindle-load
    uint32_t command = 0;                    // drop's CODE as a little-endian word; 0: any
};

struct ParsedControl {
    bool ok = false;
    ControlCommand command;
    std::string error; // why the line was refused
};

// Lines longer than this are refused whole.
constexpr size_t kMaxControlLine = 1024;
// Longest text a command may carry (a device message packet's room); a
// record's FILE is bounded by the line alone.
constexpr size_t kMaxControlText = 255;
// Largest fault count or interval accepted.
constexpr uint32_t kMaxFaultCount = 1000000;

ParsedControl ParseControlLine(std::string_view line);

} // namespace boardsim
