// hostsim end to end: the real program, run as a child process in a host tree
// of its own, with the staged core and a test plug-in.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "HostApiRecords.h"
#include "HostsimFixture.h"

namespace {

namespace fs = std::filesystem;
using hostsimtest::RunResult;

// The plain fixture is enough, with a fresh tree for each test.
class HostsimTest : public hostsimtest::HostsimFixture {};

TEST_F(HostsimTest, APassingJobDrivesEveryEntryPointAndReports) {
    const RunResult run = Run("# every entry point once\n"
                              "build 3264\n"
                              "load\n"
                              "expect-log TestPlugin loaded, id 1\n"
                              "init 0\n"
                              "expect-result 0\n"
                              "msg 0 MSG_ENABLE 3 4\n"
                              "expect-result 7\n"
                              "asyncmsg 0 1004 10 4\n"
                              "expect-result 6\n"
                              "config 0\n"
                              "expect-result 21\n"
                              "expect-box second\n"
                              "diag 0\n"
                              "expect-result 22\n"
                              "expect-lasterror diag called\n"
                              "probe 0\n"
                              "expect-result 23\n"
                              "probe 7\n"
                              "expect-result -13\n"
                              "msg 7 MSG_ENABLE 1 0\n"
                              "expect-result -1\n"
                              "expect-no-log runs=2\n"
                              "cleanup 0\n"
                              "unload\n"
                              "expect-log TestPlugin unloaded\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_TRUE(Contains(out, "  plug-in Plugins/TestPlugin.m4pw id 1\n")) << out;
    EXPECT_TRUE(Contains(out, "> init 0 -> 0\n")) << out;
    EXPECT_TRUE(Contains(out, "> msg 0 MSG_ENABLE 3 4 -> 7\n")) << out;
    // The numeric message 1004 is echoed with its name.
    EXPECT_TRUE(Contains(out, "> asyncmsg 0 1004 10 4 (MSG_CONFIG_START) -> 6\n")) << out;
    EXPECT_TRUE(Contains(out, "[host log 0] TestPlugin msg 1008\n")) << out;
    EXPECT_TRUE(Contains(out, "[last error 0] TestPlugin: diag called\n")) << out;
    // The box's title and lines are joined with " / ", and without a rule set from outside the box
    // is answered ok.
    EXPECT_TRUE(Contains(out, "  box: [TestPlugin Config] first line / second line \\ end -> ok\n"))
        << out;
    // The report.
    EXPECT_TRUE(Contains(out, "==== hostsim report ====\nplug-ins loaded: 1\n"
                              "  id 1  Plugins/TestPlugin.m4pw\n"
                              "registrations: 1\n"
                              "  id 1 type 59  Test|Test plug-in|1.2.3\n"
                              "entry-point calls: 11\n"
                              "  line 3: load -> 0\n"))
        << out;
    EXPECT_TRUE(Contains(out, "  line 21: msg 7 MSG_ENABLE 1 0 -> -1\n")) << out;
    EXPECT_TRUE(Contains(out, "last errors: 1\n  [0] TestPlugin: diag called\n")) << out;
    EXPECT_TRUE(Contains(out, "message boxes: 1\n  [TestPlugin Config] first line")) << out;
    EXPECT_TRUE(Contains(out, "host log lines: 6\n")) << out;
    EXPECT_TRUE(Contains(out, "checks: 13 passed, 0 failed\nresult: PASS, exit 0\n")) << out;
    // This job cleans up and unloads itself, so the host adds no end-of-job calls.
    EXPECT_FALSE(Contains(out, "(end of job)")) << out;
}

TEST_F(HostsimTest, AFailedCheckIsReportedAndTheJobGoesOn) {
    // Only expect-result 23 passes. The three failures make the status 1, yet probe still runs
    // after them.
    const RunResult run = Run("load\n"
                              "init 0\n"
                              "expect-result 5\n"
                              "expect-log no such line\n"
                              "expect-no-log TestPlugin init 0\n"
                              "probe 0\n"
                              "expect-result 23\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "CHECK FAILED: line 3: expect-result 5: got 0\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "CHECK FAILED: line 4: expect-log no such line: not found"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "CHECK FAILED: line 5: expect-no-log")) << run.output;
    EXPECT_TRUE(Contains(run.output, "> probe 0 -> 23\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "checks: 1 passed, 3 failed\n")) << run.output;
    // The host closes what the job left open.
    EXPECT_TRUE(Contains(run.output, "> cleanup 0 (end of job) -> 0\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "> unload (end of job) -> 0\n")) << run.output;
}

TEST_F(HostsimTest, JobErrorsEndWithStatusTwo) {
    const struct {
        const char* name;
        const char* job;
        std::function<void(const TempDir&)> prepare;
        const char* message;
    } cases[] = {
        {"unknown command", "load\nlaunch now\ninit 0\n", nullptr,
         "JOB ERROR: line 2: unknown command 'launch'"},
        {"bad arguments", "load\ninit\n", nullptr, "JOB ERROR: line 2: init needs INST"},
        {"call before load", "init 0\n", nullptr,
         "JOB ERROR: line 1: init 0: the plug-ins are not loaded"},
        {"set-up after load", "load\nbuild 3264\n", nullptr,
         "JOB ERROR: line 2: host set-up must come before load"},
        {"a plug-in that cannot be loaded", "load\n",
         [](const TempDir& dir) { WriteFile(dir / "Plugins/Broken.m4pw", "not a library"); },
         "JOB ERROR: line 1: cannot load Plugins/Broken.m4pw"},
        {"no plug-ins", "load\n",
         [](const TempDir& dir) { fs::remove(dir / "Plugins/TestPlugin.m4pw"); },
         "JOB ERROR: line 1: no plug-ins"},
        {"no core", "load\n", [](const TempDir& dir) { fs::remove(dir / "Mach4Core.so"); },
         "cannot load the core"},
    };
    // Each case builds a fresh tree rather than using dir_, so one case's broken plug-in or
    // removed file cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        fs::create_directory(tree / "Plugins");
        fs::create_symlink(std::string(VEXL_STAGE_DIR) + "/Mach4Core.so", tree / "Mach4Core.so");
        fs::create_symlink(VEXL_TEST_PLUGIN_PATH, tree / "Plugins/TestPlugin.m4pw");
        if (c.prepare)
            c.prepare(tree);
        WriteFile(tree / "test.job", c.job);
        const RunResult run = RunProcess({std::string(VEXL_STAGE_DIR) + "/hostsim", "--dir",
                                          tree.Path(), "--job", tree / "test.job"});
        EXPECT_EQ(run.status, 2) << run.output;
        // Job errors, unlike failed checks, give status 2.
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
    }
}

TEST_F(HostsimTest, AScriptWithAnErrorRunsNothing) {
    const RunResult run = Run("load\ninit 0\nbogus\n");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_FALSE(Contains(run.output, "> load")) << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "Profiles")) << run.output;
}

TEST_F(HostsimTest, AMissingJobFileOrBadArgumentIsAJobError) {
    const std::string hostsim = std::string(VEXL_STAGE_DIR) + "/hostsim";
    RunResult run = RunProcess({hostsim, "--dir", dir_.Path(), "--job", dir_ / "missing.job"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "cannot read the job")) << run.output;
    // An unreadable --timeout value is a usage error with status 2, like a missing job file.
    run = RunProcess({hostsim, "--timeout", "soon"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "usage: hostsim")) << run.output;
}

TEST_F(HostsimTest, TheProfileSurvivesARestartOfTheHost) {
    const std::string job = "load\ninit 0\ncleanup 0\nunload\n";
    // Each run of init increments a Runs count that is kept in the profile's Machine.ini. After
    // the second run it reads 2, which is how the count survives a restart of the host.
    ASSERT_EQ(Run(job).status, 0);
    const RunResult second = Run(job + "expect-log TestPlugin init 0 runs=2\n");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(ReadFile(dir_ / "Profiles/Default/Machine.ini"), "[TestPlugin]\nRuns=2\n");

    // Another profile, chosen on the command line or in the job, is another file.
    const RunResult mill = Run(job + "expect-log runs=1\n", {"--profile", "0=Mill", "--quiet"});
    EXPECT_EQ(mill.status, 0) << mill.output;
    EXPECT_FALSE(Contains(mill.output, "[host log")) << mill.output;
    // A profile set in the job, before load, also gets a file of its own.
    const RunResult lathe = Run("profile 0 Lathe\n" + job + "expect-log runs=1\n");
    EXPECT_EQ(lathe.status, 0) << lathe.output;
    EXPECT_TRUE(fs::exists(dir_ / "Profiles/Mill/Machine.ini"));
    EXPECT_TRUE(fs::exists(dir_ / "Profiles/Lathe/Machine.ini"));
}

TEST_F(HostsimTest, TheWatchdogEndsAHungJob) {
    // --timeout 1 lets hostsim's watchdog end the 600000 sleep, with status 3, well within the
    // fixture's own 120 s deadline.
    const RunResult run = Run("load\nsleep 600000\n", {"--timeout", "1"});
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_TRUE(Contains(run.output, "the job did not finish within 1 s")) << run.output;
}

TEST_F(HostsimTest, TheBoxAnswerRuleIsTheUsersWhenSet) {
    WriteFile(dir_ / "test.job", "load\nconfig 0\nexpect-box TestPlugin Config\n");
    // The variable is set only around this one RunProcess, which the child inherits. It is cleared
    // straight after so later tests keep the default answer, and a cancelled box is not a failed
    // check.
    setenv("VEXL_BOX_ANSWERS", "cancel", 1);
    const RunResult run = RunProcess({std::string(VEXL_STAGE_DIR) + "/hostsim", "--dir",
                                      dir_.Path(), "--job", dir_ / "test.job"});
    unsetenv("VEXL_BOX_ANSWERS");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "second line \\ end -> cancel\n")) << run.output;
}

} // namespace

namespace {

TEST_F(HostsimTest, AGcodeFileRunsInRealTimeWithProgressAndAReport) {
    // A zig-zag of 300 short feed moves and two arcs, about 10 s of motion.
    std::string program = "G21 G90 F3000\n";
    // Each line alternates X between 0.1 and 0 while Y climbs 0.01. With the header and the four
    // closing lines the file has 305 lines, and 300 G1 plus G0, G2 and G3 make 303 moves.
    for (int i = 0; i < 300; ++i)
        program +=
            "G1 X" + std::string(i % 2 == 0 ? "0.1" : "0") + " Y" + std::to_string(i * 0.01) + "\n";
    program += "G0 X0 Y0\nG2 X2 Y0 I1 J0\nG3 X0 Y0 I-1 J0\nM30\n";
    WriteFile(dir_ / "zigzag.ngc", program);
    const RunResult result = Run("load\n"
                                 "init 0\n"
                                 "enable 0\n"
                                 "gcode-file 0 zigzag.ngc\n"
                                 "expect-result 0\n"
                                 "expect-position 0 X 0\n"
                                 "expect-position 0 Y 0\n"
                                 "gcode 0 G1 X1 Q2\n"
                                 "expect-result -2\n");
    const std::string& out = result.output;
    EXPECT_EQ(result.status, 0) << out;
    EXPECT_TRUE(Contains(out, "  progress: line 305/305 (100%)")) << out;
    EXPECT_TRUE(Contains(out, "planner 0: moves 303, samples ")) << out;
    EXPECT_TRUE(Contains(out, "G-code errors: 1\n  line 8: unsupported word Q")) << out;
    EXPECT_TRUE(Contains(out, "motion time: ")) << out;
}

TEST_F(HostsimTest, ThePlannersSamplesAreRecordedAndALineWithANulByteIsRefused) {
    // The file holds an embedded NUL on its third line. sizeof minus 1 keeps the bytes after the
    // NUL that a constructor from a plain char pointer would drop.
    const char program[] = "G21 G90 F1200\nG1 X1\nG1 X2\0 Y3\nG1 X2 Y1\nM30\n";
    WriteFile(dir_ / "prog.ngc", std::string(program, sizeof program - 1));
    // Recording into a folder that does not exist answers -2. The final G1 X0 runs after "record 0
    // off", so it is not in the samples.
    const RunResult result = Run("load\n"
                                 "init 0\n"
                                 "enable 0\n"
                                 "record 0 /nonexistent/samples.tsv\n"
                                 "expect-result -2\n"
                                 "record 0 samples.tsv\n"
                                 "gcode-file 0 prog.ngc\n"
                                 "record 0 off\n"
                                 "gcode 0 G1 X0\n"
                                 "wait 0\n");
    const std::string& out = result.output;
    EXPECT_EQ(result.status, 0) << out;
    EXPECT_TRUE(Contains(out, "prog.ngc:3: a NUL byte in the line")) << out;
    std::istringstream lines(ReadFile(dir_ / "samples.tsv"));
    std::string line;
    // The first line of the file is the column header, with time, exType, moveId, line, eight m
    // values and stop.
    std::getline(lines, line);
    EXPECT_EQ(line, "time\texType\tmoveId\tline\tm0\tm1\tm2\tm3\tm4\tm5\tm6\tm7\tstop");
    // Starting lastTime at -1 lets a first sample at time 0 pass the strictly increasing check.
    double lastTime = -1.0, x = 0.0, y = 0.0;
    int stopMask = 0, feedLines = 0;
    while (std::getline(lines, line)) {
        double time = 0.0, m[8] = {};
        int exType = 0, moveId = 0, gcodeLine = 0, stop = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %d %d %d %lf %lf %lf %lf %lf %lf %lf %lf %d",
                              &time, &exType, &moveId, &gcodeLine, &m[0], &m[1], &m[2], &m[3],
                              &m[4], &m[5], &m[6], &m[7], &stop),
                  13)
            << line;
        EXPECT_GT(time, lastTime) << line;
        lastTime = time;
        if (exType == kExLine) {
            ++feedLines;
            x = m[0];
            y = m[1];
            EXPECT_TRUE(gcodeLine == 2 || gcodeLine == 4) << line;
        }
        stopMask |= stop;
    }
    EXPECT_GT(feedLines, 100);
    // X2 Y1 is recorded as 2000 and 1000, so the m columns hold 1000 per millimetre. These are
    // also the values the unrecorded G1 X0 leaves in place.
    EXPECT_EQ(x, 2000.0); // the last line of the file, not the one cut at its NUL
    EXPECT_EQ(y, 1000.0);
    EXPECT_EQ(stopMask, 3); // X and Y were asked about
}

TEST_F(HostsimTest, TheOperatorsControlsReachThePluginAndAThreadIsCut) {
    // M3 starts the spindle for the G33 thread, 3 mm at 0.5 per turn, and wait lets it finish
    // before the Z check. The expect-log lines then require the plug-in to have logged the listed
    // message numbers.
    const RunResult result = Run("load\n"
                                 "init 0\n"
                                 "enable 0\n"
                                 "gcode 0 M3 S600\n"
                                 "gcode 0 G90 G33 Z-3 K0.5\n"
                                 "wait 0\n"
                                 "expect-position 0 Z -3\n"
                                 "feed-hold 0 on\n"
                                 "expect-result 0\n"
                                 "feed-hold 0 off\n"
                                 "package 0\n"
                                 "expect-result 0\n"
                                 "stop-execution 0\n"
                                 "cycle-stop 0\n"
                                 "wait 0\n"
                                 "expect-log TestPlugin msg 1033\n"
                                 "expect-log TestPlugin msg 1020\n"
                                 "expect-log TestPlugin msg 1002\n"
                                 "expect-log TestPlugin asyncmsg 1022\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "> package 0 -> 0")) << result.output;
}

} // namespace

namespace {

TEST_F(HostsimTest, ASignalCheckWaitsForThePlannerToGetThere) {
    // The spindle comes on when the planner reaches the M3, after a 2 s move.
    const RunResult result = Run("load\n"
                                 "init 0\n"
                                 "enable 0\n"
                                 "gcode 0 G21 G90 F600\n"
                                 "gcode 0 G1 X20\n"
                                 "gcode 0 M3 S600\n"
                                 "expect-signal 0 1141 1 0\n"
                                 "expect-signal 0 1141 1 10000\n"
                                 "expect-position 0 X 20\n");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(
        Contains(result.output, "CHECK FAILED: line 7: expect-signal 0 1141 1 0: state 0\n"))
        << result.output;
    EXPECT_TRUE(Contains(result.output, "> expect-signal 0 1141 1 10000: ok\n")) << result.output;
    EXPECT_TRUE(Contains(result.output, "checks: 2 passed, 1 failed\n")) << result.output;
}

} // namespace

namespace {

TEST_F(HostsimTest, ASignalSetByTheHostDrivesItsMappedOutputAndAFailedCallIsAFailedCheck) {
    // "Spindle On" drives the test device's Out0; the plug-in logs what it reads back.
    fs::create_directories(dir_ / "Profiles/Default");
    WriteFile(dir_ / "Profiles/Default/Machine.ini",
              "[Signal1141]\nEnabled=1\nDevice=TestDevice\nIo=Out0\n");
    const RunResult result = Run("load\n"
                                 "init 0\n"
                                 "signal 0 1141 1\n"
                                 "expect-result 0\n"
                                 "expect-signal 0 1141 1 0\n"
                                 "expect-log TestPlugin Out0 1\n"
                                 "signal 0 1141 0\n"
                                 "expect-log TestPlugin Out0 0\n"
                                 "signal 0 999 1\n"
                                 "expect-result -20\n"
                                 "signal 0 1 1\n"
                                 "expect-signal 0 1 1 0\n");
    const std::string& out = result.output;
    EXPECT_EQ(result.status, 1) << out;
    EXPECT_TRUE(Contains(out, "> signal 0 1141 1 -> 0\n")) << out;
    EXPECT_TRUE(Contains(out, "CHECK FAILED: line 9: signal 0 999 1: the host answered -20\n"))
        << out;
    // An input signal is the host's to set too.
    EXPECT_TRUE(Contains(out, "> expect-signal 0 1 1 0: ok\n")) << out;
    EXPECT_TRUE(Contains(out, "checks: 6 passed, 1 failed\n")) << out;
}

} // namespace
