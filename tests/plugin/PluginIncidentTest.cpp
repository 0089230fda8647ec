// Faults as a user meets them, through the real plug-in and the board
// stand-in: each leaves an incident report in the profile's folder that
// holds the reason, the versions, the settings and the packets around the
// fault as the packet-log decoder prints them; a board that lost its power
// while unplugged is told to the user, who must home again.
#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "PluginMotionFixture.h"

namespace {

class PluginIncident : public PluginMotion {
protected:
    void SetUp() override {
        PluginMotion::SetUp();
        RemoveReports();
        core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "IncidentReports", 1);
    }
    void TearDown() override {
        PluginMotion::TearDown();
        core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "IncidentReports", 1);
        RemoveReports();
    }
    static std::string Folder() { return *dir + "/Profiles/Default/"; }
    static std::vector<std::string> Reports() {
        std::vector<std::string> names;
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.rfind("VEXL-incident-", 0) == 0)
                    names.push_back(name);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static void RemoveReports() {
        for (const std::string& name : Reports())
            std::remove((Folder() + name).c_str());
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(Folder() + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The one report whose reason starts so, once written (the fault's
    // report waits two seconds for what follows it).
    std::string WaitReport(const std::string& reason) {
        std::string found;
        WaitFor(
            [&] {
                for (const std::string& name : Reports()) {
                    const std::string text = Read(name);
                    if (text.find("Reason: " + reason) != std::string::npos &&
                        text.find("---  End  ---") != std::string::npos) {
                        found = text;
                        return true;
                    }
                }
                return false;
            },
            8000);
        return found;
    }
    // What every report holds besides its packets.
    void ExpectReportBasics(const std::string& text) {
        EXPECT_NE(text.find("Plug-in Version: "), std::string::npos);
        EXPECT_NE(text.find("Firmware Version: 0.60.208"), std::string::npos);
        EXPECT_NE(text.find("Device: VEXL-168"), std::string::npos);
        EXPECT_NE(text.find("Serial Number: 12345"), std::string::npos);
        EXPECT_NE(text.find("Address: COM3"), std::string::npos);
        EXPECT_NE(text.find("GCodeBufferLen=250"), std::string::npos);
        EXPECT_NE(text.find("IncidentReports=1"), std::string::npos);
        EXPECT_NE(text.find("----- incident at "), std::string::npos);
    }
    // The decoded STAT replies of a report, as the decoder prints them.
    static std::vector<std::string> StatReplies(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text.substr(text.find("== Packets")));
        std::string line;
        while (std::getline(in, line))
            if (line.find("< STAT  88") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    static std::string PosText(const std::array<int32_t, 4>& p) {
        return "pos=[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
               std::to_string(p[2]) + "," + std::to_string(p[3]) + "]";
    }
};

// Homed at 0 and moved to X12 Y7; the cable out, the board's power lost and
// back, the cable in: the board counts from 0 again where the machine
// stands. The plug-in tells the user to home before moving, in a box and on
// the status line, and writes a report; the user enables and moves again.
TEST_F(PluginIncident, BoardThatLostItsPowerWhileUnpluggedIsToldAndReported) {
    StartMachine();
    Gcode("G21 G90 G0 X12 Y7");
    ExpectBoardAtPlanner("at X12 Y7");
    ASSERT_EQ(board->Positions()[0], 12000) << LogSince(mark);
    ASSERT_EQ(board->ClosePort(), 0);
    ASSERT_TRUE(WaitFor([&] { return LastErrorsWith("Communication error") > 0; }, 8000));
    board->PowerLoss();
    ASSERT_EQ(board->Reappear(), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return LastErrors("VEXL: The board restarted (power lost?): home the machine "
                              "before it moves") == 1;
        },
        20000))
        << LogSince(mark);
    // The box is shown without waiting: it may be recorded after the status line.
    std::string recorded;
    EXPECT_TRUE(WaitFor(
        [&] {
            std::ifstream boxes(BoxFile());
            std::stringstream text;
            text << boxes.rdbuf();
            recorded = text.str();
            return recorded.find("The machine must be homed again before it moves.") !=
                   std::string::npos;
        },
        5000))
        << recorded;
    const std::string report = WaitReport("board restarted");
    ASSERT_FALSE(report.empty()) << LogSince(mark);
    ExpectReportBasics(report);
    EXPECT_NE(report.find("were [12000,7000,0,0]"), std::string::npos);
    // The zeroed counters the board sent after its restart are in the report.
    const std::vector<std::string> stats = StatReplies(report);
    EXPECT_TRUE(std::any_of(stats.begin(), stats.end(), [](const std::string& l) {
        return l.find("pos=[0,0,0,0]") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(stats.begin(), stats.end(), [](const std::string& l) {
        return l.find("pos=[12000,7000,0,0]") != std::string::npos;
    }));
    // Configured again (the board lost its map), the user goes on.
    ASSERT_TRUE(WaitFor([&] { return board->SignalMap().received; }, 10000));
    Enable();
    Gcode("G0 X1 Y1");
    ExpectBoardAtPlanner("after the restart");
    EXPECT_EQ(board->Positions()[0], 1000);
}

// The board reports an underrun: the report's packets hold the status reply
// that carried it, with the positions the board stopped at.
TEST_F(PluginIncident, UnderrunWritesAReportWithThePacketsAroundIt) {
    StartMachine();
    Gcode("G21 G90 G0 X3");
    ExpectBoardAtPlanner("at X3");
    board->RaiseSystemError(7, "Motion queue underrun after move 1");
    const std::string report = WaitReport("motion queue underrun");
    ASSERT_FALSE(report.empty()) << LogSince(mark);
    ExpectReportBasics(report);
    const std::vector<std::string> stats = StatReplies(report);
    const std::string pos = PosText(board->Positions());
    EXPECT_TRUE(std::any_of(stats.begin(), stats.end(), [&](const std::string& l) {
        return l.find("sysErr=7") != std::string::npos && l.find(pos) != std::string::npos;
    })) << report;
    EXPECT_TRUE(WaitFor(
        [&] { return LastErrorsWith("VEXL: Incident report written: VEXL-incident-") > 0; }));
    board->ClearSystemError();
    Enable();
    Gcode("G0 X0");
    ExpectBoardAtPlanner("after the underrun");
}

// The link lost: the report holds the exchanges up to the loss, the last
// status reply the board sent among them.
TEST_F(PluginIncident, LinkLossWritesAReport) {
    StartMachine();
    Gcode("G21 G90 G0 X4 Y-3");
    ExpectBoardAtPlanner("at X4 Y-3");
    ASSERT_EQ(board->ClosePort(), 0);
    const std::string report = WaitReport("link lost");
    ASSERT_FALSE(report.empty()) << LogSince(mark);
    ExpectReportBasics(report);
    // Every status reply in the report is one the board sent, the last of
    // them with where the board stands.
    const std::vector<std::string> stats = StatReplies(report);
    ASSERT_FALSE(stats.empty());
    EXPECT_LE(stats.size(), board->RequestCount(proto::kSTAT));
    EXPECT_NE(stats.back().find(PosText(board->Positions())), std::string::npos);
    ASSERT_EQ(board->Reappear(), 0);
    ASSERT_TRUE(WaitFor([&] { return board->ConfigWindows() >= 3; }, 15000));
    Enable();
    Gcode("G21 G90 G0 X2");
    ExpectBoardAtPlanner("after the link came back");
}

// The e-stop pressed on the board: the report's status replies show its
// input going away.
TEST_F(PluginIncident, EStopWritesAReport) {
    StartMachine();
    board->SetInputs(0x800);
    ASSERT_TRUE(WaitFor([&] { return Signal(164) == 1; }));
    const std::string report = WaitReport("e-stop or limit");
    ASSERT_FALSE(report.empty()) << LogSince(mark);
    ExpectReportBasics(report);
    const std::vector<std::string> stats = StatReplies(report);
    EXPECT_TRUE(std::any_of(stats.begin(), stats.end(), [](const std::string& l) {
        return l.find("inputs=0x00000800") != std::string::npos;
    })) << report;
    board->SetInputs(0);
    ASSERT_TRUE(WaitFor([&] { return Signal(164) == 0; }));
    Enable();
    Gcode("G21 G90 G0 Y2");
    ExpectBoardAtPlanner("after the e-stop");
}

// A storm of faults: each cause writes one report a minute at most.
TEST_F(PluginIncident, AStormOfFaultsWritesABoundedNumberOfReports) {
    StartMachine();
    for (int i = 0; i < 6; ++i) {
        board->SetInputs(0x800);
        WaitFor([&] { return Signal(164) == 1; });
        board->SetInputs(0);
        WaitFor([&] { return Signal(164) == 0; });
        board->RaiseSystemError(7, "Motion queue underrun");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        board->ClearSystemError();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ASSERT_FALSE(WaitReport("e-stop or limit").empty());
    ASSERT_FALSE(WaitReport("motion queue underrun").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Reports().size(), 2u);
}

// With the setting off a fault writes nothing; the status line still tells.
TEST_F(PluginIncident, ReportsOffWriteNothing) {
    core->api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "IncidentReports", 0);
    StartMachine();
    board->SetInputs(0x800);
    ASSERT_TRUE(WaitFor([&] { return Signal(164) == 1; }));
    board->RaiseSystemError(7, "Motion queue underrun");
    ASSERT_TRUE(WaitFor([&] { return LastErrorsWith("DEVICE ERROR") > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    EXPECT_TRUE(Reports().empty());
    board->ClearSystemError();
    board->SetInputs(0);
}

} // namespace
