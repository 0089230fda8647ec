/*
 * Gives each test its own COM directory from mkdtemp and makes it the registry's default. It also
 * takes a log mark so that Logged and LogIndex see only this test's lines. Boards added by a test
 * share that directory, and TearDown destroys them before the log is closed and the directory
 * removed.
 */
#include "LinkFixture.h"

#include <cstdlib>
#include <filesystem>

#include "ComNameRegistry.h"

void LinkTest::SetUp() {
    tree = &HostTree::Get();
    char tmpl[] = "/tmp/vexl-com-XXXXXX";
    comDir = mkdtemp(tmpl);
    platform::ComNameRegistry::SetDefaultDirectory(comDir);
    mark = tree->LogMark();
    vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
}

void LinkTest::TearDown() {
    boards.clear();
    vexlLog::Close();
    platform::ComNameRegistry::SetDefaultDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(comDir, ec);
}

boardsim::BoardSim& LinkTest::AddBoard(int comNumber, boardsim::BoardConfig config) {
    // Any directory set in the caller's config is replaced here.
    config.comDirectory = comDir;
    boards.push_back(std::make_unique<boardsim::BoardSim>(config));
    EXPECT_EQ(boards.back()->StartSerial(comNumber), 0);
    return *boards.back();
}

bool LinkTest::Logged(const std::string& text) { return tree->FindLog(text, mark) >= 0; }

int LinkTest::LogIndex(const std::string& text) { return tree->FindLog(text, mark); }
