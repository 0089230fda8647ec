// A host for the log, a private COM-port directory and boards on it, for
// tests of the device layer against the board stand-in over real
// pseudo-terminals and loopback TCP.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "BoardSim.h"
#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "HostTree.h"

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a board serving COM<comNumber>.
    boardsim::BoardSim& AddBoard(int comNumber, boardsim::BoardConfig config = {});
    // A line of the plug-in's log since the test began contains text.
    bool Logged(const std::string& text);
    int LogIndex(const std::string& text);

    HostTree* tree = nullptr;
    size_t mark = 0;
    std::string comDir;
    std::vector<std::unique_ptr<boardsim::BoardSim>> boards;
};
