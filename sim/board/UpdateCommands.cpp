// BOOT and PROG on the wire: the boot loader decides, these word the replies.
#include "UpdateCommands.h"

#include <algorithm>
#include <cstring>

#include "FirmwareLayout.h"

namespace boardsim {

void HandleBoot(BoardContext& ctx, const Request& request, Answer& answer) {
    const uint32_t word = proto::GetU32(request.data + proto::boot::kWord);
    const int32_t status = ctx.bootLoader.Boot(word, ctx.config.bootLoaderMode, &answer.reboot);
    MakeAck(answer, proto::kBOOT, status);
}

// Every PROG reply has the request's size: the status, and a reason text
// (NUL-terminated within the 256 bytes) when it is not 0.
void HandleProg(BoardContext& ctx, const Request& request, Answer& answer) {
    namespace pg = proto::prog;
    const int32_t block = proto::GetI32(request.data + pg::kWord);
    int32_t status = 0;
    std::string reason;
    if (!ctx.bootLoader.Prog(block, request.data + pg::kData, ctx.config.deviceType,
                             ctx.config.pcbRevision, &status, &reason))
        return; // silent on request
    uint8_t* reply = MakeResponse(answer, proto::kPROG, pg::kSize);
    proto::PutI32(reply + pg::kReplyStatus, status);
    const size_t n = std::min(reason.size(), pg::kDataSize - 1);
    std::memcpy(reply + pg::kReplyText, reason.data(), n);
}

} // namespace boardsim
