// The picture checked for what a user must see, on the square fixture: the
// board's line inside the planner's band where they agree, each on its own
// where the board sagged, both end points marked, one scale on both axes,
// the speed curves on aligned time axes, and text where text belongs.
#include <gtest/gtest.h>

#include <cmath>

#include "Palette.h"
#include "ToolpathFixtures.h"
#include "ToolpathPicture.h"

using namespace toolpath;

namespace {

class SquarePicture : public ::testing::Test {
protected:
    void SetUp() override {
        pair_ = tptest::MakeSquarePair();
        ASSERT_EQ(pair_.plannerText.rfind("fixture broken", 0), std::string::npos)
            << pair_.plannerText;
        summary_ = Summarize(pair_.planner, pair_.board, MotorPair{0, 1});
        picture_ = DrawToolpath(pair_.planner, pair_.board, summary_, PictureOptions{"Square", 0});
    }

    Rgb At(int x, int y) const {
        const RgbImage& image = picture_.image;
        const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * 3];
        return Rgb(p[0]) << 16 | Rgb(p[1]) << 8 | Rgb(p[2]);
    }
    // The pixel where a path point in steps lands.
    int Px(double x) const { return int(std::lround(picture_.xy.PixelX(x))); }
    int Py(double y) const { return int(std::lround(picture_.xy.PixelY(y))); }

    int Count(const Rect& r, Rgb colour) const {
        int n = 0;
        for (int y = r.top; y < r.Bottom(); ++y)
            for (int x = r.left; x < r.Right(); ++x)
                n += At(x, y) == colour;
        return n;
    }
    int NotBackground(const Rect& r) const { return r.width * r.height - Count(r, kBackground); }

    tptest::SquarePair pair_;
    PathSummary summary_;
    ToolpathPicture picture_;
};

} // namespace

TEST_F(SquarePicture, IsTheSizeAUserExpects) {
    EXPECT_EQ(picture_.image.width, 1200u);
    EXPECT_EQ(picture_.image.height, 900u);
    ASSERT_EQ(picture_.image.pixels.size(), 1200u * 900u * 3u);
}

TEST_F(SquarePicture, BoardRunsInsideThePlannersBandWhereTheyAgree) {
    // Bottom side (y = 0), right side (x = 1000), left side (x = 0).
    for (const double along : {300.0, 500.0, 700.0}) {
        const int x = Px(along), y = Py(0);
        EXPECT_EQ(At(x, y), kBoard) << along;
        EXPECT_EQ(At(x, y - 3), kPlanner) << along;
        EXPECT_EQ(At(x, y + 3), kPlanner) << along;
        EXPECT_NE(At(x, y - 6), kPlanner) << along;
        const int rx = Px(1000), ry = Py(along);
        EXPECT_EQ(At(rx, ry), kBoard) << along;
        EXPECT_EQ(At(rx - 3, ry), kPlanner) << along;
        EXPECT_EQ(At(rx + 3, ry), kPlanner) << along;
        EXPECT_EQ(At(Px(0), Py(along)), kBoard) << along;
    }
}

TEST_F(SquarePicture, BothPathsShowOnTheirOwnWhereTheBoardSagged) {
    // On the top side the planner runs at y = 1000, the board at 900 (about
    // 40 pixels lower): each line alone, the other's colour nowhere near.
    for (const double along : {300.0, 500.0, 700.0}) {
        const int x = Px(along);
        const Rect plannerSpot{x - 2, Py(1000) - 4, 5, 9};
        const Rect boardSpot{x - 2, Py(900) - 4, 5, 9};
        EXPECT_EQ(At(x, Py(1000)), kPlanner) << along;
        EXPECT_EQ(Count(plannerSpot, kBoard), 0) << along;
        EXPECT_EQ(At(x, Py(900)), kBoard) << along;
        EXPECT_EQ(Count(boardSpot, kPlanner), 0) << along;
    }
}

TEST_F(SquarePicture, MarksBothEndPoints) {
    // The planner ends at (0, 0) with a ring of radius 9 around it; the board
    // at (3, -2) with a disc over its own end.
    const int cx = Px(0), cy = Py(0);
    EXPECT_EQ(At(cx + 8, cy), kPlannerEnd);
    EXPECT_EQ(At(cx, cy - 8), kPlannerEnd);
    EXPECT_EQ(At(cx - 8, cy), kPlannerEnd);
    EXPECT_EQ(At(Px(3), Py(-2)), kBoardEnd);
    EXPECT_NE(At(Px(3) + 20, Py(-2) - 20), kBoardEnd);
    EXPECT_EQ(Count(picture_.xy.area, kBoardEnd), Count(Rect{cx - 8, cy - 8, 17, 17}, kBoardEnd));
}

TEST_F(SquarePicture, OneScaleOnBothAxes) {
    const double across = picture_.xy.PixelX(1000) - picture_.xy.PixelX(0);
    const double up = picture_.xy.PixelY(0) - picture_.xy.PixelY(1000);
    EXPECT_GT(across, 300);
    EXPECT_NEAR(across, up, 0.5);
    // The square is drawn square: its sides as long on screen.
    EXPECT_EQ(At(Px(0), Py(500)), kBoard);
    EXPECT_EQ(At(Px(500), Py(0)), kBoard);
}

TEST_F(SquarePicture, SpeedCurvesOverlayOnAlignedTime) {
    const PlotFrame& f = picture_.speed;
    const auto px = [&](double t) { return int(std::lround(f.PixelX(t))); };
    const auto py = [&](double v) { return int(std::lround(f.PixelY(v))); };
    // Both at 10000 steps/s along the sides.
    for (const double t : {0.05, 0.15, 0.35}) {
        EXPECT_EQ(At(px(t), py(10000)), kBoard) << t;
        EXPECT_EQ(At(px(t), py(10000) - 2), kPlanner) << t;
        EXPECT_EQ(At(px(t), py(10000) + 2), kPlanner) << t;
    }
    // Each rises at t = 0: the planner 5 ms into its recording, the board
    // 3 ms after its first entry.
    EXPECT_EQ(At(px(0.002), py(10000) - 2), kPlanner);
    EXPECT_EQ(At(px(0.002), py(10000)), kBoard);
    EXPECT_NE(At(px(-0.004), py(10000) - 2), kPlanner);
    // The board's sag is a jump of 100 steps in one millisecond: at 220 ms
    // on the aligned axis (240 ms into its own record), where the planner
    // never goes faster than 10000.
    const Rect spike{px(0.2195) - 3, py(50000), 7, 1};
    EXPECT_GT(Count(spike, kBoard), 0);
    const Rect row{f.area.left, py(50000), f.area.width, 1};
    EXPECT_EQ(Count(row, kPlanner), 0);
    EXPECT_EQ(Count(Rect{px(0.2395) - 3, py(50000), 7, 1}, kBoard), 0);
}

TEST_F(SquarePicture, TextIsWhereTextBelongs) {
    EXPECT_GT(NotBackground(picture_.titleBand), 100);
    EXPECT_GT(NotBackground(picture_.summaryBand), 1000);
    // A different title changes the title band and nothing of the plots.
    const ToolpathPicture other =
        DrawToolpath(pair_.planner, pair_.board, summary_, PictureOptions{"Other title", 0});
    EXPECT_NE(other.image.pixels, picture_.image.pixels);
    const RgbImage& a = picture_.image;
    const size_t below = size_t(picture_.summaryBand.top) * a.width * 3;
    EXPECT_TRUE(std::equal(a.pixels.begin() + long(below), a.pixels.end(),
                           other.image.pixels.begin() + long(below)));
}

TEST_F(SquarePicture, ALongTitleIsCutAndStaysInThePicture) {
    const ToolpathPicture picture = DrawToolpath(pair_.planner, pair_.board, summary_,
                                                 PictureOptions{std::string(5000, 'W'), 0});
    ASSERT_EQ(picture.image.pixels.size(), 1200u * 900u * 3u);
    // 64 characters of 18 pixels at scale 3: the rest of the line stays blank.
    const Rect past{16 + 64 * 18 + 2, 10, 1200 - (16 + 64 * 18 + 2), 21};
    int ink = 0;
    for (int y = past.top; y < past.Bottom(); ++y)
        for (int x = past.left; x < past.Right(); ++x)
            ink += picture.image.pixels[(size_t(y) * 1200 + size_t(x)) * 3] != 0xFF;
    EXPECT_EQ(ink, 0);
}
