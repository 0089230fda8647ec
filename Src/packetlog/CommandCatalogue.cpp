// The command table.
#include "CommandCatalogue.h"

#include <iterator>

#include "MachineLayout.h"
#include "PacketDecoders.h"
#include "Protocol.h"

namespace packetlog {

namespace {

// Together these bound MOVE requests to a header plus 1 to kMoveMaxEntries whole entries.
constexpr size_t kMoveEntrySize = proto::move::kEntrySize;
constexpr size_t kMoveMaxEntries = proto::move::kMaxEntries;
constexpr size_t kProgSize = 264;
constexpr size_t kBootSize = 8;

// FindCommand scans this table in order, so the first entry with a given code wins. MOVE's request
// size is 0 because FitsRequest sizes it separately. "MSG " has no request decoder because it only
// comes from the board.
const CommandShape kCommands[] = {
    {proto::kENAB, "ENAB", proto::kEnabSize, 0, 0, DecodeEnabRequest, nullptr, false},
    {proto::kSTAT, "STAT", proto::kStatRequestSize, proto::kStatReplySize, proto::kStatReplyOldSize,
     DecodeStatRequest, DecodeStatReply, false},
    {proto::kINFO, "INFO", proto::kInfoRequestSize, proto::kInfoReplySize, 0, DecodeInfoRequest,
     DecodeInfoReply, false},
    {proto::kECHO, "ECHO", proto::kEchoRequestSize, proto::kEchoReplySize, 0, DecodeEchoRequest,
     DecodeEchoReply, false},
    {proto::kEMSG, "EMSG", proto::kEmsgRequestSize, proto::kEmsgReplySize, 0, DecodeCodeOnlyRequest,
     DecodeEmsgReply, false},
    {proto::kOUTP, "OUTP", proto::kOutpSize, 0, 0, DecodeOutpRequest, nullptr, false},
    {proto::kBOOT, "BOOT", kBootSize, 0, 0, DecodeBootRequest, nullptr, false},
    // A firmware block is answered by a data block of the same size.
    {proto::kPROG, "PROG", kProgSize, kProgSize, 0, DecodeProgRequest, DecodeAck, false},
    {proto::kMOVE, "MOVE", 0, 0, 0, DecodeMoveRequest, nullptr, false},
    {proto::kSTOP, "STOP", proto::kStopSize, 0, 0, DecodeStopRequest, nullptr, false},
    {proto::kSPOS, "SPOS", proto::spos::kSize, 0, 0, DecodeSposRequest, nullptr, false},
    {proto::kHOME, "HOME", proto::home::kSize, 0, 0, DecodeHomeRequest, nullptr, false},
    {proto::kPROB, "PROB", proto::prob::kSize, 0, 0, DecodeProbRequest, nullptr, false},
    {proto::kPLAT, "PLAT", proto::kPlatRequestSize, proto::kPlatReplySize, 0, DecodeCodeOnlyRequest,
     DecodePlatReply, false},
    {proto::kSPND, "SPND", proto::spnd::kSize, 0, 0, DecodeSpndRequest, nullptr, false},
    {proto::kEPOS, "EPOS", proto::epos::kSize, 0, 0, DecodeEposRequest, nullptr, false},
    {proto::kCFG, "CFG ", proto::cfg::kSize, 0, 0, DecodeCfgRequest, nullptr, false},
    {proto::kMAP, "MAP ", proto::kMapSize, 0, 0, DecodeMapRequest, nullptr, false},
    {proto::kMSG, "MSG ", 0, 0, 0, nullptr, DecodeDeviceMessage, true},
};

} // namespace

const CommandShape* FindCommand(uint32_t code) {
    for (const CommandShape& command : kCommands)
        if (command.code == code)
            return &command;
    return nullptr;
}

// A board message never fits a request, so it is always taken as received. For MOVE, with the
// header's 8 + 40 x n, 88 bytes (two entries) fits. 68 bytes does not, since 60 is not a multiple
// of 40, and 8 bytes does not, since it holds no entry.
bool FitsRequest(const CommandShape& command, size_t length) {
    if (command.boardMessage)
        return false;
    if (command.code == proto::kMOVE)
        return length >= proto::kHeaderSize + kMoveEntrySize &&
               length <= proto::kHeaderSize + kMoveMaxEntries * kMoveEntrySize &&
               (length - proto::kHeaderSize) % kMoveEntrySize == 0;
    return length == command.requestSize;
}

// An ACK fits any command. The nonzero checks keep a size of 0, which means "no such reply", from
// matching an empty packet.
bool FitsReply(const CommandShape& command, size_t length) {
    if (command.boardMessage)
        return length >= proto::kHeaderSize;
    return length == proto::kAckSize ||
           (command.responseSize != 0 && length == command.responseSize) ||
           (command.olderResponseSize != 0 && length == command.olderResponseSize);
}

} // namespace packetlog
