// boardsim: a Zentrel board stand-in as a program. Serves the board on a
// published COM port (and/or TCP) until SIGINT, SIGTERM or a quit command,
// then removes its COM link. Control commands come on stdin and, with
// --control, on a Unix-domain socket.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "BoardSim.h"
#include "ControlExecutor.h"
#include "ControlServer.h"
#include "ProgramOptions.h"

namespace {

int gWakePipe[2] = {-1, -1};

void Wake() {
    const char byte = 'q';
    // Nothing to do about a full pipe: a wake-up is pending anyway.
    [[maybe_unused]] ssize_t n = ::write(gWakePipe[1], &byte, 1);
}

void OnSignal(int) {
    Wake();
}

void InstallSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Started in the background from a terminal, a read of stdin must fail
    // (and stdin be left alone), not stop the whole board.
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
}

void WaitForWake() {
    char byte;
    while (::read(gWakePipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

void Say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
    using namespace boardsim;
    const ParsedOptions parsed =
        ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "boardsim: %s\n%s", parsed.error.c_str(), ProgramUsage());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(ProgramUsage(), stdout);
        return 0;
    }
    const ProgramOptions& o = parsed.options;
    if (pipe2(gWakePipe, O_CLOEXEC) != 0) {
        std::perror("boardsim: pipe");
        return 1;
    }
    InstallSignals();

    BoardSim board(o.config);
    if (o.comNumber != 0) {
        if (int rc = board.StartSerial(o.comNumber); rc != 0) {
            std::fprintf(stderr, "boardsim: cannot serve COM%d: %s\n", o.comNumber,
                         std::strerror(rc));
            return 1;
        }
    }
    if (o.tcpPort >= 0) {
        if (int rc = board.StartTcp(uint16_t(o.tcpPort)); rc != 0) {
            std::fprintf(stderr, "boardsim: cannot listen on port %d: %s\n", o.tcpPort,
                         std::strerror(rc));
            return 1;
        }
    }

    ControlServer control([&board](std::string_view line, bool* quit) {
        return HandleControlLine(board, line, quit);
    });
    control.OnQuit(Wake);
    if (int rc = control.Start(true, o.controlPath); rc != 0) {
        std::fprintf(stderr, "boardsim: cannot open the control socket '%s': %s\n",
                     o.controlPath.c_str(), std::strerror(rc));
        return 1;
    }

    std::string ready = "boardsim ready:";
    if (o.comNumber != 0)
        ready += " COM" + std::to_string(o.comNumber) + " -> " + board.UsbDevicePath() + " -> " +
                 board.SlavePath();
    if (o.tcpPort >= 0)
        ready += " tcp=" + std::to_string(board.TcpPort());
    Say(ready);

    WaitForWake();
    control.Stop();
    board.Stop();
    std::fprintf(stderr, "boardsim: stopped\n");
    return 0;
}
