// A firmware download played by a test: the update window drives it like
// the device's, and the test sets what its thread reports and reads what the
// window asked of it.
#pragma once

#include <memory>
#include <string>

#include "FirmwareDownloadSource.h"

// What the played download's thread is doing; shared with the test, as the
// window owns (and may delete) the source.
struct PlayedDownload {
    int startResult = 0;
    int progress = 0;
    int status = 0;
    std::string pending;
    bool thread = false;
    bool running = false; // the thread has not ended (after its final status)
    int starts = 0;
    int stopRequests = 0;
    int joins = 0;
    int joinsWhileRunning = 0;
};

class FakeDownload : public FirmwareDownloadSource {
public:
    explicit FakeDownload(std::shared_ptr<PlayedDownload> state) : m_state(std::move(state)) {}
    int Start() override {
        ++m_state->starts;
        if (m_state->startResult != 0)
            return m_state->startResult;
        m_state->thread = true;
        m_state->status = 8;
        return 0;
    }
    // The thread only notices later: the status stays as it is.
    void RequestStop() override { ++m_state->stopRequests; }
    void Join() override {
        ++m_state->joins;
        if (m_state->status == 8)
            ++m_state->joinsWhileRunning;
        m_state->thread = false;
    }
    bool ThreadExists() override { return m_state->thread; }
    bool ThreadRunning() override { return m_state->thread && m_state->running; }
    int Progress() override { return m_state->progress; }
    int Status() override { return m_state->status; }
    std::string TakeMessages() override {
        std::string text;
        text.swap(m_state->pending);
        return text;
    }

private:
    std::shared_ptr<PlayedDownload> m_state;
};
