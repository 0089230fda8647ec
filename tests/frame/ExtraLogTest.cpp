// The extra log files: open, the close and reopen around package creation.
#include <gtest/gtest.h>

#include "DebugLog.h"
#include "ExtraLog.h"
#include "HostTree.h"
#include "PackageLogs.h"

namespace {

class ExtraLog : public ::testing::Test {
protected:
    void SetUp() override {
        tree = &HostTree::Get();
        // Taken before this test logs anything; every FindLog below passes it, so lines written by
        // earlier tests cannot satisfy an expectation.
        mark = tree->LogMark();
        // Sends the debug log to the host's log at info level, which is where the tree's FindLog
        // looks for the open, reopen and error lines.
        vexlLog::Open(LOG_INFO, LOGDEV_MACHLOG, 0);
        // The file name ends in the running test's name, so each test gets its own file in the
        // tree's folder.
        path = tree->Dir() + "/extra-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Deletes a file left by an earlier run so the content checks start from nothing; on a
        // missing file the call just fails quietly.
        std::remove(path.c_str());
    }
    // Closing the debug log here keeps one test's device choice from carrying into the next test.
    void TearDown() override { vexlLog::Close(); }

    HostTree* tree = nullptr;
    size_t mark = 0;
    std::string path;
};

TEST_F(ExtraLog, ReopenAfterTemporaryCloseAppends) {
    vexlExtraLog log(vexlExtraLog::Text, "Debug I/O Log");
    ASSERT_TRUE(log.Open(path));
    log.Printf("first %d\n", 1);
    log.TemporaryClose();
    // Text printed while temporarily closed is dropped: the file ends up holding only what came
    // before the close and after the reopen.
    log.Printf("lost while closed\n");
    EXPECT_TRUE(log.IsTemporarilyClosed());
    // Reopen appends to the same path instead of truncating it, so "first 1" survives.
    ASSERT_TRUE(log.Reopen());
    log.Printf("second\n");
    log.Close();
    EXPECT_EQ(ReadFile(path), "first 1\nsecond\n");
    EXPECT_EQ(log.Path(), "<none>");
    EXPECT_GE(tree->FindLog("Opened Debug I/O Log log file '" + path + "' (text mode)", mark), 0);
    EXPECT_GE(tree->FindLog("Re-opened Debug I/O Log log file '" + path + "'", mark), 0);
}

// Open truncates an existing file. A second Open on a log that is already open fails and logs an
// error, but the first file stays open and receives the bytes.
TEST_F(ExtraLog, OpenReplacesAnOldFileAndRefusesASecondOpen) {
    FILE* old = std::fopen(path.c_str(), "w");
    std::fputs("old contents\n", old);
    std::fclose(old);
    vexlExtraLog log(vexlExtraLog::Binary, "Debug Packet Log");
    ASSERT_TRUE(log.Open(path));
    EXPECT_FALSE(log.Open(path));
    // The zero byte in the middle checks that binary mode writes exactly the given count, not up
    // to a terminator.
    log.WriteBytes("\x01\x00\x02", 3);
    log.Close();
    EXPECT_EQ(ReadFile(path), std::string("\x01\x00\x02", 3));
    EXPECT_GE(tree->FindLog("[ERROR]: Debug Packet Log log file already open (" + path + ")", mark),
              0);
}

// Reopen without an earlier TemporaryClose and Open into a missing folder both fail, log why, and
// leave the log closed, so Printf does nothing.
TEST_F(ExtraLog, FailuresAreLoggedAndLeaveTheLogClosed) {
    vexlExtraLog log(vexlExtraLog::Text, "Debug Motion Planner Log");
    EXPECT_FALSE(log.Reopen());
    EXPECT_FALSE(log.Open(tree->Dir() + "/no/such/dir/file.log"));
    EXPECT_FALSE(log.IsOpen());
    log.Printf("nothing happens %d\n", 1);
    EXPECT_GE(tree->FindLog("Attempted to reopen Debug Motion Planner Log log file that was not "
                            "temporarily closed",
                            mark),
              0);
    // 2 is the errno value ENOENT that opening into a folder that does not exist gives.
    EXPECT_GE(tree->FindLog("Could not open Debug Motion Planner Log log file '" + tree->Dir() +
                                "/no/such/dir/file.log', error 2",
                            mark),
              0);
}

// CloseLogsForPackage moves the debug log from its file to the debug-API device and closes the
// extra logs that are open. ReopenLogsAfterPackage puts the file device back and reopens, for
// appending, only the logs that had been open.
TEST_F(ExtraLog, PackageCreationClosesFilesAndReopensThemForAppending) {
    std::string debugPath = "./Profiles/Default/VEXL-Zentrel-USB.log";
    std::remove(debugPath.c_str());
    // The debug log has to write to its file here, so the closing and reopening lines reach the
    // file that is read at the end.
    vexlLog::Open(LOG_INFO, LOGDEV_FILE, 0);
    vexlExtraLog open(vexlExtraLog::Text, "Debug Device Position Log");
    vexlExtraLog never(vexlExtraLog::Text, "Debug I/O Log");
    ASSERT_TRUE(open.Open(path));
    open.Printf("before\n");

    // While redirected to LOGDEV_DEBUGAPI the debug log writes to stderr, so capturing stderr
    // shows both the redirect line and the line written during the package.
    testing::internal::CaptureStderr();
    CloseLogsForPackage(LOG_INFO, LOGDEV_FILE, 0, {&open, &never});
    EXPECT_EQ(vexlLog::Device(), LOGDEV_DEBUGAPI);
    EXPECT_FALSE(open.IsOpen());
    vexlLog::Write(LOG_INFO, "during the package");
    std::string during = testing::internal::GetCapturedStderr();
    EXPECT_NE(during.find("[SYSTEM]: Temporarily redirect debug log during Mach4 package creation"),
              std::string::npos);
    EXPECT_NE(during.find("during the package"), std::string::npos);

    ReopenLogsAfterPackage(LOG_INFO, LOGDEV_FILE, 0, {&open, &never});
    EXPECT_EQ(vexlLog::Device(), LOGDEV_FILE);
    EXPECT_TRUE(open.IsOpen());
    // "never" was never opened, so the reopen leaves it closed.
    EXPECT_FALSE(never.IsOpen());
    open.Printf("after\n");
    open.Close();
    vexlLog::Close();
    EXPECT_EQ(ReadFile(path), "before\nafter\n");
    std::string debug = ReadFile(debugPath);
    size_t closing = debug.find("[SYSTEM]: Temporarily closing debug log for Mach4 Package creation");
    size_t reopened = debug.find("[SYSTEM]: Re-opened debug log after Mach4 Package operation");
    EXPECT_NE(closing, std::string::npos) << debug;
    EXPECT_NE(reopened, std::string::npos) << debug;
    EXPECT_LT(closing, reopened);
    // The line written during the package reached only stderr, never the debug file.
    EXPECT_EQ(debug.find("during the package"), std::string::npos);
}

}  // namespace
