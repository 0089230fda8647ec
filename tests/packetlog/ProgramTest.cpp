// The packetlog program as a child process, on a log that the plug-in's own
// writer functions built: the lines it prints, its options, and its exit
// status on whole, damaged and foreign files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "LogBytes.h"
#include "PacketLog.h"

using pltest::Bytes;
using pltest::Packet;

namespace {

// Runs the built packetlog program as a shell command on a log that BuildPacketLogHeader and
// BuildPacketLogRecord made in memory and that was written into a fresh temporary folder, then
// compares standard output, standard error and exit status with exact text. SetUp builds the
// eleven-record log for each test, Start runs one command line and gathers what it printed, and
// kLines holds the expected line of each record in log order, from which Lines picks. Status 0 is
// success, 1 a file the program could not read through, 2 a wrong command line.
struct ProgramRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class PacketlogProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means the temporary folder could not be made; stopping here keeps the log
        // from being written under the root.
        ASSERT_FALSE(m_dir.Path().empty());
        // 22:13:20 UTC, written an hour east of UTC without daylight saving.
        PacketLogTime time{1700000000, 0, -60, 0};
        m_log = BuildPacketLogHeader("Tue Nov 14 23:13:20 2023", time, 1000000000);
        // The record counter starts at the header's value and ticks 1000000000 times a second, so
        // adding micros * 1000 per record makes the printed delta exactly micros: 1000 gives
        // +1000us.
        int64_t counter = 1000000000;
        auto add = [&](const Bytes& packet, int64_t micros) {
            counter += micros * 1000;
            // Wall time moves by whole milliseconds, the rest dropped: 800 adds 0 and 15000 adds
            // 15, so the millis run 1, 1, 16, 16, 16, 16, 18, 18, 21, 21, 21, as in kLines.
            time.millis = uint16_t(time.millis + micros / 1000);
            ASSERT_TRUE(BuildPacketLogRecord(packet.data(), packet.size(), time, counter, m_log));
        };
        // Fields are written low byte first: 0x4F4B0001 at offset 4 lands as 01 00 4b 4f, the
        // bytes the --hex test expects.
        add(Packet("ENAB", 8).U32(4, 0x4F4B0001), 1000);
        add(Packet("ENAB", 8), 800);
        add(Packet("OUTP", 12).U32(4, 0x5), 15000);
        add(Packet("OUTP", 8), 700);
        add(Packet("STAT", 8), 100);
        add(Packet("STAT", 88).U32(4, 0xa5).I32(12, -20).I32(28, 1024).U16(48, 0x2000), 900);
        add(Packet("MAP ", 180).U32(4 + 15 * 4, 0x100), 2000);
        add(Packet("MAP ", 8), 500);
        add(Packet("MOVE", 48).U32(4, 1).I32(8, 3).I32(12, 7).I32(16, 1).I32(32, 1000), 3000);
        add(Packet("MOVE", 8).I32(4, 6), 400);
        add(Packet("QQQQ", 8).U32(4, 0x01020304), 10);
        m_path = Write("packet.log", m_log);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Arguments are pasted into the shell command unquoted, so spaces separate them and an empty
    // string runs the program with no file; standard error goes to a file in the test folder that
    // each run overwrites.
    ProgramRun Start(const std::string& args) {
        ProgramRun run;
        const std::string errPath = m_dir.Path() + "/stderr.txt";
        const std::string command = std::string(VEXL_PACKETLOG_PATH) + " " + args + " 2>" + errPath;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char chunk[4096];
        size_t n;
        // All of standard output is read before pclose waits for the child, so a long output
        // cannot leave the child blocked on a full pipe.
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            run.out.append(chunk, n);
        const int status = pclose(pipe);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream err;
        err << std::ifstream(errPath).rdbuf();
        run.err = err.str();
        return run;
    }

    pltest::TempDir m_dir;
    Bytes m_log;
    std::string m_path;
};

// The header keeps the record count of the whole file; filtering with --only does not change it.
const char* const kHeader = "# packet log of Tue Nov 14 23:13:20 2023, 11 records, counter "
                            "1000000000/s\n";
const char* const kLines[] = {
    "23:13:20.001   +1000us > ENAB   8 enable=1 cmd=\"PktTimeout OK\"\n",
    "23:13:20.001    +800us < ENAB   8 status=0\n",
    "23:13:20.016  +15000us > OUTP  12 outputs=0x00000005 syncMask=0x00000000\n",
    "23:13:20.016    +700us < OUTP   8 status=0\n",
    "23:13:20.016    +100us > STAT   8 spindleRunning=0\n",
    "23:13:20.016    +900us < STAT  88 inputs=0x000000a5 pos=[0,-20,0,0] moveId=0 free=1024 "
    "homing=[0,0,0,0] sysErr=0 time=0ms flags=0x2000(stopped) outFlags=0x0000 spindle=0 "
    "driven=0x00000000 rpm=0 encoder=0 line=0\n",
    "23:13:20.018   +2000us > MAP  180 estop=0x100(low)\n",
    "23:13:20.018    +500us < MAP    8 status=0\n",
    "23:13:20.021   +3000us > MOVE  48 entries=1 | id=3 line=7 d=[1,0,0,0] v=[1000,0,0,0]\n",
    "23:13:20.021    +400us < MOVE   8 status=6 (Motion queue full)\n",
    "23:13:20.021     +10us ? QQQQ   8 unknown command: 51 51 51 51 04 03 02 01\n",
};

std::string Lines(std::initializer_list<int> which) {
    std::string text;
    for (int i : which)
        text += kLines[i];
    return text;
}

} // namespace

TEST_F(PacketlogProgram, PrintsEveryRecordOfAWholeLog) {
    const ProgramRun run = Start(m_path);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kHeader + Lines({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(run.err, "");
}

TEST_F(PacketlogProgram, OnlyAndHexOptions) {
    // Filtered lines keep their delta from the record before them in the log.
    ProgramRun run = Start("--only stat,MAP " + m_path);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Lower-case "stat" matches STAT, and "MAP" matches the space-padded code "MAP ", because the
    // shell drops the space that ends the argument.
    EXPECT_EQ(run.out, kHeader + Lines({4, 5, 6, 7}));

    run = Start("--hex --only ENAB " + m_path);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kHeader) +
                           "23:13:20.001   +1000us > ENAB   8 enable=1 cmd=\"PktTimeout OK\" "
                           "hex: 45 4e 41 42 01 00 4b 4f\n"
                           "23:13:20.001    +800us < ENAB   8 status=0 hex: 45 4e 41 42 00 00 "
                           "00 00\n");
}

TEST_F(PacketlogProgram, ADamagedLogPrintsWhatCameBeforeTheDamage) {
    // Cut inside the last record.
    const Bytes cut(m_log.begin(), m_log.end() - 3);
    // Each record is a 4-byte length, a 24-byte fixed part and its packet, here the 8-byte QQQQ,
    // so this is where the last record begins: the error names that offset, not the end of the cut
    // file.
    const size_t lastRecordStart = m_log.size() - (4 + 24 + 8);
    const ProgramRun run = Start(Write("cut.log", cut));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "# packet log of Tue Nov 14 23:13:20 2023, 10 records, counter "
                       "1000000000/s\n" +
                           Lines({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(run.err, "packetlog: " + m_dir.Path() + "/cut.log: truncated record at byte " +
                           std::to_string(lastRecordStart) + ", after 10 records\n");
}

TEST_F(PacketlogProgram, RefusesWhatItCannotRun) {
    struct Case {
        std::string args;
        int exitStatus;
        std::string err;
    };
    // Foreign text is reported as not a packet log, with status 1 like a missing file.
    const std::string notALog = Write("other.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string usage = "usage: packetlog [--hex] [--only CODE[,CODE...]] FILE\n";
    const Case cases[] = {
        {notALog, 1, "packetlog: " + notALog + ": not a packet log\n"},
        {m_dir.Path() + "/missing.log", 1,
         "packetlog: " + m_dir.Path() + "/missing.log: cannot read\n"},
        {"", 2, "packetlog: no log file given\n" + usage},
        {"--colour " + m_path, 2, "packetlog: unknown option --colour\n" + usage},
        {"--only STATUS " + m_path, 2,
         "packetlog: --only takes command codes such as STAT,MOVE\n" + usage},
        {"--only STAT,,MOVE " + m_path, 2,
         "packetlog: --only takes command codes such as STAT,MOVE\n" + usage},
        {m_path + " " + m_path, 2, "packetlog: one log file only\n" + usage},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Start(c.args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
    // --help is not an error: the usage text goes to standard output and the status is 0.
    const ProgramRun help = Start("--help");
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out, usage);
}
