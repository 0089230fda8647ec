// INFO: who the board is. The request carries a CRC over its word and
// filler; a request that fails it is refused as an invalid parameter.
#include "SessionCommands.h"

#include <algorithm>

#include "Crc32Stm32.h"

namespace boardsim {

namespace {

void PutVersion(uint8_t* p, const Version3& v) {
    proto::PutI32(p, v.major);
    proto::PutI32(p + 4, v.minor);
    proto::PutI32(p + 8, v.build);
}

} // namespace

void HandleInfo(BoardContext& ctx, const Request& request, Answer& answer) {
    namespace in = proto::info;
    const uint32_t sent = proto::GetU32(request.data + in::kCrc);
    const uint32_t computed = Crc32Stm32(request.data + 4, in::kCrc - 4);
    if (sent != computed) {
        ++ctx.counters.badCrc;
        MakeAck(answer, proto::kINFO, proto::PKT_INVALID_PARAM);
        return;
    }

    const BoardConfig& c = ctx.config;
    uint8_t* reply = MakeResponse(answer, proto::kINFO, proto::kInfoReplySize);
    PutVersion(reply + in::kBootVersion, c.bootLoader);
    PutVersion(reply + in::kFirmwareVersion, c.firmware);
    const int type = c.deviceType + (c.bootLoaderMode ? proto::kBootLoaderOffset : 0);
    reply[in::kDeviceType] = uint8_t(type);
    // Revisions 0..3 use bits 4-5 alone; the nibble leaves room for more.
    reply[in::kPcbByte] = uint8_t((c.pcbRevision & 0x0F) << 4);
    const size_t n = std::min(c.serialNumber.size(), kMaxSerialText);
    std::copy_n(c.serialNumber.data(), n, reply + in::kSerial);
}

} // namespace boardsim
