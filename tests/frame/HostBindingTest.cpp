// Binding the host core: where it is looked for, what coreinit.log records,
// and what forwarders return when binding fails or a function is missing.
// Binding happens once per process, so every case runs in a child process.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DynamicLibrary.h"
#include "HostApi.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A host folder with an empty "Plugins" folder below it; the process runs in
// Plugins, so the core is found in its parent when it is there.
class HostBinding : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vexl-binding-XXXXXX";
        top = mkdtemp(tmpl);
        sub = top + "/Plugins";
        mkdir(sub.c_str(), 0755);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(top, ec);
    }
    void LinkCore(const std::string& dir, const std::string& library) {
        ASSERT_EQ(symlink(library.c_str(), (dir + "/" + MC_CORE_LIBRARY_NAME).c_str()), 0);
    }
    // Runs `body` in a child process whose working directory is `dir`; the
    // child's exit status is the number of failed expectations.
    int InChild(const std::string& dir, const std::function<int()>& body) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(100);
            _exit(body());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

    std::string top, sub;
};

TEST_F(HostBinding, MissingCoreGivesApiInitAndRecordsEveryStep) {
    std::string dir = sub;
    int failures = InChild(sub, [&] {
        int bad = 0;
        bad += mcCntlLog(0, "x", nullptr, 0) != kMcApiInit;
        bad += mcCntlSetLastError(0, "x") != kMcApiInit;
        bad += platform::CurrentDirectory() != dir;  // back where it started
        return bad;
    });
    EXPECT_EQ(failures, 0);
    std::string log = Slurp(sub + "/coreinit.log");
    std::string realTop = top;
    EXPECT_NE(log.find("(1) "), std::string::npos) << log;
    EXPECT_NE(log.find(": Handle in NULL! Failed to load core at '" + sub + "/Mach4Core.so'.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Retrying new path '" + top + "'.\n(2) "), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to load core at '" + top + "/Mach4Core.so'.\n"), std::string::npos);
    EXPECT_TRUE(log.ends_with("(5) procs not loaded!\n")) << log;
}

TEST_F(HostBinding, CoreInTheParentIsBoundAndTheWorkingDirectoryMovesThere) {
    LinkCore(top, std::string(VEXL_STAGE_DIR) + "/" + MC_CORE_LIBRARY_NAME);
    std::string expectedDir = top;
    int failures = InChild(sub, [&] {
        int bad = 0;
        char build[50] = {};
        bad += mcCntlGetBuild(0, build, sizeof build) != kMcOk;
        bad += build[0] == '\0';
        bad += platform::CurrentDirectory() != expectedDir;
        return bad;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(Exists(sub + "/coreinit.log")) << "coreinit.log is removed once bound";
}

TEST_F(HostBinding, FunctionTheCoreLacksGivesNotImplemented) {
    LinkCore(sub, std::string(VEXL_PARTIAL_CORE));
    int failures = InChild(sub, [&] {
        int bad = 0;
        bad += mcCntlLog(0, "x", nullptr, 0) != kMcOk;
        char build[50];
        bad += mcCntlGetBuild(0, build, sizeof build) != kMcNotImplemented;
        return bad;
    });
    EXPECT_EQ(failures, 0);
}

}  // namespace
