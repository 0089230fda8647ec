// A transport whose receives play a fuzz input. Until Script() the board
// stand-in's firmware answers every request, so a session connects as with a
// board; from then on receives on the scripting thread take their packets
// from the input, while the recovery thread's exchanges still go to the
// firmware (a resynchronisation then always succeeds, quickly, and never
// consumes the input). The device object serialises its calls; the lock
// guards the mode and the firmware's replies between its threads.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ByteCursor.h"
#include "Firmware.h"
#include "MachineState.h"
#include "Protocol.h"
#include "vexCommsDevice.h"

class FuzzTransport : public vexCommsDevice {
public:
    // A scripted receive: a 16-bit length, then that many bytes (the packet,
    // cut to the caller's capacity). Length 0 is a closed link, 0xFFFF a
    // timeout; so is the input's end.
    static constexpr uint16_t kTimeout = 0xFFFF;
    static constexpr size_t kLongestPacket = 1023;

    explicit FuzzTransport(ByteCursor& input)
        : vexCommsDevice("Fuzz"), input_(input), firmware_(boardsim::BoardConfig{}) {}

    void Script() {
        std::lock_guard lock(lock_);
        scriptThread_ = std::this_thread::get_id();
        scripted_ = true;
    }
    void Unscript() {
        std::lock_guard lock(lock_);
        scripted_ = false;
    }

    std::string GetAddress() const override { return "Fuzz:0"; }
    int OpenComms(const std::string&) override {
        m_initialised = true;
        return 0;
    }
    int Send(const uint8_t* data, int length) override {
        std::lock_guard lock(lock_);
        if (length < 0 || (data == nullptr && length > 0))
            return -1;
        if (Scripted())
            return length;
        boardsim::Answer answer;
        firmware_.Handle(data, size_t(length), machine_, ++timeMs_, answer);
        if (!answer.reply.empty())
            replies_.push_back(std::move(answer.reply));
        return length;
    }
    int Receive(uint8_t* buffer, int capacity, double) override {
        std::lock_guard lock(lock_);
        const size_t cap = buffer == nullptr || capacity < 0 ? 0 : size_t(capacity);
        if (Scripted())
            return ScriptedReceive(buffer, cap);
        if (replies_.empty())
            return Timeout();
        const std::vector<uint8_t> reply = std::move(replies_.front());
        replies_.pop_front();
        const size_t n = std::min(cap, reply.size());
        std::copy_n(reply.begin(), n, buffer);
        return int(n);
    }

private:
    bool Scripted() const { return scripted_ && std::this_thread::get_id() == scriptThread_; }

    int ScriptedReceive(uint8_t* buffer, size_t capacity) {
        if (input_.Empty())
            return Timeout();
        const uint16_t length = input_.U16();
        if (length == kTimeout)
            return Timeout();
        const uint8_t* bytes = nullptr;
        const size_t n = input_.Take(length % (kLongestPacket + 1), &bytes);
        const size_t delivered = std::min(n, capacity);
        if (delivered > 0)
            std::memcpy(buffer, bytes, delivered);
        return int(delivered);
    }
    int Timeout() {
        SetDeviceError(proto::DEV_TIMEOUT, "fuzz receive");
        return -1;
    }

    ByteCursor& input_;
    std::mutex lock_;
    bool scripted_ = false;
    std::thread::id scriptThread_;
    boardsim::Firmware firmware_;
    boardsim::MachineState machine_;
    std::deque<std::vector<uint8_t>> replies_;
    uint32_t timeMs_ = 0;
};
