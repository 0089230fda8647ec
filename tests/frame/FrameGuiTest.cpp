// The entry points and the GUI thread, run in this process from the plug-in's
// own library: instance checks and results, controllers built and destroyed
// on the GUI thread, messages to the GUI thread and cross-thread boxes.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/msgdlg.h>

#include "DebugLog.h"
#include "GuiDispatch.h"
#include "GuiThread.h"
#include "PluginApp.h"
#include "HostTree.h"
#include "NameTables.h"
#include "PluginState.h"
#include "PluginWindows.h"
#include "RealTimeStatusBase.h"
#include "vexlControl.h"
#include "PluginEntryPoints.h"
#include "SafeMessage.h"
#include "mcMsgEvent.h"


namespace {

// Passed to every load and init; the registration check expects the host to have recorded this id.
constexpr HMCPLUG kPluginId = 1;

// Boxes answered by rule append one tab-separated line each to this file: title, button labels,
// text, answer.
std::string BoxRecordPath() { return HostTree::Get().Dir() + "/boxes.txt"; }

// Boxes are answered by rule: questions about "Question" are cancelled.
class UnattendedBoxes : public ::testing::Environment {
public:
    // Set before the first test, so no box waits for a user. Every box that does not match the
    // "Question" rule is answered ok.
    void SetUp() override {
        setenv("VEXL_BOX_RECORD", BoxRecordPath().c_str(), 1);
        setenv("VEXL_BOX_ANSWERS", "Question=cancel;ok", 1);
    }
};
// Registering at namespace scope makes gtest run this environment's SetUp before any test in the
// binary.
const auto* const gBoxes = ::testing::AddGlobalTestEnvironment(new UnattendedBoxes);

class Frame : public ::testing::Test {
protected:
    // A failure here would only skip the tests; each test checks the result
    // so that a load that failed is reported as a failure.
    static void SetUpTestSuite() { loadResult = mcPluginLoad(kPluginId); }
    // Slots 0 to 5 are the six instances. Each one that still holds a controller is cleaned up
    // before the unload, so no controller outlives the GUI thread.
    static void TearDownTestSuite() {
        for (int i = 0; i < 6; ++i) {
            if (frame::Controller(i) != nullptr)
                mcPluginCleanup(i);
        }
        mcPluginUnload();
    }
    void SetUp() override {
        ASSERT_EQ(loadResult, 0) << "the plug-in did not load";
        tree = &HostTree::Get();
        // Some tests leave slot 0 cleaned up, so it is re-initialised here and every test starts
        // with a controller in slot 0.
        if (frame::Controller(0) == nullptr) {
            ASSERT_EQ(mcPluginInit(0, kPluginId), 0);
        }
        // Taken after the init, so the init's own lines are not searched.
        mark = tree->LogMark();
    }

    // Starts at -1, so a suite whose load never ran reads as a failed load.
    static inline int32_t loadResult = -1;
    HostTree* tree = nullptr;
    size_t mark = 0;
};

// A second load adds exactly one registration with the host but keeps the existing instances and
// GUI thread.
TEST_F(Frame, SecondLoadRegistersAgainWithTheSameGuiThread) {
    int32_t before = tree->Core().sim.RegistrationCount();
    EXPECT_EQ(mcPluginLoad(kPluginId), 0);
    ASSERT_EQ(tree->Core().sim.RegistrationCount(), before + 1);
    int32_t id = 0, type = 0;
    char text[200];
    // Index "before" is the registration that this load just added.
    tree->Core().sim.GetRegistration(before, &id, &type, text, sizeof text);
    EXPECT_EQ(id, kPluginId);
    EXPECT_EQ(type, 59);
    EXPECT_STREQ(text, "VEXL|VEXL-Zentrel-USB - Quillmark|0.53.263");
    EXPECT_NE(frame::Controller(0), nullptr) << "a second load disturbed the instances";
}

// SetUp already filled slot 0, so this init returns 0 and only logs that it ignored the request.
TEST_F(Frame, InitOfATakenSlotIsIgnoredOnTheGuiThread) {
    EXPECT_EQ(mcPluginInit(0, kPluginId), 0);
    EXPECT_GE(tree->FindLog("DLLApp::OnVEXLInit() mInst 0 already taken, ignored", mark), 0);
}

// 7 is past the six slots, so -1 comes back at once instead of the call waiting for the GUI
// thread.
TEST_F(Frame, InitOfAnInvalidInstanceReturnsInsteadOfWaitingForever) {
    EXPECT_EQ(mcPluginInit(7, kPluginId), -1);
    EXPECT_GE(tree->FindLog("DLLApp::OnVEXLInit() invalid mInst 7, max 6, ignored", mark), 0);
}

// One entry-point call per case: the function, the instance passed, the code it must return, and
// the log line to wait for.
struct EntryCase {
    const char* name;
    int32_t (*call)(MINSTANCE);
    MINSTANCE inst;
    int32_t result;
    const char* line;  // expected in the log, or null
};

// Adapts the message entry points to EntryCase's one-argument signature, with a fixed message and
// fixed parameters.
int32_t Msg(MINSTANCE inst) { return mcPluginMsg(inst, MSG_CYCLE_START, 1, 2); }
int32_t AsyncMsg(MINSTANCE inst) { return mcPluginAsyncMsg(inst, MSG_SIG_CHANGED, 164, 1); }

class FrameEntryPoints : public Frame, public ::testing::WithParamInterface<EntryCase> {};

// WaitForLog, not FindLog, so a line written on another thread can still arrive after the call has
// returned.
TEST_P(FrameEntryPoints, CheckTheInstanceAndReturnTheHostsCodes) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(c.call(c.inst), c.result);
    if (c.line != nullptr) {
        EXPECT_TRUE(tree->WaitForLog(c.line, mark)) << c.line;
    }
}

// 7 and -2 are out of range, 6 is the first invalid slot, and 3 and 5 are valid slots with no
// controller. Probe returns -13 where the others return -1. The lambda at the end turns each
// case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Calls, FrameEntryPoints,
    ::testing::Values(
        EntryCase{"ProbeInvalid", mcPluginProbe, 7, -13,
                  "[ERROR]: mcPluginProbe() invalid mInst 7, max 6, ignored"},
        EntryCase{"ProbeLogsItsCall", mcPluginProbe, 7, -13,
                  "[DEBUG]: mcPluginProbe() called, mInst 7, ignored"},
        EntryCase{"ProbeUninitialised", mcPluginProbe, 3, -13,
                  "mcPluginProbe() unitialized mInst 3, ignored"},
        EntryCase{"Probe", mcPluginProbe, 0, 0, nullptr},
        EntryCase{"MsgInvalid", Msg, 7, -1, "mcPluginMsg() invalid mInst 7, max 6, ignored"},
        EntryCase{"MsgReachesController", Msg, 0, 0, "ProcessMsg: MSG_CYCLE_START(1005) p1=1 p2=2"},
        EntryCase{"AsyncMsgUninitialised", AsyncMsg, 3, -1,
                  "mcPluginAsyncMsg() unitialized mInst 3, ignored"},
        EntryCase{"AsyncMsgReachesController", AsyncMsg, 0, 0,
                  "ProcessAsyncMsg() MSG_SIG_CHANGED(1018) p1=164 p2=1"},
        EntryCase{"ConfigNegative", mcPluginConfig, -2, -1,
                  "mcPluginConfg() invalid mInst -2, max 6, ignored"},
        EntryCase{"Config", mcPluginConfig, 0, 0, nullptr},
        EntryCase{"DiagUninitialised", mcPluginDiag, 5, -1,
                  "mcPluginDiag() unitialized mInst 5, ignored"},
        EntryCase{"Diag", mcPluginDiag, 0, 0, nullptr},
        EntryCase{"CleanupInvalid", mcPluginCleanup, 6, -1,
                  "mcPluginCleanup() invalid mInst 6, max 6, ignored"}),
    [](const auto& p) { return std::string(p.param.name); });

// The low byte picks the slot: 0x4A3B2C00 goes to slot 0, 0x4A3B2C03 to uninitialised slot 3, and
// 0x4A3B2C07 to invalid slot 7. The test waits for the line of the last message queued and then
// counts every line since the mark, so it expects the messages to be handled in order.
TEST_F(Frame, GuiThreadMessagesAreRoutedByTheLowByteOfTheInstance) {
    ASSERT_TRUE(QueueHostMessage(0, kMsgStatusUpdate, 0, 0));
    ASSERT_TRUE(QueueHostMessage(0x4A3B2C00, MSG_CYCLE_START, 1, 2));
    ASSERT_TRUE(QueueHostMessage(0x4A3B2C03, MSG_CYCLE_START, 1, 2));
    ASSERT_TRUE(QueueHostMessage(0x4A3B2C07, MSG_CYCLE_START, 1, 2));
    ASSERT_TRUE(tree->WaitForLog("invalid mIst 7, max 6, ignored", mark));
    std::vector<std::string> lines = tree->LogSince(mark);
    auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(count("VEXL real-time status update"), 0) << "9998 must not be logged";
    // All three MSG_CYCLE_START messages are logged on arrival. After that, slot 0 logs the
    // message as unexpected, slot 3 gets the not-initialised warning and slot 7 the invalid line.
    EXPECT_EQ(count("[DEBUG]: OnVEXLReceiveMessage: MSG_CYCLE_START(1005) p1=1 p2=2"), 3);
    EXPECT_EQ(count("[ERROR]: OnVEXLReceiveMessage: got unexpected msg MSG_CYCLE_START (1005), "
                    "ignored"),
              1);
    EXPECT_EQ(count("[WARNING]: OnVEXLReceiveMessage: mInst 3 not initialied, ignored"), 1);
}

// Display on a worker thread posts message 9999 to the GUI thread, which shows the box. The worker
// blocks until the GUI thread broadcasts that it is done and then returns the answer.
TEST_F(Frame, BoxFromAnotherThreadIsShownOnTheGuiThreadAndAnswered) {
    std::remove(BoxRecordPath().c_str());
    int32_t cancelled = 0;
    int32_t accepted = 0;
    std::thread worker([&] {
        safeWxMessageDialog question(0, "Question: fix it?", "VEXL-Zentrel-USB Test",
                                     wxOK | wxCANCEL | wxICON_WARNING | wxSTAY_ON_TOP);
        question.SetOKCancelLabels("Fix This Automatically", "I Will Fix This Myself");
        cancelled = question.Display();
        safeWxMessageDialog notice(0, "Done.", "VEXL-Zentrel-USB Test", 0x8104);
        notice.SetOKLabel("Understood");
        accepted = notice.Display();
    });
    worker.join();
    EXPECT_EQ(cancelled, wxID_CANCEL);
    EXPECT_EQ(accepted, wxID_OK);

    std::vector<std::string> lines = tree->LogSince(mark);
    std::vector<std::string> expected = {
        "safeWxMessageBase::Display() posting msg to main thread",
        "OnVEXLReceiveMessage: VEXL Safe wxMessage(9999)",
        "safeWxMessageDialog::DoDisplay()",
        "safeWxMessageBase::Display() broadcast done",
        "safeWxMessageBase::Display() back from main thread",
    };
    // Walks the log once and moves to the next expected line only on a match, so all five must
    // appear in this order; other lines may come between them.
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < expected.size() && line.find(expected[next]) != std::string::npos)
            ++next;
    }
    // On failure this names the first expected line that was not found; std::min keeps the index
    // in range once all five matched.
    EXPECT_EQ(next, expected.size()) << "missing or out of order: " << expected[std::min(next, expected.size() - 1)];
    // The record shows the rule at work: the text holding "Question" got cancel, the other got ok.
    // The OK and Cancel labels are joined with '|'.
    EXPECT_EQ(ReadFile(BoxRecordPath()),
              "VEXL-Zentrel-USB Test\tFix This Automatically|I Will Fix This Myself\tQuestion: fix "
              "it?\tcancel\n"
              "VEXL-Zentrel-USB Test\tUnderstood\tDone.\tok\n");
}

TEST_F(Frame, BoxOnTheGuiThreadIsShownDirectly) {
    std::atomic<bool> done{false};
    int32_t result = 0;
    // CallAfter runs the lambda on the GUI thread, where Display shows the box directly instead of
    // posting it.
    wxTheApp->CallAfter([&] {
        safeWxMessageBox box(0, "Direct", "VEXL-Zentrel-USB Test");
        result = box.Display();
        done = true;
    });
    // Polls up to 1000 times at 5 ms, about five seconds, before giving up.
    for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(done);
    EXPECT_EQ(result, wxOK);
    EXPECT_GE(tree->FindLog("safeWxMessageBox::DoDisplay()", mark), 0);
    // A negative FindLog result means the line is absent: nothing was posted or broadcast.
    EXPECT_LT(tree->FindLog("posting msg to main thread", mark), 0);
    EXPECT_LT(tree->FindLog("broadcast done", mark), 0);
}

// Slot 4 has no controller. Display returns 0 rather than blocking, which is what lets join
// return.
TEST_F(Frame, BoxForAMissingInstanceDoesNotStrandItsCaller) {
    int32_t result = -1;
    std::thread worker([&] {
        safeWxMessageBox box(4, "Nobody home", "VEXL-Zentrel-USB Test");
        result = box.Display();
    });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(tree->FindLog("mInst 4 not initialied, ignored", mark), 0);
}

// Cleanup deletes the controller, clears the slot and sets the kill flag; a later init of the same
// slot clears the flag again.
TEST_F(Frame, CleanupDestroysTheControllerAndReinitWorks) {
    ASSERT_EQ(mcPluginInit(2, kPluginId), 0);
    EXPECT_EQ(mcPluginCleanup(2), 0);
    EXPECT_EQ(frame::Controller(2), nullptr);
    EXPECT_TRUE(frame::KillFlag(2));
    EXPECT_GE(tree->FindLog("vexlControl destructor", mark), 0);
    // The controller's destructor closed the log; the next start opens it.
    ASSERT_EQ(mcPluginInit(2, kPluginId), 0);
    EXPECT_FALSE(frame::KillFlag(2));
    EXPECT_EQ(mcPluginCleanup(2), 0);
    EXPECT_EQ(frame::Controller(2), nullptr);
}

TEST_F(Frame, UnloadEndsTheGuiThreadAndALaterLoadStartsANewOne) {
    EXPECT_EQ(mcPluginCleanup(0), 0);
    EXPECT_EQ(mcPluginUnload(), 0);
    EXPECT_FALSE(frame::GuiThreadExists());
    // After an unload there is no GUI thread, so init fails with -19, which the status names call
    // "Not Created".
    EXPECT_EQ(mcPluginInit(0, kPluginId), -19);

    // Without a GUI thread a box is answered where it is raised.
    vexlLog::Open(LOG_DEBUG, LOGDEV_MACHLOG, 0);
    size_t before = tree->LogMark();
    safeWxMessageBox box(0, "No GUI", "VEXL-Zentrel-USB Test");
    EXPECT_EQ(box.Display(), wxOK);
    EXPECT_LT(tree->FindLog("posting msg", before), 0);
    vexlLog::Close();

    // Three load, init, cleanup and unload cycles check that each load starts a fresh GUI thread.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(mcPluginLoad(kPluginId), 0) << "cycle " << cycle;
        ASSERT_EQ(mcPluginInit(0, kPluginId), 0);
        EXPECT_EQ(mcPluginCleanup(0), 0);
        EXPECT_EQ(mcPluginUnload(), 0);
    }
    // Leaves the plug-in loaded for SetUp and TearDownTestSuite of the tests that follow.
    ASSERT_EQ(mcPluginLoad(kPluginId), 0);
}

// Without a board the lamps are dark, even when "LastDevice" names a model
// whose terminals the window shows.
TEST_F(Frame, WithoutABoardTheStatusLampsAreDisabledWhateverTheLastModel) {
    auto& api = tree->Core().api;
    // Each pass rebuilds slot 0's controller after the profile write, so the new controller starts
    // with that LastDevice value, -1 included.
    for (int32_t lastDevice : {-1, 3, 5}) {
        SCOPED_TRACE(lastDevice);
        EXPECT_EQ(mcPluginCleanup(0), 0);
        api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", lastDevice);
        ASSERT_EQ(mcPluginInit(0, kPluginId), 0);
        auto* windows = dynamic_cast<vexlPluginWindows*>(&frame::Controller(0)->Windows());
        ASSERT_NE(windows, nullptr);
        // WindowFor must return a window even for -1, because the loop below dereferences it.
        RealTimeStatusBase* shown = windows->StatusWindows().WindowFor(lastDevice);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_FALSE(shown->LampEnabled(slot)) << "slot " << slot;
    }
    // Writes -1 back so later tests see no last device.
    api.mcProfileWriteInt(0, "VEXL-Zentrel-USB", "LastDevice", -1);
}

// A box a user has not answered yet must not hold a clean-up or an unload:
// both end it (the box's requester gets Cancel) and go on.
TEST_F(Frame, CleanupAndUnloadEndABoxThatIsOpen) {
    // This box is shown for real, not answered by rule.
    const std::string answers = getenv("VEXL_BOX_ANSWERS") ? getenv("VEXL_BOX_ANSWERS") : "";
    const std::string record = getenv("VEXL_BOX_RECORD") ? getenv("VEXL_BOX_RECORD") : "";
    unsetenv("VEXL_BOX_ANSWERS");
    unsetenv("VEXL_BOX_RECORD");
    const size_t before = tree->LogMark();
    // launch::async gives Display its own thread, since it blocks until the box is ended.
    auto requester = std::async(std::launch::async, [] {
        safeWxMessageDialog box(0, "Nobody answers this", "VEXL-Zentrel-USB Test",
                                wxOK | wxCANCEL);
        return box.Display();
    });
    // The cleanup starts only after the box is actually up on the GUI thread.
    EXPECT_TRUE(tree->WaitForLog("safeWxMessageDialog::DoDisplay()", before));
    auto cleanup = std::async(std::launch::async, [] { return mcPluginCleanup(0); });
    // A cleanup still running after ten seconds is taken as blocked by the open box.
    EXPECT_EQ(cleanup.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the clean-up waits for the user";
    EXPECT_EQ(requester.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The box ended by the cleanup answers its requester with Cancel.
    EXPECT_EQ(requester.get(), wxID_CANCEL);

    // The same for an unload with a box open on the GUI thread itself (the
    // log closed with the controller; the box's line shows when it is up).
    vexlLog::Open(LOG_DEBUG, LOGDEV_MACHLOG, 0);
    std::atomic<bool> shown{false};
    // This box is shown on the GUI thread itself. "shown" turns true only after Display returns,
    // which happens when the unload ends the box.
    wxTheApp->CallAfter([&shown] {
        safeWxMessageBox box(0, "Nobody answers this either", "VEXL-Zentrel-USB Test");
        box.Display();
        shown = true;
    });
    EXPECT_TRUE(tree->WaitForLog("safeWxMessageBox::DoDisplay()", before));
    auto unload = std::async(std::launch::async, [] { return mcPluginUnload(); });
    EXPECT_EQ(unload.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the unload waits for the user";
    EXPECT_TRUE(shown);
    vexlLog::Close();
    setenv("VEXL_BOX_ANSWERS", answers.c_str(), 1);
    setenv("VEXL_BOX_RECORD", record.c_str(), 1);
    // Reloads so SetUp can init slot 0 again for the tests that follow.
    ASSERT_EQ(mcPluginLoad(kPluginId), 0);
}

// The GUI thread's loop can end without an unload (the toolkit quits, say):
// an init must then fail at once instead of waiting for a loop that never
// comes back, and a later load starts a new GUI thread.
TEST_F(Frame, InitAfterTheGuiLoopEndedWithoutAnUnloadFailsAtOnce) {
    EXPECT_EQ(mcPluginCleanup(0), 0);
    // The quit event ends the GUI loop the way the toolkit quitting would, without any unload.
    ASSERT_TRUE(gui::QueueToApp(new wxThreadEvent(wxEVT_THREAD, QuitEventId())));
    // Polls up to 500 times at 10 ms, about five seconds, for the GUI thread to go away.
    for (int i = 0; i < 500 && frame::GuiThreadExists(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(frame::GuiThreadExists());

    // Init runs on its own thread so a hang shows as a timeout instead of stalling the whole
    // suite.
    auto init = std::async(std::launch::async, [] { return mcPluginInit(0, kPluginId); });
    ASSERT_EQ(init.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "init waits for a GUI loop that has ended";
    // The same -19 that an init after an unload returns.
    EXPECT_EQ(init.get(), -19);

    ASSERT_EQ(mcPluginLoad(kPluginId), 0);
    EXPECT_TRUE(frame::GuiThreadExists());
    EXPECT_EQ(mcPluginInit(0, kPluginId), 0);
}

}  // namespace

namespace {

// Host threads keep sending messages while the instance is cleaned up: the
// controller must not be destroyed under a handler that is still running.
TEST_F(Frame, CleanUpWaitsForMessageHandlersOnOtherThreads) {
    // Two sender threads alternate async and sync messages to slot 0 until stopped; "handled"
    // counts the async calls that returned 0.
    std::atomic<bool> stop{false};
    std::atomic<int> handled{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([&] {
            while (!stop) {
                int32_t sts = mcPluginAsyncMsg(0, MSG_SIG_CHANGED, 1137, 0);
                if (sts == 0)
                    ++handled;
                mcPluginMsg(0, MSG_IO_CHANGED, 0, 0);
            }
        });
    }
    // Waits for 50 handled messages, so the cleanup surely runs while handlers are busy.
    while (handled < 50)
        std::this_thread::yield();
    EXPECT_EQ(mcPluginCleanup(0), 0);
    // Once cleaned up, slot 0 refuses async messages with -1.
    EXPECT_EQ(mcPluginAsyncMsg(0, MSG_SIG_CHANGED, 1137, 0), -1) << "cleaned up";
    // Re-initialised while the senders are still running; they are stopped only after the new
    // controller is in place.
    ASSERT_EQ(mcPluginInit(0, kPluginId), 0);
    stop = true;
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(mcPluginAsyncMsg(0, MSG_SIG_CHANGED, 1137, 0), 0) << "messages reach the new controller";
}

}  // namespace

namespace {

// The gate itself: closing waits for the handler inside, and refuses new ones.
TEST(ControllerGate, CloseWaitsForTheHandlerInsideAndRefusesNewOnes) {
    // Drives slot 5 through the gate functions alone, with no real controller behind it.
    constexpr int kInst = 5;
    // A non-null address that the gate hands back from EnterController; the test only compares it
    // with what it stored.
    auto* fake = reinterpret_cast<vexlControl*>(uintptr_t(0x1000));
    frame::OpenController(kInst);
    frame::SetController(kInst, fake);
    // From here this thread counts as a handler inside the gate.
    ASSERT_EQ(frame::EnterController(kInst), fake);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        frame::CloseController(kInst);
        closed = true;
    });
    // 50 ms gives the closer thread time to reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed) << "a handler is still inside";
    EXPECT_EQ(frame::EnterController(kInst), nullptr) << "no new handler while closing";
    // Leaving the gate lets the closer's CloseController return.
    frame::LeaveController(kInst);
    closer.join();
    EXPECT_TRUE(closed);
    // Clearing the controller and reopening leaves slot 5 open but empty, so EnterController
    // returns null.
    frame::SetController(kInst, nullptr);
    frame::OpenController(kInst);
    EXPECT_EQ(frame::EnterController(kInst), nullptr) << "no controller";
}

}  // namespace
