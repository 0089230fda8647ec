// The command table and the helpers its handlers share.
#include "CommandTable.h"

#include <algorithm>

#include "HomingCommands.h"
#include "FirmwareLayout.h"
#include "MachineLayout.h"
#include "MotionCommands.h"
#include "ProbeCommands.h"
#include "SessionCommands.h"
#include "SignalMap.h"
#include "SpindleCommands.h"
#include "UpdateCommands.h"

namespace boardsim {

namespace {

// Min and max are equal and stride is 0, so SizeRule::Accepts admits exactly this one length.
constexpr SizeRule Fixed(size_t size) {
    return SizeRule{size, size, 0};
}

// A row's position is the index FindCommand returns and the slot its count takes in
// FirmwareCounters::perCommand, so inserting or reordering rows shifts those per-row counts. MOVE
// is the only row with a length range; PROG is the only row the boot loader alone answers.
const CommandEntry kTable[] = {
    {proto::kENAB, Fixed(proto::kEnabSize), RunsIn::Application, HandleEnab},
    {proto::kSTAT, Fixed(proto::kStatRequestSize), RunsIn::Both, HandleStat},
    {proto::kINFO, Fixed(proto::kInfoRequestSize), RunsIn::Both, HandleInfo},
    {proto::kECHO, Fixed(proto::kEchoRequestSize), RunsIn::Application, HandleEcho},
    {proto::kEMSG, Fixed(proto::kEmsgRequestSize), RunsIn::Both, HandleEmsg},
    {proto::kOUTP, Fixed(proto::kOutpSize), RunsIn::Application, HandleOutp},
    {proto::kPLAT, Fixed(proto::kPlatRequestSize), RunsIn::Application, HandlePlat},
    {proto::kMAP, Fixed(proto::kMapSize), RunsIn::Application, HandleMap},
    {proto::kMOVE, SizeRule{motion::kMoveMinSize, motion::kMoveMaxSize, motion::kMoveEntrySize},
     RunsIn::Application, HandleMove},
    {proto::kSTOP, Fixed(motion::kStopSize), RunsIn::Application, HandleStop},
    {proto::kSPOS, Fixed(motion::kSposSize), RunsIn::Application, HandleSpos},
    {proto::kCFG, Fixed(motion::kCfgSize), RunsIn::Application, HandleCfg},
    {proto::kHOME, Fixed(proto::home::kSize), RunsIn::Application, HandleHome},
    {proto::kPROB, Fixed(proto::prob::kSize), RunsIn::Application, HandleProb},
    {proto::kSPND, Fixed(proto::spnd::kSize), RunsIn::Application, HandleSpnd},
    {proto::kEPOS, Fixed(proto::epos::kSize), RunsIn::Application, HandleEpos},
    {proto::kBOOT, Fixed(proto::boot::kSize), RunsIn::Both, HandleBoot},
    {proto::kPROG, Fixed(proto::prog::kSize), RunsIn::BootLoader, HandleProg},
};

} // namespace

uint32_t Request::Code() const {
    return proto::GetU32(data);
}

uint32_t Request::Word() const {
    // Bytes 4..7 are read only when the request reaches kHeaderSize, so a shorter request yields 0
    // instead of a read past len.
    return len >= proto::kHeaderSize ? proto::GetU32(data + 4) : 0;
}

bool SizeRule::Accepts(size_t len) const {
    if (len < min || len > max)
        return false;
    // A stride admits every step from min, e.g. min 20, max 68, stride 16: 36 passes since (36 -
    // 20) % 16 is 0, while 30 is refused.
    return stride == 0 ? len == min : (len - min) % stride == 0;
}

std::span<const CommandEntry> CommandTable() {
    return kTable;
}

// A linear scan where the first matching row wins, so a second row with the same code could never
// be found.
int FindCommand(uint32_t code) {
    for (size_t i = 0; i < std::size(kTable); ++i) {
        if (kTable[i].code == code)
            return int(i);
    }
    return -1;
}

size_t LargestRequest() {
    // Starting from the host's packet limit keeps the receive buffer at least that large even if
    // every row's max is smaller.
    size_t largest = proto::kMaxPacket;
    for (const CommandEntry& e : kTable)
        largest = std::max(largest, e.size.max);
    return largest;
}

void MakeAck(Answer& answer, uint32_t code, int32_t status) {
    // Assign replaces any reply already built, zero-filling kAckSize bytes before the code goes at
    // offset 0 and the signed status at offset 4.
    answer.reply.assign(proto::kAckSize, 0);
    proto::PutU32(answer.reply.data(), code);
    proto::PutI32(answer.reply.data() + 4, status);
}

// The zero fill leaves the status word at 0. The returned pointer points into answer.reply, so it
// is only usable until that vector is resized or reassigned.
uint8_t* MakeResponse(Answer& answer, uint32_t code, size_t size) {
    answer.reply.assign(size, 0);
    proto::PutU32(answer.reply.data(), code);
    return answer.reply.data();
}

} // namespace boardsim
