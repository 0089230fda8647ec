// The model feature table: it agrees with the model rules, and a device type
// is looked up by its model whatever state the board is in.
#include <gtest/gtest.h>

#include "DebugLog.h"
#include "HostTree.h"
#include "ModelFeatures.h"

namespace {

TEST(ModelFeatures, TableAgreesWithTheModelRules) {
    HostTree& tree = HostTree::Get();
    vexlLog::Open(LOG_ALL, LOGDEV_MACHLOG, 0);
    const size_t mark = tree.LogMark();
    EXPECT_EQ(CheckModelFeatureTable(), 0);
    EXPECT_TRUE(tree.LogSince(mark).empty());
    vexlLog::Close();
}

TEST(ModelFeatures, ChargePumpAndVexl385ByModel) {
    struct Case {
        int type;
        bool chargePump, vexl385;
    } cases[] = {
        {0, true, true},    {1, true, true},    {2, true, false},    {3, false, true},
        {4, true, true},    {5, true, true},    {6, true, true},     {7, false, true},
        {8, false, false},  {-1, false, false}, {255, false, false}, {9, false, false},
        {130, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(HasChargePump(c.type), c.chargePump);
        EXPECT_EQ(HasVEXL385(c.type), c.vexl385);
    }
}

TEST(ModelFeatures, EarlyBoardsGainEncoderAndZoduderirFromRevisionOne) {
    for (int type : {0, 1, 128, 129}) {
        for (int rev = -1; rev <= 7; ++rev) {
            SCOPED_TRACE(std::to_string(type) + " rev " + std::to_string(rev));
            EXPECT_EQ(HasEncoderFeature(type, rev), rev >= 1);
            EXPECT_EQ(ZoduderirModeAllowed(type, rev), rev >= 1);
        }
    }
    // Other models do not depend on the revision.
    EXPECT_TRUE(HasEncoderFeature(8, -1));
    EXPECT_FALSE(ZoduderirModeAllowed(6, 7));
}

TEST(ModelFeatures, TypesThatNameNoModel) {
    for (int type : {-1, -2, 9, 127, 200, 255}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ModelOfDeviceType(type), kModelUnknown);
        EXPECT_EQ(ModelFeatureWord(type), 0u);
    }
    EXPECT_EQ(ModelOfDeviceType(136), kModelVexl170);
}

} // namespace
