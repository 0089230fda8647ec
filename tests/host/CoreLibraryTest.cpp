// The core library as a plug-in meets it: the staged Mach4Core.so loaded
// through the platform loader, every function reached by name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DynamicLibrary.h"
#include "HostApi.h"
#include "SimCoreClient.h"
#include "TempDir.h"

namespace {

// The core is loaded and started once for the whole suite, in a new temp directory. SetUp clears
// the recorded logs, last errors and registrations and turns echo off, so each test counts only
// its own calls.
class CoreLibraryTest : public ::testing::Test {
protected:
    // The core fixes its profile root at the first core_start of the process,
    // so every test of this suite shares one working directory.
    static void SetUpTestSuite() {
        // Saved so that TearDownTestSuite can leave the temp directory before it is removed.
        previousDir_ = platform::CurrentDirectory();
        dir_ = std::make_unique<TempDir>();
        ASSERT_TRUE(platform::ChangeDirectory(dir_->Path()));
        core_ = std::make_unique<SimCoreClient>();
        ASSERT_TRUE(core_->Load(VEXL_STAGE_DIR)) << core_->Error();
        ASSERT_EQ(core_->Start(), kMcOk);
        // Start is called twice on purpose: the second call must also return kMcOk.
        ASSERT_EQ(core_->Start(), kMcOk); // a second start changes nothing
    }
    static void TearDownTestSuite() {
        platform::ChangeDirectory(previousDir_);
        // The order matters: the working directory is restored first, then the core client is
        // released, then the temp directory is removed.
        core_.reset();
        dir_.reset();
    }
    void SetUp() override {
        // Catches a suite setup that stopped before the client was created, for example when the
        // directory change failed.
        ASSERT_NE(core_, nullptr);
        sim().ClearRecords();
        sim().SetEcho(0);
    }

    static const HostApiFunctions& api() { return core_->api; }
    static const SimCoreFunctions& sim() { return core_->sim; }
    // The file where the core keeps the values of a named profile, under the directory the suite
    // started in.
    static std::string ProfileFile(const std::string& name) {
        return dir_->Path() + "/Profiles/" + name + "/Machine.ini";
    }

    static inline std::string previousDir_;
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<SimCoreClient> core_;
};

TEST_F(CoreLibraryTest, EveryInstanceTakingFunctionChecksTheInstance) {
    char buf[32];
    int32_t value = 0;
    // Instances 0 to 5 are valid, as the loop below checks. -1 and anything from 6 up must be
    // refused by each of these eight functions.
    for (MINSTANCE inst : {-1, 6, 7, 256, 0x100}) {
        EXPECT_EQ(api().mcCntlLog(inst, "x", "f", 1), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcCntlSetLastError(inst, "x"), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcCntlGetBuild(inst, buf, sizeof buf), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcProfileGetName(inst, buf, sizeof buf), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcProfileGetInt(inst, "S", "K", &value, 0), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcProfileGetString(inst, "S", "K", buf, sizeof buf, ""), kMcInvalidInstance)
            << inst;
        EXPECT_EQ(api().mcProfileWriteInt(inst, "S", "K", 1), kMcInvalidInstance) << inst;
        EXPECT_EQ(api().mcProfileWriteString(inst, "S", "K", "v"), kMcInvalidInstance) << inst;
    }
    // Refused calls leave no log or last-error record.
    EXPECT_EQ(sim().LogCount(), 0);
    EXPECT_EQ(sim().LastErrorCount(), 0);
    for (MINSTANCE inst = 0; inst <= 5; ++inst)
        EXPECT_EQ(api().mcCntlGetBuild(inst, buf, sizeof buf), kMcOk) << inst;
}

TEST_F(CoreLibraryTest, CopiesIntoCallerBuffersBoundedAndTerminated) {
    sim().SetBuild("4809");
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // Size 3 holds two characters and the terminator: "48".
    ASSERT_EQ(api().mcCntlGetBuild(0, buf, 3), kMcOk);
    EXPECT_STREQ(buf, "48");
    EXPECT_EQ(buf[3], '#'); // nothing written past the size given
    // Size 1 holds only the terminator.
    ASSERT_EQ(api().mcCntlGetBuild(0, buf, 1), kMcOk);
    EXPECT_STREQ(buf, "");
    // Instead of writing nothing, a size of zero or less, or a null buffer, is refused as an
    // invalid argument.
    EXPECT_EQ(api().mcCntlGetBuild(0, buf, 0), kMcInvalidArg);
    EXPECT_EQ(api().mcCntlGetBuild(0, buf, -5), kMcInvalidArg);
    EXPECT_EQ(api().mcCntlGetBuild(0, nullptr, 8), kMcInvalidArg);

    sim().SetBuild("3264");
    ASSERT_EQ(api().mcCntlGetBuild(2, buf, sizeof buf), kMcOk);
    EXPECT_STREQ(buf, "3264");
    sim().SetBuild("4809");

    ASSERT_EQ(api().mcProfileWriteString(0, "S", "Long", "abcdefghij"), kMcOk);
    std::memset(buf, '#', sizeof buf);
    // Size 4 gives "abc" plus the terminator, and buf[4] stays untouched.
    ASSERT_EQ(api().mcProfileGetString(0, "S", "Long", buf, 4, ""), kMcOk);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#');
    // A missing key returns the default string, cut to the buffer in the same way.
    ASSERT_EQ(api().mcProfileGetString(0, "S", "Missing", buf, 4, "defaults"), kMcOk);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(api().mcProfileGetString(0, "S", "Long", buf, 0, ""), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileGetName(0, nullptr, 8), kMcInvalidArg);
}

TEST_F(CoreLibraryTest, NullStringsAreRefused) {
    char buf[16];
    int32_t value = 0;
    EXPECT_EQ(api().mcCntlLog(0, nullptr, "f", 1), kMcInvalidArg);
    // Only the message must be non-null; a null file is accepted. This accepted call is the one
    // log that the check below counts.
    EXPECT_EQ(api().mcCntlLog(0, "no file is fine", nullptr, 0), kMcOk);
    EXPECT_EQ(api().mcCntlSetLastError(0, nullptr), kMcInvalidArg);
    EXPECT_EQ(api().mcPluginRegister(1, nullptr, "d", "v", 0), kMcInvalidArg);
    EXPECT_EQ(api().mcPluginRegister(1, "d", "d", nullptr, 0), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileGetInt(0, nullptr, "K", &value, 0), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileGetInt(0, "S", "K", nullptr, 0), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileGetString(0, "S", nullptr, buf, sizeof buf, ""), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileGetString(0, "S", "K", buf, sizeof buf, nullptr), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileWriteInt(0, "S", nullptr, 1), kMcInvalidArg);
    EXPECT_EQ(api().mcProfileWriteString(0, "S", "K", nullptr), kMcInvalidArg);
    // The one accepted log call is recorded; the refused calls, including both registrations,
    // record nothing.
    EXPECT_EQ(sim().LogCount(), 1);
    EXPECT_EQ(sim().RegistrationCount(), 0);
}

TEST_F(CoreLibraryTest, ProfilesLiveInMachineIniUnderTheStartDirectory) {
    // Only instance 1 is renamed; instance 2 keeps the profile named Default.
    sim().SetProfileName(1, "Mill");
    char name[32];
    ASSERT_EQ(api().mcProfileGetName(1, name, sizeof name), kMcOk);
    EXPECT_STREQ(name, "Mill");
    ASSERT_EQ(api().mcProfileGetName(2, name, sizeof name), kMcOk);
    EXPECT_STREQ(name, "Default");

    int32_t value = 0;
    // A key not yet written returns the caller's default with success.
    ASSERT_EQ(api().mcProfileGetInt(1, "VEXL-Zentrel-USB", "Debug", &value, 6), kMcOk);
    EXPECT_EQ(value, 6);
    ASSERT_EQ(api().mcProfileWriteInt(1, "VEXL-Zentrel-USB", "Debug", 3), kMcOk);
    ASSERT_EQ(api().mcProfileWriteString(1, "VEXL-Zentrel-USB", "Port", "COM3"), kMcOk);
    // Each write goes straight to the file, as a section in brackets followed by key=value lines.
    EXPECT_EQ(ReadFile(ProfileFile("Mill")), "[VEXL-Zentrel-USB]\nDebug=3\nPort=COM3\n");
    // Section and key names are matched without regard to case.
    ASSERT_EQ(api().mcProfileGetInt(1, "vexl-zentrel-usb", "DEBUG", &value, 6), kMcOk);
    EXPECT_EQ(value, 3);
    // Port is no number: the default, and still success.
    ASSERT_EQ(api().mcProfileGetInt(1, "VEXL-Zentrel-USB", "Port", &value, -9), kMcOk);
    EXPECT_EQ(value, -9);

    // Instances sharing a profile share its values; a profile edited on disk is re-read.
    sim().SetProfileName(4, "Mill");
    // The file is edited behind the core's back. Instance 4 shares Mill's values and reads 7, so
    // the file is re-read and the trailing blank is ignored.
    WriteFile(ProfileFile("Mill"), "[VEXL-Zentrel-USB]\nDebug=7 \n");
    ASSERT_EQ(api().mcProfileGetInt(4, "VEXL-Zentrel-USB", "Debug", &value, 0), kMcOk);
    EXPECT_EQ(value, 7);

    // Bad names keep the previous one.
    sim().SetProfileName(1, "../Elsewhere");
    // A name with a path part and an instance out of range are both refused without changing
    // anything, so instance 1 keeps Mill.
    sim().SetProfileName(9, "Lathe");
    ASSERT_EQ(api().mcProfileGetName(1, name, sizeof name), kMcOk);
    EXPECT_STREQ(name, "Mill");
    // A key containing '=' is refused, since it could not be stored in a key=value line.
    EXPECT_EQ(api().mcProfileWriteInt(1, "S", "bad=key", 1), kMcInvalidArg);
}

TEST_F(CoreLibraryTest, RecordsWhatThePlugInsHandOver) {
    ASSERT_EQ(api().mcPluginRegister(1, "VEXL", "VEXL-Zentrel-USB - Quillmark", "0.53.263", 59),
              kMcOk);
    // A second registration is recorded as well, so the count is 2.
    ASSERT_EQ(api().mcPluginRegister(1, "VEXL", "again", "0.53.263", 59), kMcOk);
    ASSERT_EQ(api().mcCntlLog(2, "first line", __FILE__, __LINE__), kMcOk);
    ASSERT_EQ(api().mcCntlLog(0, "second line", __FILE__, __LINE__), kMcOk);
    ASSERT_EQ(api().mcCntlSetLastError(3, "VEXL: no board"), kMcOk);

    ASSERT_EQ(sim().RegistrationCount(), 2);
    char text[64];
    int32_t id = 0;
    int32_t type = 0;
    ASSERT_EQ(sim().GetRegistration(0, &id, &type, text, sizeof text), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(type, 59);
    // The record joins the three strings with '|'; type is the last argument, 59.
    EXPECT_STREQ(text, "VEXL|VEXL-Zentrel-USB - Quillmark|0.53.263");
    // Null id and type pointers are accepted. A size of 8 cuts the text to seven characters:
    // "VEXL|ag".
    ASSERT_EQ(sim().GetRegistration(1, nullptr, nullptr, text, 8), 0);
    EXPECT_STREQ(text, "VEXL|ag");

    ASSERT_EQ(sim().LogCount(), 2);
    int32_t inst = -1;
    ASSERT_EQ(sim().GetLog(0, &inst, text, sizeof text), 0);
    EXPECT_EQ(inst, 2);
    EXPECT_STREQ(text, "first line");
    // Size 4 keeps "sec" and the terminator.
    ASSERT_EQ(sim().GetLog(1, &inst, text, 4), 0);
    EXPECT_EQ(inst, 0);
    EXPECT_STREQ(text, "sec");

    ASSERT_EQ(sim().LastErrorCount(), 1);
    ASSERT_EQ(sim().GetLastError(0, &inst, text, sizeof text), 0);
    EXPECT_EQ(inst, 3);
    EXPECT_STREQ(text, "VEXL: no board");

    // An index out of range, a null buffer or a zero size returns -1.
    for (int32_t index : {-1, 2, 1000})
        EXPECT_EQ(sim().GetLog(index, &inst, text, sizeof text), -1) << index;
    EXPECT_EQ(sim().GetLastError(1, &inst, text, sizeof text), -1);
    EXPECT_EQ(sim().GetRegistration(2, &id, &type, text, sizeof text), -1);
    EXPECT_EQ(sim().GetLog(0, &inst, nullptr, 8), -1);
    EXPECT_EQ(sim().GetLog(0, &inst, text, 0), -1);

    sim().ClearRecords();
    EXPECT_EQ(sim().LogCount(), 0);
    EXPECT_EQ(sim().LastErrorCount(), 0);
    EXPECT_EQ(sim().RegistrationCount(), 0);
}

// A 100000-character message is stored shortened. The check only puts the kept length between 1000
// and the full size, not at an exact limit.
TEST_F(CoreLibraryTest, AnOverlongMessageIsCutNotOverread) {
    std::string huge(100000, 'a');
    ASSERT_EQ(api().mcCntlLog(0, huge.c_str(), nullptr, 0), kMcOk);
    std::vector<char> text(200000);
    ASSERT_EQ(sim().GetLog(0, nullptr, text.data(), static_cast<int32_t>(text.size())), 0);
    const size_t length = std::strlen(text.data());
    EXPECT_GT(length, 1000u);
    EXPECT_LT(length, huge.size());
}

TEST_F(CoreLibraryTest, EchoesLogAndLastErrorLinesWhenAsked) {
    // The core runs in this process, so GoogleTest's capture sees what it prints.
    testing::internal::CaptureStdout();
    sim().SetEcho(1);
    api().mcCntlLog(2, "hello host", nullptr, 0);
    api().mcCntlSetLastError(1, "VEXL: check the cable");
    sim().SetEcho(0);
    api().mcCntlLog(2, "not echoed", nullptr, 0);
    // Echoed lines are tagged with their instance; the line logged after echo was turned off must
    // not appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[host log 2] hello host\n[last error 1] VEXL: check the cable\n");
}

// Four threads each call log and profile read 500 times on their own instances 0 to 3. All 2000
// log lines must be counted, with none lost to the concurrent calls.
TEST_F(CoreLibraryTest, LogLinesFromManyThreadsAreAllKept) {
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                api().mcCntlLog(t, "line", nullptr, 0);
                int32_t value = 0;
                api().mcProfileGetInt(t, "S", "K", &value, 0);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(sim().LogCount(), kThreads * kLines);
}

} // namespace
