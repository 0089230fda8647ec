// The board's firmware, without I/O: one request packet in, the answer out.
// It checks the size of each request against the command table, answers the
// boot loader's way when the board runs it, and keeps the request counters.
// Not thread-safe: the caller holds the board's state lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CommandTable.h"

namespace boardsim {

class Firmware {
public:
    explicit Firmware(BoardConfig config);

    // As the board was configured at its start.
    const BoardConfig& Config() const { return config_; }
    // The mode and firmware version it runs now.
    const BoardConfig& Running() const { return running_; }
    BootLoader& Loader() { return loader_; }
    const BootLoader& Loader() const { return loader_; }
    // The board comes back from a reboot towards `requested`: in the boot
    // loader, or in the application with the version the flash holds.
    void Restart(Reboot requested);

    // data holds len bytes (already cut to LargestRequest(); `cut` says
    // that bytes were lost, and a known command is then refused for its
    // size). A packet too short to carry a command code is counted and not
    // answered. The machine is first brought up to deviceTimeMs.
    void Handle(const uint8_t* data, size_t len, MachineState& machine, uint32_t deviceTimeMs,
                Answer& answer, bool cut = false);

    const FirmwareCounters& Counters() const { return counters_; }
    // Requests with this code; codes outside the table share one count.
    uint64_t RequestCount(uint32_t code) const;
    void ResetCounters();

private:
    void Dispatch(const uint8_t* data, size_t len, MachineState& machine, uint32_t deviceTimeMs,
                  Answer& answer, bool cut);

    BoardConfig config_;
    BoardConfig running_;
    BootLoader loader_;
    EchoMemory echo_;
    FirmwareCounters counters_;
};

} // namespace boardsim
