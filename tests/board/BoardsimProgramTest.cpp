// The boardsim program as a child process: it publishes its port, answers
// control commands on its socket and on stdin, injects faults on command,
// and removes its COM link when told to quit or when signalled.
#include "BoardClient.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ComNameRegistry.h"
#include "FirmwareConstants.h"

namespace boardtest {
namespace {

// Generous because the first stdout line waits on the process being spawned and its COM link being
// set up.
constexpr int kStartWaitMs = 15000;

// A monotonic clock, used only for differences and deadlines.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads one line from fd within the time, keeping what follows in `buffer`.
bool ReadLine(int fd, std::string& buffer, std::string* line, int timeoutMs) {
    // The deadline is fixed once, so poll is given only the time left, and the whole call never
    // waits longer than `timeoutMs`.
    const int64_t end = NowMs() + timeoutMs;
    for (;;) {
        // A line already buffered by an earlier read is returned without touching the descriptor;
        // the newline is dropped.
        if (const size_t nl = buffer.find('\n'); nl != std::string::npos) {
            *line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        const int64_t left = end - NowMs();
        pollfd pfd{fd, POLLIN, 0};
        // A timeout or a poll error ends the wait with no line.
        if (left <= 0 || ::poll(&pfd, 1, int(left)) <= 0)
            return false;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero means end of file, for example when the child has exited; any partial line stays in
        // `buffer`.
        if (n <= 0)
            return false;
        buffer.append(buf, size_t(n));
    }
}

// Runs the boardsim binary as a child process, writing to its stdin through one pipe and reading
// its stdout through another.
class BoardsimProcess {
public:
    // A child not yet reaped by WaitExit is killed and reaped, so no test leaves a process
    // running.
    ~BoardsimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {toChild_, fromChild_})
            if (fd >= 0)
                ::close(fd);
    }

    bool Start(const std::vector<std::string>& args) {
        int in[2], out[2];
        // Both pipes are close-on-exec; dup2 clears that flag on the copies, so only stdin and
        // stdout survive into the program.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VEXL_BOARDSIM_PATH));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VEXL_BOARDSIM_PATH, argv.data());
            // This code is reached only if execv fails, and the 127 then shows up through
            // WaitExit.
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        // A fork failure leaves pid_ at -1, so Start reports false.
        return pid_ > 0;
    }

    // The buffer is kept across calls, so several lines that arrive in one read are handed out one
    // at a time.
    bool ReadStdout(std::string* line, int timeoutMs = kReplyWaitMs) {
        return ReadLine(fromChild_, stdoutBuffer_, line, timeoutMs);
    }
    bool WriteStdin(const std::string& text) {
        // A short write counts as a failure.
        return ::write(toChild_, text.data(), text.size()) == ssize_t(text.size());
    }
    void Signal(int sig) { kill(pid_, sig); }

    // The exit status, or -1 when it did not end in time.
    int WaitExit(int timeoutMs) {
        const int64_t end = NowMs() + timeoutMs;
        while (NowMs() < end) {
            int status = 0;
            // WNOHANG polls without blocking, every 20 ms, until the deadline.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Clearing pid_ marks the child as reaped, so the destructor does not kill it.
                pid_ = -1;
                // A normal exit gives its code; death by a signal gives 128 plus the signal
                // number, for example 143 for an uncaught SIGTERM.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string stdoutBuffer_;
};

// A Unix stream socket to the program's control channel, with one request line out and one reply
// line back.
class ControlSocket {
public:
    ~ControlSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connect(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path is cut to leave room for the terminating zero, which the zeroed address
        // supplies.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    std::string Ask(const std::string& line) {
        const std::string text = line + "\n";
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test; the marker replies
        // never match an expected reply.
        if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
            return "(send failed)";
        std::string reply;
        return ReadLine(fd_, buffer_, &reply, kReplyWaitMs) ? reply : "(no reply)";
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

class BoardsimProgramTest : public ::testing::Test {
protected:
    void StartProgram(std::vector<std::string> extra = {}) {
        // The COM 3 link is created under the temporary directory, and the board reports PROG-1 as
        // its serial.
        std::vector<std::string> args = {"--com",     "3",        "--com-dir",
                                         dir_.Path(), "--serial", "PROG-1"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(process_.Start(args));
        std::string line;
        ASSERT_TRUE(process_.ReadStdout(&line, kStartWaitMs)) << "boardsim did not start";
        // Tests connect only after this ready line, once the program has announced its COM link.
        ASSERT_EQ(0u, line.rfind("boardsim ready: COM3 -> ", 0)) << line;
    }

    TempDir dir_;
    BoardsimProcess process_;
};

TEST_F(BoardsimProgramTest, ControlSocketQueriesInjectsAndQuits) {
    const std::string socketPath = dir_.Path() + "/control.sock";
    StartProgram({"--control", socketPath, "--model", "VEXL-157"});
    ControlSocket control;
    ASSERT_TRUE(control.Connect(socketPath));
    const std::string status = control.Ask("status");
    EXPECT_EQ(0u, status.rfind("ok ", 0)) << status;
    EXPECT_NE(std::string::npos, status.find("com=COM3")) << status;
    EXPECT_NE(std::string::npos, status.find("port=open")) << status;

    SerialClient client;
    ASSERT_EQ(0, client.Open(ComDevicePath(dir_.Path(), 3)));
    const auto info = client.Exchange(InfoRequest());
    ASSERT_TRUE(info.has_value());
    // The model chosen with `--model` shows in the device-type byte of the INFO reply.
    EXPECT_EQ(6, (*info)[proto::info::kDeviceType]);
    EXPECT_STREQ("PROG-1", reinterpret_cast<const char*>(info->data() + proto::info::kSerial));

    EXPECT_EQ("ok inputs 0x0000002A", control.Ask("inputs 2a"));
    // `input 0 1` sets bit 0 only: 0x2A | 1 = 0x2B.
    EXPECT_EQ("ok input 0 1, inputs 0x0000002B", control.Ask("input 0 1"));
    EXPECT_EQ("ok input 0 0, inputs 0x0000002A", control.Ask("input 0 0"));
    EXPECT_EQ("ok fault set", control.Ask("drop 1"));
    // `drop 1` makes the board swallow one reply, so this STAT goes unanswered and the next one is
    // answered normally.
    EXPECT_FALSE(client.Exchange(Request(proto::kSTAT), kQuietMs).has_value());
    const auto stat = client.Exchange(Request(proto::kSTAT));
    ASSERT_TRUE(stat.has_value());
    // Offset 4 of the STAT reply holds the input word set above.
    EXPECT_EQ(0x2Au, proto::GetU32(stat->data() + 4));
    EXPECT_NE(std::string::npos, control.Ask("status").find(" faults=1 "));
    // A non-numeric count is refused with an error reply.
    EXPECT_EQ(0u, control.Ask("drop x").rfind("error ", 0));

    EXPECT_EQ("ok quit", control.Ask("quit"));
    EXPECT_EQ(0, process_.WaitExit(10000));
    // An empty path means the COM 3 link no longer exists.
    EXPECT_TRUE(ComDevicePath(dir_.Path(), 3).empty()) << "COM link removed";
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "control socket removed";
}

// A BOOT with the magic word: the program's port goes and comes back, after
// the delay on its command line, as the boot loader, and the control socket
// says so.
TEST_F(BoardsimProgramTest, BootComesBackAsTheBootLoaderAfterTheDelayGiven) {
    const std::string socketPath = dir_.Path() + "/control.sock";
    StartProgram({"--control", socketPath, "--boot-delay-ms", "400"});
    ControlSocket control;
    ASSERT_TRUE(control.Connect(socketPath));
    SerialClient client;
    ASSERT_EQ(0, client.Open(ComDevicePath(dir_.Path(), 3)));
    // BOOT with this word asks the board to restart into the boot loader, and the acknowledgement
    // comes before the restart.
    const auto ack = client.Exchange(Request(proto::kBOOT, proto::kBootEnterLoader));
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(0, StatusOf(*ack));
    const int64_t sent = NowMs();
    std::string status;
    // The loop polls for up to five seconds until the control channel counts one reboot.
    while (NowMs() - sent < 5000) {
        status = control.Ask("status");
        if (status.find(" reboots=1 ") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The restart must not come sooner than the 400 ms given on the command line.
    EXPECT_GE(NowMs() - sent, 400);
    EXPECT_NE(std::string::npos, status.find(" mode=bootloader ")) << status;
    EXPECT_NE(std::string::npos, status.find(" bootdelay=400 ")) << status;
    client.Close();
    // The old connection went away with the port, so the link is opened again.
    ASSERT_EQ(0, client.Open(ComDevicePath(dir_.Path(), 3)));
    const auto info = client.Exchange(InfoRequest());
    ASSERT_TRUE(info.has_value());
    // The boot loader reports a device type different from the board's.
    EXPECT_EQ(131, (*info)[proto::info::kDeviceType]);
    EXPECT_EQ("ok quit", control.Ask("quit"));
    EXPECT_EQ(0, process_.WaitExit(10000));
}

TEST_F(BoardsimProgramTest, StdinTakesCommandsAndSigtermEndsCleanly) {
    StartProgram();
    // Three commands go in one write; each reply comes back as its own line, in order.
    ASSERT_TRUE(process_.WriteStdin("inputs 5\nclose\nreappear\n"));
    std::string line;
    ASSERT_TRUE(process_.ReadStdout(&line));
    EXPECT_EQ("ok inputs 0x00000005", line);
    ASSERT_TRUE(process_.ReadStdout(&line));
    EXPECT_EQ("ok port closed", line);
    ASSERT_TRUE(process_.ReadStdout(&line));
    EXPECT_EQ("ok port reappeared", line);

    SerialClient client;
    ASSERT_EQ(0, client.Open(ComDevicePath(dir_.Path(), 3)));
    const auto stat = client.Exchange(Request(proto::kSTAT));
    ASSERT_TRUE(stat.has_value());
    // The input word set before the close is still reported after the port reappears.
    EXPECT_EQ(5u, proto::GetU32(stat->data() + 4));

    process_.Signal(SIGTERM);
    // Exit code 0 after SIGTERM means the program handled the signal itself, and the registry
    // check that follows shows that it removed its COM link.
    EXPECT_EQ(0, process_.WaitExit(10000));
    EXPECT_TRUE(platform::ComNameRegistry(dir_.Path()).ListPorts().empty());
}

TEST_F(BoardsimProgramTest, BadCommandLineEndsWithUsage) {
    // COM number 0 is refused: the program exits with code 2 and never prints the ready line.
    ASSERT_TRUE(process_.Start({"--com", "0"}));
    EXPECT_EQ(2, process_.WaitExit(10000));
}

} // namespace
} // namespace boardtest
