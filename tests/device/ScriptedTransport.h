// A transport that plays a script instead of a port: each request goes to the
// board stand-in's firmware (no I/O, no threads of its own), and the script
// may drop, replace or precede the n-th reply to a command. Receive returns at
// once: what is queued, or a timeout. The device object serialises its calls;
// the lock is for the test reading what was sent.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <vector>

#include "Firmware.h"
#include "MachineState.h"
#include "vexCommsDevice.h"

struct ScriptStep {
    enum Kind { Drop, Replace, Precede };
    uint32_t code;        // the request's command code
    int occurrence;       // 1: the first request with that code
    Kind kind;
    std::vector<uint8_t> packet;  // the reply in its place, or sent before it
};

class ScriptedTransport : public vexCommsDevice {
public:
    ScriptedTransport(boardsim::BoardConfig config, std::vector<ScriptStep> script)
        : vexCommsDevice("Scripted"), m_firmware(std::move(config)), m_script(std::move(script)) {}

    std::string GetAddress() const override { return "Scripted:0"; }
    int OpenComms(const std::string&) override {
        m_initialised = true;
        return 0;
    }
    int Send(const uint8_t* data, int length) override {
        std::lock_guard lock(m_lock);
        std::vector<uint8_t> request(data, data + length);
        m_sent.push_back(request);
        boardsim::Answer answer;
        if (std::optional<std::vector<uint8_t>> own = m_answerFirst ? m_answerFirst(request)
                                                                    : std::nullopt)
            answer.reply = std::move(*own);
        else
            m_firmware.Handle(data, size_t(length), m_machine, ++m_timeMs, answer);
        const uint32_t code = length >= 4 ? proto::GetU32(data) : 0;
        const int occurrence = ++m_seen[code];
        for (const ScriptStep& step : m_script) {
            if (step.code != code || step.occurrence != occurrence)
                continue;
            if (step.kind == ScriptStep::Precede)
                m_replies.push_back(step.packet);
            else
                answer.reply = step.kind == ScriptStep::Replace ? step.packet : std::vector<uint8_t>{};
        }
        if (!answer.reply.empty())
            m_replies.push_back(answer.reply);
        return length;
    }
    int Receive(uint8_t* buffer, int capacity, double) override {
        std::lock_guard lock(m_lock);
        if (m_replies.empty()) {
            SetDeviceError(proto::DEV_TIMEOUT, "scripted receive");
            return -1;
        }
        std::vector<uint8_t> reply = std::move(m_replies.front());
        m_replies.pop_front();
        const int n = std::min(capacity, int(reply.size()));
        std::copy(reply.begin(), reply.begin() + n, buffer);
        return n;
    }

    // The command codes sent, in order.
    std::vector<uint32_t> SentCodes() {
        std::lock_guard lock(m_lock);
        std::vector<uint32_t> codes;
        for (const auto& p : m_sent)
            codes.push_back(p.size() >= 4 ? proto::GetU32(p.data()) : 0);
        return codes;
    }
    // Requests this answers (a reply) are not shown to the firmware: a test
    // plays the board's part for some commands itself.
    using AnswerFn = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)>;
    void SetAnswerFirst(AnswerFn fn) {
        std::lock_guard lock(m_lock);
        m_answerFirst = std::move(fn);
    }
    // Every request sent, whole.
    std::vector<std::vector<uint8_t>> Sent() {
        std::lock_guard lock(m_lock);
        return m_sent;
    }
    void SetMachine(const boardsim::MachineState& machine) {
        std::lock_guard lock(m_lock);
        m_machine = machine;
    }

private:
    std::mutex m_lock;
    boardsim::Firmware m_firmware;
    boardsim::MachineState m_machine;
    std::vector<ScriptStep> m_script;
    AnswerFn m_answerFirst;
    std::map<uint32_t, int> m_seen;
    std::vector<std::vector<uint8_t>> m_sent;
    std::deque<std::vector<uint8_t>> m_replies;
    uint32_t m_timeMs = 0;
};
