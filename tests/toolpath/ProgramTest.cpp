// The toolpath program as a child process: the PNG it writes is the picture
// the library draws, its summary on standard output, and its exit status and
// message on a bad command line, an unusable input and an unwritable output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "PngReader.h"
#include "TempDir.h"
#include "ToolpathFixtures.h"
#include "ToolpathPicture.h"

using namespace toolpath;

namespace {

// exitStatus stays -1 when popen fails or the child does not exit normally.
struct ProgramRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

class ToolpathProgram : public ::testing::Test {
protected:
    // Each test writes the square fixture's two records into its own scratch folder, so runs share
    // no inputs or outputs.
    void SetUp() override {
        pair_ = tptest::MakeSquarePair();
        WriteFile(dir_ / "planner.txt", pair_.plannerText);
        WriteFile(dir_ / "board.txt", pair_.boardText);
    }

    // Runs the program through the shell with args pasted in unquoted, so quoting inside args,
    // like the title 'Square run', is resolved by the shell; standard output comes through the
    // pipe until end of file, and standard error, sent to stderr.txt, is read only after pclose
    // has waited for the child.
    ProgramRun Run(const std::string& args) {
        ProgramRun run;
        const std::string command =
            std::string(VEXL_TOOLPATH_PATH) + " " + args + " 2>" + (dir_ / "stderr.txt");
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            run.out.append(chunk, n);
        // pclose returns the wait status; the exit code is taken only when the child exited rather
        // than died from a signal.
        const int status = pclose(pipe);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile(dir_ / "stderr.txt");
        return run;
    }

    // Both fixture inputs without --out, so cases can add their own output or leave it out.
    std::string Inputs() const {
        return "--planner " + (dir_ / "planner.txt") + " --board " + (dir_ / "board.txt");
    }

    TempDir dir_;
    tptest::SquarePair pair_;
};

} // namespace

TEST_F(ToolpathProgram, WritesThePictureAndPrintsTheSummary) {
    const ProgramRun run =
        Run(Inputs() + " --out " + (dir_ / "plot.png") + " --title 'Square run' --scale 100");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The summary must match byte for byte: sample and entry counts, event counts, peak speeds
    // under --scale 100, each motor's final difference, the time alignment and the picture's path.
    EXPECT_EQ(run.out, "planner 406 samples, board 403 entries; board events: 1 stop, 0 "
                       "underrun, 0 sync, 0 flush\n"
                       "peak path speed: planner 6000, board 60299.3 units/min\n"
                       "final positions in steps, diff = board - planner:\n"
                       "m0 planner 0 board 3 diff 3\n"
                       "m1 planner 0 board -2 diff -2\n"
                       "m2 planner 0 board 0 diff 0\n"
                       "m3 planner 0 board 0 diff 0\n"
                       "t = 0: each stream's first motion of m0/m1 (planner 0.005 s, board 0.02 "
                       "s into its file); each board move starts with the planner's\n"
                       "picture: " +
                           (dir_ / "plot.png") + "\n");

    ReadPngImage png;
    ASSERT_EQ(ReadPng(ReadFile(dir_ / "plot.png"), &png), "");
    ASSERT_EQ(png.width, 1200u);
    ASSERT_EQ(png.height, 900u);
    // Pixel for pixel what the library draws from the same records.
    const PathSummary summary = Summarize(pair_.planner, pair_.board, MotorPair{0, 1});
    const ToolpathPicture picture =
        DrawToolpath(pair_.planner, pair_.board, summary, PictureOptions{"Square run", 100});
    // Each PNG pixel, as a 0xRRGGBB value, is compared with the library's RGB triple at (y × width
    // + x) × 3.
    int differing = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const uint8_t* p = &picture.image.pixels[(size_t(y) * png.width + x) * 3];
            differing += PngPixel(png, x, y) != (uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ToolpathProgram, RefusesWhatItCannotUse) {
    WriteFile(dir_ / "two-motors.txt", tptest::PlannerText({{0, 0}, {1, 1}}, 0, 1, 2));
    WriteFile(dir_ / "bad-board.txt", std::string(tptest::kBoardHeader) + "# stop\n1\t1\t1\t0\n");
    const std::string out = " --out " + (dir_ / "plot.png");
    const std::string board = " --board " + (dir_ / "board.txt");
    const struct {
        std::string args;
        int exitStatus;
        std::string message;
    } cases[] = {
        {Inputs(), 2, "toolpath: --planner, --board and --out are needed\nusage: toolpath"},
        {Inputs() + out + " --colour red", 2, "toolpath: unknown argument --colour\n"},
        {Inputs() + out + " --motors", 2, "toolpath: --motors needs a value\n"},
        {Inputs() + out + " --motors 0,4", 2, "toolpath: --motors takes two motors 0 to 3"},
        {Inputs() + out + " --motors 1", 2, "toolpath: --motors takes two motors 0 to 3"},
        {Inputs() + out + " --scale 0", 2, "toolpath: --scale takes a number of steps per unit"},
        {Inputs() + out + " --scale x", 2, "toolpath: --scale takes a number of steps per unit"},
        {"--planner " + (dir_ / "missing.txt") + board + out, 2,
         "toolpath: " + (dir_ / "missing.txt") + ": cannot be read\n"},
        {"--planner " + (dir_ / "two-motors.txt") + board + out + " --motors 0,2", 2,
         "toolpath: " + (dir_ / "two-motors.txt") + ": the recording has no motor m2 (it has 2)\n"},
        {"--planner " + (dir_ / "planner.txt") + " --board " + (dir_ / "bad-board.txt") + out, 2,
         "toolpath: " + (dir_ / "bad-board.txt") + ":3: 4 fields, the header has 11\n"},
        {Inputs() + " --out " + (dir_ / "no-such-folder/plot.png"), 1,
         "toolpath: " + (dir_ / "no-such-folder/plot.png") + ": cannot be written\n"},
    };
    // Only the start of standard error is compared, so a message may go on, as with the usage
    // text; exit status is 2 for a bad command line or unusable input and 1 for an unwritable
    // output, and each refusal must leave standard output empty.
    for (const auto& c : cases) {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.args << "\n" << run.err;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.args;
    }
    // No case may leave plot.png behind, the missing-folder case included.
    EXPECT_FALSE(std::ifstream(dir_ / "plot.png").good()) << "no picture from a refused run";
}

TEST_F(ToolpathProgram, HelpPrintsTheUsage) {
    const ProgramRun run = Run("--help");
    EXPECT_EQ(run.exitStatus, 0);
    // --help exits 0 and prints the usage on standard output rather than standard error.
    EXPECT_EQ(run.out.rfind("usage: toolpath --planner FILE --board FILE --out FILE.png", 0), 0u);
}
