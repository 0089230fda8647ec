// Fault plans: a count of replies to spoil, or one reply in K.
#include "FaultPlan.h"

#include <algorithm>
#include <cerrno>

#include "Protocol.h"

namespace boardsim {

// The kind check keeps the slot index in range for Set. At least one of count and oneIn must be
// positive, and neither may be negative. Delay must be 0..60000 ms and a runt length 0..7, where 0
// means the default.
int FaultPlan::Validate(const FaultSpec& fault) {
    const int kind = int(fault.kind);
    if (kind < 0 || kind >= kFaultKindCount)
        return EINVAL;
    if (fault.count < 0 || fault.oneIn < 0 || (fault.count == 0 && fault.oneIn == 0))
        return EINVAL;
    if (fault.kind == FaultKind::Delay && (fault.param < 0 || fault.param > kMaxDelayMs))
        return EINVAL;
    if (fault.kind == FaultKind::RuntBeforeReply && (fault.param < 0 || fault.param > 7))
        return EINVAL;
    return 0;
}

int FaultPlan::Set(const FaultSpec& fault) {
    if (int rc = Validate(fault); rc != 0)
        return rc;
    // Set replaces the whole slot, so the periodic counter restarts at zero.
    Slot& slot = slots_[size_t(fault.kind)];
    slot = Slot{};
    slot.active = true;
    slot.oneIn = fault.oneIn;
    // oneIn wins when both are given: the plan is periodic and the count is ignored.
    slot.remaining = fault.oneIn > 0 ? 0 : fault.count;
    slot.param = fault.param;
    if (fault.kind == FaultKind::RuntBeforeReply && slot.param == 0)
        slot.param = kDefaultRuntLength;
    slot.text = fault.text.empty() ? kDefaultMessage : fault.text;
    // A command of 0 applies the plan to replies of every command.
    slot.command = fault.command;
    return 0;
}

void FaultPlan::Clear(FaultKind kind) {
    if (int(kind) >= 0 && int(kind) < kFaultKindCount)
        slots_[size_t(kind)] = Slot{};
}

void FaultPlan::ClearAll() {
    slots_.fill(Slot{});
}

bool FaultPlan::Active(FaultKind kind) const {
    return int(kind) >= 0 && int(kind) < kFaultKindCount && slots_[size_t(kind)].active;
}

// A periodic plan fires on every oneIn-th matching reply and never runs out: with oneIn 3 it fires
// on the 3rd, 6th, 9th and so on. A counted plan fires on each matching reply until its count is
// spent, then resets to inactive.
bool FaultPlan::Fires(FaultKind kind, uint32_t command) {
    Slot& slot = slots_[size_t(kind)];
    if (!slot.active || (slot.command != 0 && slot.command != command))
        return false;
    if (slot.oneIn > 0)
        return ++slot.seen % uint64_t(slot.oneIn) == 0;
    if (--slot.remaining <= 0)
        slot = Slot{}; // used up
    return true;
}

AppliedFaults FaultPlan::Next(bool isEcho, uint32_t command) {
    AppliedFaults f;
    // A drop returns at once, so the later plans are neither consulted nor counted.
    if (Fires(FaultKind::Drop, command)) {
        f.drop = true;
        f.count = 1;
        return f;
    }
    // The param is read before Fires, because Fires resets a used-up slot and would zero it. The
    // text and runt length below are read early for the same reason.
    if (const int delay = slots_[size_t(FaultKind::Delay)].param;
        Fires(FaultKind::Delay, command)) {
        f.delayMs = delay;
        ++f.count;
    }
    if (Fires(FaultKind::Corrupt, command)) {
        f.corrupt = true;
        ++f.count;
    }
    if (Fires(FaultKind::Truncate, command)) {
        f.truncate = true;
        ++f.count;
    }
    // isEcho is tested first, so a non-echo reply never counts against the StaleEcho plan.
    if (isEcho && Fires(FaultKind::StaleEcho, command)) {
        f.staleEcho = true;
        ++f.count;
    }
    if (std::string text = slots_[size_t(FaultKind::MsgBeforeReply)].text;
        Fires(FaultKind::MsgBeforeReply, command)) {
        f.messageBefore = true;
        f.messageText = std::move(text);
        ++f.count;
    }
    if (const int runt = slots_[size_t(FaultKind::RuntBeforeReply)].param;
        Fires(FaultKind::RuntBeforeReply, command)) {
        f.runtLength = runt;
        ++f.count;
    }
    return f;
}

void CorruptReply(std::vector<uint8_t>& reply) {
    // A reply longer than the header is inverted from kHeaderSize on; otherwise inversion starts
    // at byte 4. A reply of 4 bytes or fewer is left unchanged.
    const size_t from = reply.size() > proto::kHeaderSize ? proto::kHeaderSize : 4;
    for (size_t i = from; i < reply.size(); ++i)
        reply[i] = uint8_t(~reply[i]);
}

void TruncateReply(std::vector<uint8_t>& reply) {
    // Halving is integer division: 9 bytes keep 4, 1 byte keeps 1, and an empty reply becomes a
    // single zero byte.
    reply.resize(std::max<size_t>(1, reply.size() / 2));
}

std::vector<uint8_t> MakeRunt(const std::vector<uint8_t>& reply, int length) {
    // The length is clamped to 1..7. At most that many reply bytes are copied, then zeros pad the
    // runt to full length: length 5 on a 3-byte reply gives the 3 bytes and two zeros.
    const size_t n = std::min<size_t>(size_t(std::clamp(length, 1, 7)), reply.size());
    std::vector<uint8_t> runt(reply.begin(), reply.begin() + ptrdiff_t(n));
    // A reply shorter than the runt asked for still gives a runt of that length.
    runt.resize(size_t(std::clamp(length, 1, 7)), 0);
    return runt;
}

std::vector<uint8_t> MakeDeviceMessage(const std::string& text) {
    const size_t n = std::min(text.size(), kMaxMessageText);
    // The packet holds the header, up to 255 text bytes and one trailing zero. Everything not
    // written by PutU32 or the copy stays zero.
    std::vector<uint8_t> packet(proto::kHeaderSize + n + 1, 0);
    proto::PutU32(packet.data(), proto::kMSG);
    std::copy_n(text.data(), n, packet.data() + proto::kHeaderSize);
    return packet;
}

} // namespace boardsim
