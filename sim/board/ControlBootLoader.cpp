// The firmware update's control commands and status words.
#include "ControlBootLoader.h"

#include <cstdio>

#include "Protocol.h"

namespace boardsim {

namespace {

// Renders a block fault's value for the reply text, with kNoBlock shown as "off".
std::string Block(int block) {
    return block == kNoBlock ? "off" : std::to_string(block);
}

} // namespace

std::string ExecuteBootControl(BoardSim& board, const ControlCommand& c) {
    // The boot delay is set on its own and returns early, since it is not part of the
    // BootLoaderFaults struct edited below. A nonzero result from SetBootDelayMs gives the Invalid
    // argument reply.
    if (c.op == ControlOp::BootDelay) {
        return board.SetBootDelayMs(c.value) == 0 ? "ok boot delay " + std::to_string(c.value)
                                                  : "error boot delay: Invalid argument";
    }
    // Read-modify-write: the current faults are copied and only the field for this op changes, so
    // setting one fault leaves the others as they were when the whole struct is written back.
    BootLoaderFaults f = board.BootLoaderState().faults;
    std::string what;
    switch (c.op) {
    case ControlOp::ProgSilentFrom:
        f.silentFromBlock = c.value;
        what = "prog silent from " + Block(c.value);
        break;
    case ControlOp::ProgCorrupt:
        f.corruptBlock = c.value;
        what = "prog corrupt " + Block(c.value);
        break;
    case ControlOp::BootRefuse:
        f.bootRefusals = c.value;
        what = "boot refuse " + std::to_string(c.value);
        break;
    case ControlOp::BootLate:
        f.lateOnceMs = c.value;
        what = "boot late " + std::to_string(c.value);
        break;
    case ControlOp::BootWrongMode:
        f.wrongModeOnce = c.on;
        what = c.on ? "boot wrong mode 1" : "boot wrong mode 0";
        break;
    // ExecuteControl sends only the six boot-loader ops here, and BootDelay has already returned,
    // so any other op gets this error.
    default:
        return "error unhandled command";
    }
    return board.SetBootLoaderFaults(f) == 0 ? "ok " + what : "error " + what + ": Invalid argument";
}

void AppendBootWords(const BoardSim& board, std::string& s) {
    // Each word is written after a space, unlike StatusWords' own add, because these words are
    // appended after text that is already there.
    auto add = [&s](const char* key, const std::string& value) {
        s += ' ';
        s += key;
        s += '=';
        s += value;
    };
    auto num = [](uint64_t v) { return std::to_string(v); };
    const BootLoaderView b = board.BootLoaderState();
    add("mode", b.bootLoaderRunning ? "bootloader" : "application");
    add("fw", std::to_string(b.firmware.major) + "." + std::to_string(b.firmware.minor) + "." +
                  std::to_string(b.firmware.build));
    add("appvalid", b.applicationValid ? "1" : "0");
    add("keyheader", b.keyHeaderAccepted ? "1" : "0");
    add("progtotal", num(uint64_t(b.blockCount)));
    add("progblocks", num(uint64_t(b.blocksAccepted)));
    add("flashlen", num(b.flashLength));
    char crc[16];
    // The CRC is printed as "0x" plus eight uppercase hex digits, e.g. 0x0000ABCD; the 16-byte
    // buffer holds those ten characters and the NUL.
    std::snprintf(crc, sizeof crc, "0x%08X", unsigned(b.flashCrc));
    add("flashcrc", crc);
    add("bootdelay", num(uint64_t(b.bootDelayMs)));
    add("rebooting", b.rebooting ? "1" : "0");
    add("reboots", num(b.reboots));
    add("boot", num(board.RequestCount(proto::kBOOT)));
    add("prog", num(board.RequestCount(proto::kPROG)));
}

} // namespace boardsim
