// hostsim's board commands end to end: the real program talks to a board
// stand-in held in this process, through the board's real control socket.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BoardSim.h"
#include "ControlExecutor.h"
#include "ControlServer.h"
#include "HostsimFixture.h"

namespace {

using hostsimtest::RunResult;

// Holds a BoardSim inside the test process and serves it on a Unix socket in the fixture's tree,
// so hostsim's board and expect-board commands reach it as they would a real board.
class HostsimBoardTest : public hostsimtest::HostsimFixture {
protected:
    void SetUp() override {
        HostsimFixture::SetUp();
        boardsim::BoardConfig config;
        // The board's com directory lives in the per-test temporary tree, so nothing is shared
        // between tests.
        config.comDirectory = dir_ / "com";
        board_ = std::make_unique<boardsim::BoardSim>(config);
        control_ =
            std::make_unique<boardsim::ControlServer>([this](std::string_view line, bool* quit) {
                if (line == "status")
                    OnStatus(++statusAsked_);
                return boardsim::HandleControlLine(*board_, line, quit);
            });
        // ASSERT inside SetUp ends the test here if the server cannot listen on socket_, before
        // any job tries to reach it.
        ASSERT_EQ(0, control_->Start(false, socket_));
    }
    // Stopping the server first keeps its thread from calling the handler, and through it board_
    // and onStatus_, while the fixture is being torn down.
    void TearDown() override { control_->Stop(); }

    // Runs on the server's thread before the n-th status request is answered.
    std::function<void(int n)> onStatus_;
    void OnStatus(int n) {
        if (onStatus_)
            onStatus_(n);
    }

    // The job text with SOCK standing for the board's socket.
    std::string Job(std::string text) const {
        // Each SOCK is replaced by the socket path. The search resumes at the start of the
        // inserted text rather than after it.
        for (size_t at = text.find("SOCK"); at != std::string::npos; at = text.find("SOCK", at))
            text.replace(at, 4, socket_);
        return text;
    }

    // This initialiser can use dir_ because dir_ is a member of the base class, which is built
    // before any member of this class.
    const std::string socket_ = dir_ / "board.sock";
    std::unique_ptr<boardsim::BoardSim> board_;
    std::unique_ptr<boardsim::ControlServer> control_;
    // Written by the server's thread and read by the test's thread, hence atomic.
    std::atomic<int> statusAsked_{0};
};

TEST_F(HostsimBoardTest, AJobMovesTheBoardAndChecksItsStatus) {
    // "input 10 1" sets bit 10, which is 0x400, or 1024, and the checks accept both forms. "inputs
    // 81" is taken as 0x81. Only the eight expect lines count as checks; the two board commands do
    // not.
    const RunResult run = Run(Job("board SOCK input 10 1\n"
                                  "expect-board SOCK inputs 0x400\n"
                                  "expect-board SOCK inputs 1024\n"
                                  "expect-board-bit SOCK inputs 0x400 1\n"
                                  "expect-board-bit SOCK inputs 0x3 0\n"
                                  "board SOCK   inputs 81\n"
                                  "expect-board-bit SOCK inputs 0x81 1\n"
                                  "expect-board SOCK com none\n"
                                  "expect-board SOCK mapreceived 0\n"
                                  "expect-board SOCK estop 0\n"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "> board " + socket_ +
                                         " input 10 1 -> ok input 10 1, inputs 0x00000400\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "> expect-board " + socket_ + " inputs 0x400: ok\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "checks: 8 passed, 0 failed\n")) << run.output;
    EXPECT_EQ(0x81u, board_->Inputs());
}

TEST_F(HostsimBoardTest, AJobChecksTheMotionWordsAndRecordsARun) {
    board_->SetPositions({-250, 0, 17, -1});
    const std::string record = dir_ / "run.txt";
    // The last check asks pos0 for 250 where the board holds -250. That failure alone gives status
    // 1, with the other seven checks passing and the record file still written.
    const RunResult run = Run(Job("board SOCK record " + record +
                                  "\n"
                                  "expect-board SOCK recording 1\n"
                                  "expect-board SOCK pos0 -250\n"
                                  "expect-board SOCK pos3 -1\n"
                                  "expect-board SOCK pos2 17\n"
                                  "expect-board SOCK underruns 0\n"
                                  "expect-board SOCK stopped 1\n"
                                  "expect-board SOCK cfg none\n"
                                  "board SOCK record off\n"
                                  "expect-board SOCK pos0 250 0\n"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "> board " + socket_ + " record " + record +
                                         " -> ok recording to " + record + "\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "CHECK FAILED: line 10: expect-board " + socket_ +
                                         " pos0 250 0: pos0 is -250\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "checks: 7 passed, 1 failed\n")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(record));
}

TEST_F(HostsimBoardTest, AFailedBoardCheckOrCommandEndsTheJobWithStatusOne) {
    const std::string absent = dir_ / "absent.sock";
    const RunResult run = Run(Job("expect-board SOCK outputs 0x200 100\n"
                                  "expect-board-bit SOCK inputs 0x1 1 0\n"
                                  "expect-board SOCK nosuchkey 1 0\n"
                                  "expect-board-bit SOCK port 0x1 0 0\n"
                                  "board SOCK bogus\n"
                                  "board " +
                                  absent +
                                  " status\n"
                                  "expect-board SOCK inputs 0 0\n"));
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 1: expect-board " + socket_ +
                                  " outputs 0x200 100: outputs is 0x00000000\n"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 2: ")) << out;
    EXPECT_TRUE(Contains(out, "the status has no 'nosuchkey'")) << out;
    EXPECT_TRUE(Contains(out, "port is 'closed', not a number")) << out;
    // An unknown board command fails as a check, and the board's own error text is quoted inside
    // it.
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 5: board " + socket_ +
                                  " bogus: the board answered 'error unknown command 'bogus''"))
        << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 6: board " + absent +
                                  " status: cannot reach "
                                  "the board at " +
                                  absent + ": No such file or directory"))
        << out;
    EXPECT_TRUE(Contains(out, "> expect-board " + socket_ + " inputs 0 0: ok\n")) << out;
    EXPECT_TRUE(Contains(out, "checks: 1 passed, 6 failed\nresult: FAIL (a check failed), exit 1"))
        << out;
}

TEST_F(HostsimBoardTest, AStatusCheckWaitsForTheBoardToGetThere) {
    // The board's input changes only while a check is already polling.
    onStatus_ = [this](int n) {
        if (n == 5)
            board_->SetInputs(0x800);
    };
    const RunResult run = Run(Job("expect-board SOCK inputs 0x800 0\n"
                                  "expect-board SOCK inputs 0x800\n"
                                  "expect-board-bit SOCK inputs 0x800 1 0\n"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "CHECK FAILED: line 1: expect-board " + socket_ +
                                         " inputs 0x800 0: inputs is 0x00000000\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "checks: 2 passed, 1 failed\n")) << run.output;
    EXPECT_GE(statusAsked_.load(), 5);
}

} // namespace
