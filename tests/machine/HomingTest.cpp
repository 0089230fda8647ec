// Homing against a scripted board: the HOME packets at their offsets, every
// refusal of a request (reported once, disabling or not), the queue released
// on a failure, the per-tick follow-up of the motors' states, and a disable
// in the middle.
#include "MotionFixture.h"

#include <functional>

#include "vexlHoming.h"

namespace {

// A homeMask of 0 makes Axis derive the mask from the motor id.
struct MotorSpec {
    int32_t id;
    double countsPerUnit = 400.0;
    double maxVelocity = 8000.0;
    double maxAccel = 5000.0;
    uint32_t homeMask = 0;
};

// An axis record as the configuration scan leaves it for a homeable axis.
vexAxisInfo Axis(int axis, std::vector<MotorSpec> motors, double offset = -1.25) {
    // Every field that a refusal checks is set to its passing value, so each refusal case needs to
    // change only one field.
    vexAxisInfo a;
    a.valid = 1;
    a.isHomeable = 1;
    a.axisId = axis;
    // The axis name is taken by axis mod 6, so axis 0 is "X", as the expected messages assume.
    a.axisName = std::string(1, "XYZABC"[axis % 6]);
    a.hostAxis.id = axis;
    a.hostAxis.enabled = 1;
    a.hostAxis.homeOrder = 1;
    a.hostAxis.homeDirection = 1;
    a.hostAxis.homeOffset = offset;
    a.hostAxis.homeSpeedPercent = 50.0;
    a.allHaveHomeSwitch = 1;
    a.slaveHomeSwitchMatch = 1;
    a.slaveHomePolarityMatch = 1;
    a.motorCount = int32_t(motors.size());
    // At most six motor slots are filled, while motorCount still records every motor given.
    for (size_t i = 0; i < motors.size() && i < 6; ++i) {
        a.motorId[i] = motors[i].id;
        a.motorRole[i] = i == 0 ? "Master" : "Slave " + std::to_string(i);
        a.motorInfo[i].id = motors[i].id;
        a.motorInfo[i].countsPerUnit = motors[i].countsPerUnit;
        a.motorInfo[i].maxVelocity = motors[i].maxVelocity;
        a.motorInfo[i].maxAccel = motors[i].maxAccel;
        a.motorInfo[i].enabled = 1;
        // Without an explicit mask each motor gets the bit of its id: motor 3 gets 0x8. The
        // shared-input test passes 0x10 to both axes.
        a.homeMask[i] = motors[i].homeMask != 0 ? motors[i].homeMask : 1u << motors[i].id;
    }
    return a;
}

struct HomeRequest {
    int32_t motor, direction, velocity, acceleration, backOffVelocity;
};
// Reads the HOME fields at 4 (motor), 8 (direction), 16 (velocity), 20 (acceleration) and 24
// (back-off velocity).
HomeRequest Decode(const Bytes& p) {
    return {proto::GetI32(p.data() + 4), proto::GetI32(p.data() + 8), proto::GetI32(p.data() + 16),
            proto::GetI32(p.data() + 20), proto::GetI32(p.data() + 24)};
}

// The SPOS requests sent: motor * 100000 + position.
std::vector<int32_t> SposSent(const std::vector<Bytes>& packets) {
    // Four positions sit at bytes 4..19 and one flag byte per motor from byte 20. Each flagged
    // motor is encoded so that motor 3 at -500 reads 299500.
    std::vector<int32_t> spos;
    for (const Bytes& p : packets)
        for (int m = 0; m < 4; ++m)
            if (p[20 + size_t(m)] != 0)
                spos.push_back(m * 100000 + proto::GetI32(p.data() + 4 + 4 * m));
    return spos;
}

class HomingTest : public MotionTest {
protected:
    // The homing object is built after the base SetUp so that the device and the motion object
    // exist. TearDown destroys it before the base objects go.
    void SetUp() override {
        MotionTest::SetUp();
        // The fixture itself serves as the MotionHost, so host calls reach its log and
        // bookkeeping.
        homing =
            std::make_unique<vexlHoming>(0, 0, *device, static_cast<MotionHost&>(*this), *motion);
    }
    void TearDown() override {
        homing.reset();
        MotionTest::TearDown();
    }
    int32_t Home(int axis) { return homing->HomeAxis(axis, axes); }
    // One tick of homing with the board reporting these states and inputs.
    void Tick(std::array<uint8_t, 4> states, uint32_t inputs = 0,
              std::array<int32_t, 4> positions = {}) {
        // Each tick replaces the board's whole machine state with enabled true and a fixed
        // freeOverride. Only states, inputs and positions vary, and pgdUpdate reads them before
        // HomingUpdate sees the status.
        boardsim::MachineState m;
        m.homingStates = states;
        m.inputs = inputs;
        m.positions = positions;
        m.enabled = true;
        m.motion.freeOverride = 1024;
        transport->SetMachine(m);
        ASSERT_TRUE(device->pgdUpdate());
        homing->HomingUpdate(device->GetStatus());
    }
    std::vector<HomeRequest> HomeRequests() {
        std::vector<HomeRequest> out;
        for (const Bytes& p : SentWithCode(proto::kHOME))
            out.push_back(Decode(p));
        return out;
    }
    // Motor-done requests: a motor id with velocity and acceleration 0.
    int MotorDones(int32_t motor) {
        // A start request carries motor -1, so it is never counted here.
        int n = 0;
        for (const HomeRequest& r : HomeRequests())
            n += r.motor == motor && r.velocity == 0 && r.acceleration == 0;
        return n;
    }

    vexlHoming::Axes axes;
    std::unique_ptr<vexlHoming> homing;
};

TEST_F(HomingTest, TheQueueRequestCarriesEveryFieldAtItsOffset) {
    // 400 counts/mm in a millimetre profile: 10160 steps/inch, 0.05 inch is 508.
    axes[0] = Axis(0, {{0, 400.0, 6.0, 5000.0}});
    // 400 counts/mm gives 10160 at offsets 12 and 40. Offset 16 holds 3 for a maxVelocity of 6 at
    // 50 % home speed.
    ASSERT_EQ(Home(0), 0);
    const std::vector<Bytes> sent = SentWithCode(proto::kHOME);
    // Two HOME packets are sent: the motor's queue request, then the start.
    ASSERT_EQ(sent.size(), 2u);
    const Bytes& q = sent[0];
    ASSERT_EQ(q.size(), 52u);
    EXPECT_EQ(std::string(q.begin(), q.begin() + 4), "HOME");
    const std::vector<std::pair<size_t, int32_t>> fields = {
        {4, 0},     {8, 1},    {12, 10160}, {16, 3},     {20, 5000}, {24, 1},
        {28, 5000}, {32, 500}, {36, 500},   {40, 10160}, {44, 508},  {48, 508}};
    for (const auto& [offset, value] : fields)
        EXPECT_EQ(proto::GetI32(q.data() + offset), value) << "offset " << offset;
    const Bytes& start = sent[1];
    ASSERT_EQ(start.size(), 52u);
    // The start packet carries motor -1 with every other field zero.
    EXPECT_EQ(proto::GetI32(start.data() + 4), -1);
    for (size_t offset = 8; offset < 52; offset += 4)
        EXPECT_EQ(proto::GetI32(start.data() + offset), 0) << "offset " << offset;
    const HomingInfo info = homing->Info(0);
    EXPECT_TRUE(info.active);
    EXPECT_EQ(info.homePos[0], -500); // -1.25 x 400
    EXPECT_EQ(info.masterMotorId, 0);
    EXPECT_TRUE(homing->Active());
}

TEST_F(HomingTest, HomePositionsRoundHalfAwayFromZero) {
    const std::vector<std::pair<double, int32_t>> cases = {
        {-1.25, -500}, {0.00125, 1}, {-0.00125, -1}, {0.001, 0}, {2.5, 1000}};
    for (const auto& [offset, expected] : cases) {
        axes[1] = Axis(1, {{1}}, offset);
        ASSERT_EQ(Home(1), 0);
        EXPECT_EQ(homing->Info(1).homePos[0], expected) << "offset " << offset;
        // Ends the axis so the next case can home axis 1 again; a second request on an axis still
        // homing is refused.
        homing->FailActiveAxes();
    }
}

// setUp changes the record or the board before HomeAxis runs. result is the expected return, and
// disables says whether a disable must follow.
struct Refusal {
    const char* name;
    std::function<void(vexAxisInfo&)> setUp;
    int32_t result;
    bool disables;
    const char* text;
};

TEST_F(HomingTest, EveryRefusalReportsTheAxisFailedOnceAndDisablesAsItMust) {
    const std::vector<Refusal> cases = {
        {"machine disabled",
         [this](vexAxisInfo&) {
             ASSERT_EQ(device->SetMachineEnable(false, DidazIraDevice::EnabNoCmd), 0);
         },
         -18, false, "Unexpected homing request while Mach4 is disabled, ignoring"},
        {"no record", [](vexAxisInfo& a) { a.valid = 0; }, -18, true,
         "X-axis homing error, could not read configuration"},
        {"not homeable", [](vexAxisInfo& a) { a.isHomeable = 0; }, -18, true,
         "X-axis homing error, axis is flagged as 'not homable'"},
        {"no motor", [](vexAxisInfo& a) { a.motorCount = 0; }, -14, false,
         "X-axis homing error, axis has no motors, ignoring HOME operation"},
        {"three motors", [](vexAxisInfo& a) { a.motorCount = 3; }, -13, true,
         "X-axis homing error, axis has 3 motors, we support 2 max"},
        {"no home switch", [](vexAxisInfo& a) { a.allHaveHomeSwitch = 0; }, -18, true,
         "X-axis homing error, missing or invalid home switch configuration"},
        {"polarity", [](vexAxisInfo& a) { a.slaveHomePolarityMatch = 0; }, -18, true,
         "X-axis homing error, axis motors must use same HOME 'Low Active' setting"},
        {"home shares a limit, switch active",
         [this](vexAxisInfo& a) {
             a.homeSharesLimit = 1;
             boardsim::MachineState m;
             m.inputs = 0x1;
             m.enabled = true;
             transport->SetMachine(m);
             ASSERT_TRUE(device->pgdUpdate());
         },
         -18, true,
         "X-axis homing error, HOME and LIMIT switches on same input, manually jog off home "
         "switch"},
        {"velocity below one count per second",
         [](vexAxisInfo& a) { a.motorInfo[0].maxVelocity = 1.5; }, -18, true,
         "Homing speed for axis 'X' motor 'Master' (id 0) is below 1 count/s"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown and SetUp give each case a fresh device, homing object and log; disables is
        // cleared by hand.
        TearDown();
        SetUp();
        disables.clear();
        axes[0] = Axis(0, {{0}});
        c.setUp(axes[0]);
        // Every refusal must send no HOME, log the FALSE completion exactly once and leave nothing
        // active.
        const size_t before = SentWithCode(proto::kHOME).size();
        EXPECT_EQ(Home(0), c.result);
        EXPECT_EQ(SentWithCode(proto::kHOME).size(), before) << "nothing queued";
        EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
        EXPECT_EQ(LogCount("mcAxisHomeCompleteWithStatus(0,TRUE)"), 0);
        EXPECT_TRUE(Logged(c.text));
        EXPECT_TRUE(LastError(c.text));
        EXPECT_EQ(!disables.empty(), c.disables);
        EXPECT_FALSE(homing->Active());
    }
}

TEST_F(HomingTest, ASharedHomeInputThatIsActiveIsRefusedWithItsBox) {
    // Both axes' home masks share input 0x10, and that input is set active before homing starts.
    axes[0] = Axis(0, {{0, 400, 8000, 5000, 0x10}});
    axes[1] = Axis(1, {{1, 400, 8000, 5000, 0x10}});
    boardsim::MachineState m;
    m.inputs = 0x10;
    m.enabled = true;
    transport->SetMachine(m);
    ASSERT_TRUE(device->pgdUpdate());
    EXPECT_EQ(Home(0), -18);
    EXPECT_TRUE(Logged("X-axis homing error, multiple HOME switches on same input"));
    EXPECT_NE(Boxes().find("Multiple HOME switches share the same input"), std::string::npos);
    EXPECT_TRUE(SentWithCode(proto::kHOME).empty());
}

TEST_F(HomingTest, AGantryWhoseSecondMotorIsRefusedReleasesTheFirst) {
    axes[0] = Axis(0, {{0}, {3}});
    // refusals is keyed by code and the ordinal of the request: the second HOME is the slave's
    // queue request.
    refusals[{proto::kHOME, 2}] = 5; // the slave is on its switch
    EXPECT_EQ(Home(0), 5);
    EXPECT_TRUE(Logged("Error 5 (On HOME switch) queuing HOME pkt for axis 'X' motor 'Slave 1' "
                       "(id 3), aborting HOME cmd"));
    // The master, already queued on the board, is released with motor done,
    // and no start follows.
    EXPECT_EQ(MotorDones(0), 1);
    // No start request (motor -1) follows the aborted queue.
    for (const HomeRequest& r : HomeRequests())
        EXPECT_NE(r.motor, -1);
    EXPECT_FALSE(device->HomingSlotInUse(0));
    EXPECT_FALSE(device->HomingSlotInUse(3));
    EXPECT_EQ(disables.size(), 1u);
    // A later request of another axis can use both motors again.
    axes[1] = Axis(1, {{0}, {3}});
    // Both motors' slots were freed, so another axis can queue them again.
    EXPECT_EQ(Home(1), 0);
}

TEST_F(HomingTest, AFailedStartReleasesEveryQueuedMotor) {
    axes[0] = Axis(0, {{0}, {3}});
    // The third HOME of a gantry is the start. Its refusal returns -18 rather than the board's
    // status and releases both motors.
    refusals[{proto::kHOME, 3}] = 9;
    EXPECT_EQ(Home(0), -18);
    EXPECT_TRUE(Logged("starting HOME for axis 'X', aborting HOME cmd"));
    EXPECT_EQ(MotorDones(0), 1);
    EXPECT_EQ(MotorDones(3), 1);
    EXPECT_FALSE(homing->Active());
}

TEST_F(HomingTest, AGantryHomesBothMotorsAndCompletesOnceWithTheirHomePositions) {
    axes[0] = Axis(0, {{0}, {3}});
    ASSERT_EQ(Home(0), 0);
    Tick({5, 0, 0, 7});
    EXPECT_TRUE(homing->Active());
    // The master reports 1200 while the slave's state still differs, so the axis stays active.
    Tick({14, 0, 0, 9}, 0, {1200, 0, 0, 1260});
    EXPECT_TRUE(homing->Active()) << "the slave still homes";
    // The board took the master's home position as SPOS set it.
    Tick({14, 0, 0, 14}, 0, {-500, 0, 0, 1260});
    EXPECT_FALSE(homing->Active());
    EXPECT_EQ(MotorDones(0), 1);
    EXPECT_EQ(MotorDones(3), 1);
    EXPECT_EQ(device->GetMotorPosition(0), -500);
    EXPECT_EQ(device->GetMotorPosition(3), -500);
    // Both motors are set to the home position -500 (-1.25 × 400); motor 3's entry is encoded as
    // 299500.
    EXPECT_EQ(SposSent(SentWithCode(proto::kSPOS)), (std::vector<int32_t>{-500, 300000 - 500}));
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    EXPECT_EQ(LogCount("Homing done, sync motion planner (mcMotionSync)"), 1);
    EXPECT_TRUE(disables.empty());
    // A further tick after completion adds no second completion.
    Tick({14, 0, 0, 14});
    EXPECT_EQ(LogCount("mcAxisHomeCompleteWithStatus("), 1);
}

// A failed gantry takes no home position: the slave is set to the master's
// count, on the board and in the host, the one position the host can hold.
TEST_F(HomingTest, AMotorThatFailsEndsTheAxisWithErrorAndTheSlaveAtTheMastersCount) {
    struct Case {
        const char* name;
        std::array<uint8_t, 4> end;
    };
    // The two cases swap which motor ends in the failing state; both end the axis with an error.
    for (const Case& c :
         {Case{"slave fails", {14, 0, 0, 16}}, Case{"master fails", {16, 0, 0, 14}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        axes[0] = Axis(0, {{0}, {3}});
        ASSERT_EQ(Home(0), 0);
        Tick(c.end, 0, {900, 0, 0, 800});
        EXPECT_FALSE(homing->Active());
        EXPECT_EQ(MotorDones(0), 1);
        EXPECT_EQ(MotorDones(3), 1);
        EXPECT_EQ(device->GetMotorPosition(0), 900);
        EXPECT_EQ(device->GetMotorPosition(3), 900);
        // Only motor 3 is set, to the master's 900 (encoded 300900); the master keeps its own
        // count.
        EXPECT_EQ(SposSent(SentWithCode(proto::kSPOS)), (std::vector<int32_t>{300000 + 900}));
        EXPECT_EQ(LogCount("mcMotorSetHomePos(motor="), 0);
        EXPECT_EQ(LogCount("HomeDone: axis 0 complete with ERROR"), 1);
        EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
        EXPECT_TRUE(disables.empty());
        // The motion planner's synced positions of both motors must match after the failure.
        EXPECT_EQ(motion->SyncPos()[0], motion->SyncPos()[3]);
    }
}

// One side failing while the other still homes stops the other: left alone
// it would home and rack the gantry.
TEST_F(HomingTest, ASideThatFailsStopsItsPartnerOnce) {
    axes[0] = Axis(0, {{0}, {3}});
    ASSERT_EQ(Home(0), 0);
    // Motor 3's failing report makes the still-homing master get one STOP, and the axis waits for
    // it to stop.
    Tick({4, 0, 0, 17}, 0, {-300, 0, 0, -280});
    EXPECT_EQ(SentWithCode(proto::kSTOP).size(), 1u);
    EXPECT_TRUE(homing->Active()) << "until the master has stopped";
    Tick({13, 0, 0, 0}, 0, {-320, 0, 0, -280});
    // A later tick does not send the STOP again.
    EXPECT_EQ(SentWithCode(proto::kSTOP).size(), 1u);
    Tick({19, 0, 0, 0}, 0, {-330, 0, 0, -280});
    EXPECT_FALSE(homing->Active());
    // The slave takes the master's last count of -330.
    EXPECT_EQ(device->GetMotorPosition(3), -330);
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_TRUE(disables.empty());
}

TEST_F(HomingTest, AHomePositionTheBoardRefusesFailsTheAxis) {
    axes[0] = Axis(0, {{0}});
    ASSERT_EQ(Home(0), 0);
    // The first SPOS request is refused, so the home position never reaches the board.
    refusals[{proto::kSPOS, 1}] = 3;
    Tick({14, 0, 0, 0}, 0, {1200, 0, 0, 0});
    EXPECT_FALSE(homing->Active());
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_EQ(LogCount("mcAxisHomeCompleteWithStatus(0,TRUE)"), 0);
    EXPECT_TRUE(LastError("X-axis homing error, the board refused the home position of motor 0, "
                          "error 1 (Invalid parameter)"));
    EXPECT_EQ(LogCount("mcMotorSetHomePos(motor="), 0) << "no home position in the host";
    // The motor keeps the board's 1200, and no home position is set in the host.
    EXPECT_EQ(device->GetMotorPosition(0), 1200);
    EXPECT_TRUE(disables.empty());
}

TEST_F(HomingTest, AFailedMotorDoneIsRetriedOnTheNextTick) {
    axes[0] = Axis(0, {{0}});
    ASSERT_EQ(Home(0), 0);
    refusals[{proto::kHOME, 3}] = 9; // the first motor-done request
    // Only the third HOME is refused, so the motor-done is sent again on the next tick and
    // succeeds.
    Tick({14, 0, 0, 0});
    EXPECT_TRUE(Logged("HomingUpdate: Could not send MOTOR DONE, motor 0 sts 7"));
    EXPECT_TRUE(homing->Active());
    Tick({14, 0, 0, 0});
    EXPECT_FALSE(homing->Active());
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
}

// A motor that never releases or reports no homing state: one ERROR line,
// a bounded wait, then the axis fails with the reason.
TEST_F(HomingTest, AMotorStuckOutsideHomingFailsTheAxisAfterBoundedRetries) {
    struct Case {
        const char* name;
        uint8_t state;
        bool refuseDone;
        const char* line;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"unexpected state", 0, false,
         "HomingUpdate: Unexpected axis 0 motor 0 HOME state 0 while homing",
         "X-axis homing error, motor 0 reports HOME state 0 while homing"},
        {"motor done refused", 14, true, "HomingUpdate: Could not send MOTOR DONE, motor 0 sts 7",
         "X-axis homing error, motor 0 could not be released, error 7 (Communication error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        axes[0] = Axis(0, {{0}});
        ASSERT_EQ(Home(0), 0);
        // With refuseDone set, every HOME from the third on is refused, so no motor-done ever
        // succeeds.
        for (int n = 3; n < 200 && c.refuseDone; ++n)
            refusals[{proto::kHOME, n}] = 9;
        int ticks = 0;
        // Ticks are capped at 100; the axis must fail after more than 5 and at most 30 ticks.
        for (; ticks < 100 && homing->Active(); ++ticks)
            Tick({c.state, 0, 0, 0});
        EXPECT_FALSE(homing->Active());
        EXPECT_GT(ticks, 5);
        EXPECT_LE(ticks, 30);
        EXPECT_EQ(LogCount(c.line), 1);
        EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
        EXPECT_TRUE(LastError(c.reason));
        // The slot is freed even though the board never confirmed the release.
        EXPECT_FALSE(device->HomingSlotInUse(0));
        EXPECT_TRUE(disables.empty());
    }
}

// A motor the board did not confirm released (its motor-done failed, or a
// queue request's reply was lost) is released there before it is queued
// again: the board refuses to queue a motor it still holds.
TEST_F(HomingTest, AMotorTheBoardMayStillHoldIsReleasedBeforeItIsQueuedAgain) {
    axes[0] = Axis(0, {{0}, {3}});
    ASSERT_EQ(Home(0), 0);
    refusals[{proto::kHOME, 4}] = 9; // the master's motor-done at the disable
    homing->FailActiveAxes();
    // Only motor 0 owes a release; motor 3's motor-done was accepted.
    EXPECT_TRUE(device->HomingReleaseOwed(0));
    EXPECT_FALSE(device->HomingReleaseOwed(3));
    const size_t before = SentWithCode(proto::kHOME).size();
    ASSERT_EQ(Home(0), 0);
    const std::vector<HomeRequest> sent = HomeRequests();
    // At least four new requests: the owed motor-done, two queue requests and the start.
    ASSERT_GE(sent.size(), before + 4);
    // The owed motor-done first, then the two queue requests and the start.
    EXPECT_EQ(sent[before].motor, 0);
    EXPECT_EQ(sent[before].velocity, 0);
    EXPECT_EQ(sent[before].acceleration, 0);
    EXPECT_EQ(sent[before + 1].motor, 0);
    EXPECT_NE(sent[before + 1].velocity, 0);
    // sent[before + 2] is the slave's queue request, and the start comes last.
    EXPECT_EQ(sent[before + 3].motor, -1);
    EXPECT_FALSE(device->HomingReleaseOwed(0));
}

TEST_F(HomingTest, ADisableFailsTheHomingAxisAndReleasesItsMotors) {
    axes[0] = Axis(0, {{0}, {3}});
    ASSERT_EQ(Home(0), 0);
    // One tick moves the homing on before the disable cuts it off.
    Tick({6, 0, 0, 6});
    homing->FailActiveAxes();
    EXPECT_FALSE(homing->Active());
    EXPECT_EQ(MotorDones(0), 1);
    EXPECT_EQ(MotorDones(3), 1);
    EXPECT_FALSE(device->HomingSlotInUse(0));
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,FALSE)"), 1);
    EXPECT_TRUE(Logged("X-axis homing error, homing interrupted, machine disabled"));
    // The board's own failure report that follows changes nothing.
    Tick({15, 0, 0, 15});
    EXPECT_EQ(LogCount("mcAxisHomeCompleteWithStatus("), 1);
    EXPECT_EQ(MotorDones(0), 1);
}

TEST_F(HomingTest, ASecondRequestForAHomingAxisLeavesTheRunningOneAlone) {
    axes[0] = Axis(0, {{0}});
    ASSERT_EQ(Home(0), 0);
    const size_t sent = SentWithCode(proto::kHOME).size();
    // The second request returns -18, sends nothing and does not end the running homing.
    EXPECT_EQ(Home(0), -18);
    EXPECT_EQ(SentWithCode(proto::kHOME).size(), sent);
    EXPECT_TRUE(disables.empty());
    EXPECT_EQ(LogCount("mcAxisHomeCompleteWithStatus(0,"), 0) << "the running one not ended";
    // The first request goes on and ends with its own result.
    Tick({14, 0, 0, 0});
    EXPECT_FALSE(homing->Active());
    EXPECT_EQ(LogCount("Calling mcAxisHomeCompleteWithStatus(0,TRUE)"), 1);
    EXPECT_FALSE(device->HomingSlotInUse(0));
}

TEST_F(HomingTest, AnAxisNumberOutOfRangeIsRefusedWithoutTouchingTheRecords) {
    // Axis numbers 12 and -1 are refused with -18 before any record is read or any packet sent.
    EXPECT_EQ(Home(12), -18);
    EXPECT_EQ(Home(-1), -18);
    EXPECT_TRUE(SentWithCode(proto::kHOME).empty());
    EXPECT_TRUE(disables.empty());
}

} // namespace
