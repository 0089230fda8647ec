// Runs the real hostsim as a child process in a host tree of its own, with
// the staged core and the test plug-in.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace hostsimtest {

struct RunResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    std::string output;
};

class HostsimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directory(dir_ / "Plugins");
        fs::create_symlink(std::string(VEXL_STAGE_DIR) + "/Mach4Core.so", dir_ / "Mach4Core.so");
        fs::create_symlink(VEXL_TEST_PLUGIN_PATH, dir_ / "Plugins/TestPlugin.m4pw");
    }

    // Runs hostsim on a job in the tree; output is stdout and stderr together.
    RunResult Run(const std::string& job, std::vector<std::string> extra = {}) {
        WriteFile(dir_ / "test.job", job);
        std::vector<std::string> args = {std::string(VEXL_STAGE_DIR) + "/hostsim", "--dir",
                                         dir_.Path(), "--job", dir_ / "test.job"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProcess(args);
    }

    RunResult RunProcess(const std::vector<std::string>& args) {
        const std::string outputPath = dir_ / "output.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            const int nullIn = open("/dev/null", O_RDONLY);
            dup2(nullIn, 0);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        RunResult result;
        int wstatus = 0;
        // Generous: hostsim's own watchdog ends a hung job long before this.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (waitpid(pid, &wstatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        result.output = ReadFile(outputPath);
        return result;
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    TempDir dir_;
};

} // namespace hostsimtest
