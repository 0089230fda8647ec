// Request dispatch through the command table.
#include "Firmware.h"

#include "MachineLoop.h"

namespace boardsim {

// Members initialise in declaration order, config_ first, so running_ and loader_ are built from
// the moved-in config_, never from the moved-from parameter.
Firmware::Firmware(BoardConfig config)
    : config_(std::move(config)), running_(config_), loader_(config_) {
    ResetCounters();
}

void Firmware::Restart(Reboot requested) {
    // Mode changes on every restart; the running version changes only when the loader reports a
    // valid application.
    running_.bootLoaderMode = loader_.ComesBackInBootLoader(requested);
    if (loader_.ApplicationValid())
        running_.firmware = loader_.ApplicationVersion();
}

void Firmware::ResetCounters() {
    counters_ = FirmwareCounters{};
    // One zeroed counter per table row, so the row FindCommand returns indexes perCommand directly
    // in Dispatch and RequestCount.
    counters_.perCommand.assign(CommandTable().size(), 0);
}

uint64_t Firmware::RequestCount(uint32_t code) const {
    const int row = FindCommand(code);
    return row < 0 ? counters_.unknownRequests : counters_.perCommand[size_t(row)];
}

void Firmware::Handle(const uint8_t* data, size_t len, MachineState& machine, uint32_t deviceTimeMs,
                      Answer& answer, bool cut) {
    AdvanceMachine(machine, deviceTimeMs);
    Dispatch(data, len, machine, deviceTimeMs, answer, cut);
    // Every MOVE is counted, whichever check refused it.
    if (data != nullptr && len >= 4 && proto::GetU32(data) == proto::kMOVE &&
        answer.reply.size() >= proto::kAckSize) {
        MotionCounters& c = machine.motion.counters;
        // The status word sits four bytes into the reply; any status but PKT_OK counts as refused.
        // A short packet leaves the reply empty and counts nothing.
        ++(proto::GetI32(answer.reply.data() + 4) == proto::PKT_OK ? c.movesAccepted
                                                                   : c.movesRefused);
    }
}

void Firmware::Dispatch(const uint8_t* data, size_t len, MachineState& machine,
                        uint32_t deviceTimeMs, Answer& answer, bool cut) {
    answer = Answer{};
    if (data == nullptr || len < 4) {
        ++counters_.shortPackets;
        return;
    }
    ++counters_.requests;
    const Request request{data, len};
    const uint32_t code = request.Code();
    const int row = FindCommand(code);
    if (row < 0) {
        ++counters_.unknownRequests;
        MakeAck(answer, code, proto::PKT_UNKNOWN_COMMAND);
        return;
    }
    // Counted before the size and mode checks, so a refused known command still shows in
    // RequestCount.
    ++counters_.perCommand[size_t(row)];

    const CommandEntry& entry = CommandTable()[size_t(row)];
    if (cut || !entry.size.Accepts(len)) {
        ++counters_.badSize;
        MakeAck(answer, code, proto::PKT_BAD_SIZE);
        return;
    }
    if (running_.bootLoaderMode && entry.runsIn == RunsIn::Application) {
        MakeAck(answer, code, proto::PKT_BOOTLOADER_RUNNING);
        return;
    }
    if (!running_.bootLoaderMode && entry.runsIn == RunsIn::BootLoader) {
        // A boot-loader command sent to the application is answered as if unknown, yet stays
        // counted under its row.
        MakeAck(answer, code, proto::PKT_UNKNOWN_COMMAND);
        return;
    }
    BoardContext ctx{running_, loader_, machine, echo_, counters_, deviceTimeMs};
    entry.handler(ctx, request, answer);
}

} // namespace boardsim
