/*
 * Tests for a settings store that keeps each profile in its own Machine.ini file under a root
 * folder. Most tests check what reached disk, either by comparing the exact file text or by
 * opening a second store on the same root. A plain write goes to the file at once and keeps
 * whatever else the file holds. Staged values stay in memory, where reads can see them, and reach
 * disk together on FlushAll, with the next plain write to that profile, or when the store is
 * destroyed.
 */
#include "ProfileStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace {

// Each test gets a fresh temporary folder; for example, profile Mill maps to
// Profiles/Mill/Machine.ini inside it.
class ProfileStoreTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::string Root() const { return dir_ / "Profiles"; }
    std::string FileOf(const std::string& profile) const {
        return Root() + "/" + profile + "/Machine.ini";
    }
};

TEST_F(ProfileStoreTest, WhatIsWrittenIsReadAfterARestart) {
    {
        ProfileStore store(Root());
        EXPECT_EQ(store.WriteInt("Mill", "VEXL-Zentrel-USB", "Debug", -4),
                  ProfileStore::WriteResult::Ok);
        EXPECT_EQ(store.WriteString("Mill", "VEXL-Zentrel-USB", "Port", "COM7"),
                  ProfileStore::WriteResult::Ok);
    }
    // The exact text fixes the format: the header keeps the case it was written with, keys follow
    // in write order, and every line ends in a newline.
    EXPECT_EQ(ReadFile(FileOf("Mill")), "[VEXL-Zentrel-USB]\nDebug=-4\nPort=COM7\n");

    ProfileStore restarted(Root());
    // Section and key are matched without regard to case, so lower-case names still find Debug.
    EXPECT_EQ(restarted.GetInt("Mill", "vexl-zentrel-usb", "debug", 0), -4);
    EXPECT_EQ(restarted.GetString("Mill", "VEXL-Zentrel-USB", "Port", ""), "COM7");
    // Another profile is another file.
    EXPECT_EQ(restarted.GetInt("Lathe", "VEXL-Zentrel-USB", "Debug", 9), 9);
    // Reading a profile that was never written gives the default and creates no folder for it.
    EXPECT_FALSE(std::filesystem::exists(Root() + "/Lathe"));
}

TEST_F(ProfileStoreTest, AWriteKeepsTheUsersCommentsAndOtherSections) {
    WriteFile(FileOf("Default"), "; my machine\n[Axes]\nX=1\n\n[VEXL-Zentrel-USB]\nDebug=1\n");
    ProfileStore store(Root());
    ASSERT_EQ(store.WriteInt("Default", "VEXL-Zentrel-USB", "Debug", 7),
              ProfileStore::WriteResult::Ok);
    // Only the Debug line changes; the comment, the blank line and the Axes section stay as they
    // were.
    EXPECT_EQ(ReadFile(FileOf("Default")),
              "; my machine\n[Axes]\nX=1\n\n[VEXL-Zentrel-USB]\nDebug=7\n");
}

TEST_F(ProfileStoreTest, SeesAnEditMadeOnDiskAfterItsLastRead) {
    WriteFile(FileOf("Default"), "[S]\nValue=1\n");
    ProfileStore store(Root());
    ASSERT_EQ(store.GetInt("Default", "S", "Value", 0), 1);

    WriteFile(FileOf("Default"), "[S]\nValue=200\n");
    // The store rereads the file after it changed on disk, so the hand-written 200 replaces the 1
    // it had read.
    EXPECT_EQ(store.GetInt("Default", "S", "Value", 0), 200);

    // The next write starts from the edited file, not from the old copy.
    ASSERT_EQ(store.WriteInt("Default", "S", "Other", 5), ProfileStore::WriteResult::Ok);
    EXPECT_EQ(ReadFile(FileOf("Default")), "[S]\nValue=200\nOther=5\n");

    std::filesystem::remove(FileOf("Default"));
    // Once the file is gone, reads give the default, not the last value read.
    EXPECT_EQ(store.GetInt("Default", "S", "Value", -1), -1);
}

TEST_F(ProfileStoreTest, ValuesThatAreNoWholeIntegersGiveTheDefault) {
    // Only D parses: A has trailing letters, B is empty and C has a fraction, while the spaces
    // around D's 8 are accepted.
    WriteFile(FileOf("Default"), "[S]\nA=12x\nB=\nC=3.0\nD= 8 \n");
    ProfileStore store(Root());
    EXPECT_EQ(store.GetInt("Default", "S", "A", -1), -1);
    EXPECT_EQ(store.GetInt("Default", "S", "B", -1), -1);
    EXPECT_EQ(store.GetInt("Default", "S", "C", -1), -1);
    EXPECT_EQ(store.GetInt("Default", "S", "D", -1), 8);
    EXPECT_EQ(store.GetString("Default", "S", "A", "x"), "12x");
}

TEST_F(ProfileStoreTest, ProfileNamesCannotLeaveTheRoot) {
    ProfileStore store(Root());
    // Empty names, dot entries, names with either kind of path separator and names with a control
    // character are refused: writes return BadArgument and reads return the default 3.
    for (const char* name : {"", ".", "..", "../Escaped", "a/b", "a\\b", "tab\there"}) {
        EXPECT_EQ(store.WriteInt(name, "S", "K", 1), ProfileStore::WriteResult::BadArgument)
            << name;
        EXPECT_EQ(store.GetInt(name, "S", "K", 3), 3) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Escaped"));
    EXPECT_EQ(store.WriteInt("Default", "S", "bad=key", 1), ProfileStore::WriteResult::BadArgument);
}

TEST_F(ProfileStoreTest, AFailedWriteLeavesNoValueBehind) {
    // The root is a file, so no profile folder can be made.
    WriteFile(Root(), "not a folder");
    ProfileStore store(Root());
    // The root is a file, so the profile folder cannot be made and the write reports IoError; the
    // read after it shows the value was not kept in memory either.
    EXPECT_EQ(store.WriteString("Default", "S", "K", "new"), ProfileStore::WriteResult::IoError);
    EXPECT_EQ(store.GetString("Default", "S", "K", "default"), "default");
}

TEST_F(ProfileStoreTest, WritesFromManyThreadsAreAllKept) {
    constexpr int kThreads = 4;
    // 4 threads write 25 distinct keys each, 100 in all, into one section; for example, key T2K7
    // holds 2*100 + 7 = 207.
    constexpr int kKeys = 25;
    {
        ProfileStore store(Root());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&store, t] {
                for (int k = 0; k < kKeys; ++k) {
                    const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
                    store.WriteInt("Default", "S", key, t * 100 + k);
                    store.GetInt("Default", "S", key, -1);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    // A new store reads only what reached disk, so any write lost to a race shows up as -1.
    ProfileStore restarted(Root());
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
            EXPECT_EQ(restarted.GetInt("Default", "S", key, -1), t * 100 + k) << key;
        }
    }
}

// Mapping hundreds of signals must not rewrite the file hundreds of times.
TEST_F(ProfileStoreTest, StagedValuesAreReadAtOnceAndWrittenInOneGo) {
    {
        ProfileStore store(Root());
        // Values are staged as n % 2, so odd signals hold 1; Signal7 and Signal299 therefore both
        // expect 1.
        for (int32_t n = 0; n < 300; ++n)
            ASSERT_EQ(store.StageInt("Mill", "Signal" + std::to_string(n), "Enabled", n % 2),
                      ProfileStore::WriteResult::Ok);
        EXPECT_EQ(store.GetInt("Mill", "Signal7", "Enabled", -1), 1);
        EXPECT_EQ(store.FileWrites(), 0u);
        EXPECT_FALSE(std::filesystem::exists(FileOf("Mill")));
        store.FlushIfDue(60000); // not waited long enough
        EXPECT_EQ(store.FileWrites(), 0u);
        // All 300 staged values go out in a single file write.
        ASSERT_TRUE(store.FlushAll());
        EXPECT_EQ(store.FileWrites(), 1u);
        ASSERT_TRUE(store.FlushAll()); // nothing staged: nothing written
        EXPECT_EQ(store.FileWrites(), 1u);
        EXPECT_EQ(store.StageString("Mill", "Signal1", "Io", "In1"), ProfileStore::WriteResult::Ok);
        // Staging checks names the same way plain writes do.
        EXPECT_EQ(store.StageString("Mill", "Bad]", "Io", "x"),
                  ProfileStore::WriteResult::BadArgument);
        EXPECT_EQ(store.StageString("../x", "S", "K", "x"), ProfileStore::WriteResult::BadArgument);
    } // the store ends: what is staged goes to disk
    ProfileStore restarted(Root());
    EXPECT_EQ(restarted.GetInt("Mill", "Signal299", "Enabled", -1), 1);
    EXPECT_EQ(restarted.GetString("Mill", "Signal1", "Io", ""), "In1");
}

TEST_F(ProfileStoreTest, AStagedValueOutlivesAnEditOnDiskAndAPlainWrite) {
    ProfileStore store(Root());
    ASSERT_EQ(store.WriteInt("Mill", "Other", "Kept", 1), ProfileStore::WriteResult::Ok);
    ASSERT_EQ(store.StageInt("Mill", "Axis0", "Enabled", 1), ProfileStore::WriteResult::Ok);
    WriteFile(FileOf("Mill"), "[Other]\nKept=1\nEdited=5\n"); // the user edits the file
    EXPECT_EQ(store.GetInt("Mill", "Other", "Edited", 0), 5);
    // After the hand edit, the store sees both the edited file and the staged value that is still
    // pending.
    EXPECT_EQ(store.GetInt("Mill", "Axis0", "Enabled", 0), 1);
    // A plain write puts the staged value on disk with it.
    ASSERT_EQ(store.WriteInt("Mill", "Other", "Plain", 2), ProfileStore::WriteResult::Ok);
    // The plain write starts from the edited file and appends Plain to Other; the staged section
    // follows after a blank line.
    EXPECT_EQ(ReadFile(FileOf("Mill")),
              "[Other]\nKept=1\nEdited=5\nPlain=2\n\n[Axis0]\nEnabled=1\n");
}

} // namespace
