/*
 * Decodes one INFO reply into an InfoReply. A null or short buffer returns the defaults with valid
 * false; otherwise the type, serial, PCB revision and both three-part versions are read at fixed
 * proto::info offsets.
 */
#include "InfoReply.h"

#include <cstring>

#include "Protocol.h"

InfoReply DecodeInfoReply(const uint8_t* reply, size_t length) {
    InfoReply info;
    if (reply == nullptr || length < proto::kInfoReplySize)
        return info;
    namespace in = proto::info;
    info.valid = true;
    info.deviceType = reply[in::kDeviceType];
    // The board's serial need not be terminated inside its field.
    const char* serial = reinterpret_cast<const char*>(reply + in::kSerial);
    info.serial.assign(serial, strnlen(serial, in::kSerialSize));
    // The revision is bits 4 and 5 of its byte, so 0..3; e.g. 0x25 gives (0x25 >> 4) & 0x3 = 2.
    info.pcbRev = (reply[in::kPcbByte] >> 4) & 0x3;
    for (size_t i = 0; i < 3; ++i) {
        info.firmwareVersion[i] = proto::GetI32(reply + in::kFirmwareVersion + 4 * i);
        info.bootLoaderVersion[i] = proto::GetI32(reply + in::kBootVersion + 4 * i);
    }
    return info;
}
