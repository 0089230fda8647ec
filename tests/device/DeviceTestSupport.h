// Helpers for the device-layer tests: the board's end of a virtual COM port
// (the master of a real pseudo-terminal, published as a COM name in a temp
// directory), a temp directory, frames, and the host log window's lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FrameCodec.h"
#include "PtySupport.h"

namespace devtest {

using testsupport::Bytes;
using testsupport::NowMs;
using testsupport::SleepMs;
using TempDir = ::TempDir;
// The board's side of a pseudo-terminal; the transport opens the slave.
using BoardPty = testsupport::PtyPair;

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Frame(const Bytes& packet) {
    Bytes out;
    framing::Encode(packet.data(), packet.size(), out);
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace devtest
