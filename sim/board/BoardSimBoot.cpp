// The firmware update seen from outside the firmware: the reboot that drops
// the port and brings it back under the same name, and the boot loader's
// state and faults for tests and the control channel.
#include "BoardSimImpl.h"
#include "Clock.h"

#include <algorithm>
#include <cerrno>

#include "Crc32Stm32.h"

namespace boardsim {

// Sets only the drop time; the back time stays -1 until AdvanceReboot reaches the drop, because it
// depends on the loader's delay taken at that moment. For example, a BOOT reply due at 1000 ms
// drops the port at 1100.
void BoardSim::Impl::ScheduleReboot(Reboot target, int64_t replyDueMs) {
    rebootTarget = target;
    rebootDropAtMs = replyDueMs + kRebootReplyGraceMs;
    rebootBackAtMs = -1;
}

int64_t BoardSim::Impl::MsUntilRebootStep(int64_t nowMs) const {
    // While a drop is pending it is the next step; after it, only the back time is set.
    const int64_t at = rebootDropAtMs >= 0 ? rebootDropAtMs : rebootBackAtMs;
    // Overdue steps give 0, no reboot gives -1. For example, a drop at 1100 seen at 1050 gives 50.
    return at < 0 ? -1 : std::max<int64_t>(0, at - nowMs);
}

void BoardSim::Impl::AdvanceReboot(int64_t nowMs) {
    if (rebootDropAtMs >= 0 && nowMs >= rebootDropAtMs) {
        // What is still due (the BOOT reply, late) leaves before the port goes.
        if (serial)
            serial->Flush(platform::MonotonicNs());
        for (const auto& c : clients)
            c->Flush(platform::MonotonicNs());
        DropLinks();
        rebootDropAtMs = -1;
        std::lock_guard<std::mutex> lock(stateLock);
        // TakeComeBackDelayMs uses up a one-shot lateness, so it is called exactly once per
        // reboot, at the drop.
        rebootBackAtMs = nowMs + firmware.Loader().TakeComeBackDelayMs();
    }
    // With a delay of 0, the back time equals nowMs, so the restart happens in the same call as
    // the drop.
    if (rebootBackAtMs >= 0 && nowMs >= rebootBackAtMs) {
        {
            std::lock_guard<std::mutex> lock(stateLock);
            // The restart and the flag change happen under one lock, so BootLoaderState never sees
            // a restarted firmware still marked as rebooting.
            firmware.Restart(rebootTarget);
            rebooting = false;
            ++reboots;
        }
        rebootBackAtMs = -1;
        rebootTarget = Reboot::None;
        // 0 asks for the old COM number.
        ReopenLinks(0);
    }
}

BootLoaderView BoardSim::BootLoaderState() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    const Firmware& f = impl_->firmware;
    const BootLoader& b = f.Loader();
    BootLoaderView v;
    v.bootLoaderRunning = f.Running().bootLoaderMode;
    v.firmware = f.Running().firmware;
    v.applicationValid = b.ApplicationValid();
    v.keyHeaderAccepted = b.KeyHeaderAccepted();
    v.blockCount = b.TransferBlockCount();
    v.blocksAccepted = b.BlocksAccepted();
    v.flashLength = b.Flash().size();
    // The CRC is computed over the whole flash on each call, under the state lock.
    v.flashCrc = Crc32Stm32(b.Flash().data(), b.Flash().size());
    v.bootDelayMs = b.BootDelayMs();
    v.rebooting = impl_->rebooting;
    v.reboots = impl_->reboots;
    v.faults = b.Faults();
    return v;
}

std::vector<uint8_t> BoardSim::Flash() const {
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    return impl_->firmware.Loader().Flash();
}

int BoardSim::SetBootDelayMs(int ms) {
    // Both 0 and kMaxBootDelayMs are accepted, and the check runs before any lock is taken.
    if (ms < 0 || ms > kMaxBootDelayMs)
        return EINVAL;
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    impl_->firmware.Loader().SetBootDelayMs(ms);
    return 0;
}

int BoardSim::SetBootLoaderFaults(const BootLoaderFaults& f) {
    if (f.silentFromBlock < kNoBlock || f.corruptBlock < kNoBlock || f.bootRefusals < 0 ||
        f.lateOnceMs < 0 || f.lateOnceMs > kMaxBootDelayMs)
        return EINVAL;
    std::lock_guard<std::mutex> lock(impl_->stateLock);
    BootLoader& b = impl_->firmware.Loader();
    // ClearFaults also clears a hang already under way, so a loader that had gone silent answers
    // again even though every field is then set from f.
    b.ClearFaults();
    b.SetSilentFromBlock(f.silentFromBlock);
    b.SetCorruptBlock(f.corruptBlock);
    b.SetBootRefusals(f.bootRefusals);
    b.SetLateOnceMs(f.lateOnceMs);
    b.SetWrongModeOnce(f.wrongModeOnce);
    return 0;
}

} // namespace boardsim
