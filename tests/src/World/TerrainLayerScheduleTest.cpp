#include "World/TerrainLayerSchedule.h"

#include <gtest/gtest.h>

namespace {

using Rururuvo::TerrainLayerSchedule;

constexpr int kT = TerrainLayerSchedule::kRestBeforeLayer;

// Frame costs in frames drawn straight. Drawing the whole layer anew costs
// 0.23 of a frame on top of it on the benched levels (bench/README.md); the
// model takes the bound for any level, one more terrain draw, a clear and a
// copy, at most 1.25 frames even with no fluid on screen. A frame copied from
// the layer saves 0.031 on the benched levels.
constexpr double kRebuild = 1.25;
constexpr double kSaving = 0.03;

// What a camera that moves `move` frames and rests `rest` frames, over and
// over, makes the layer do in one period once it repeats.
struct PeriodCost {
    int straight = 0;
    int rebuilds = 0;
    int copies = 0;
    // The period's cost over drawing every frame straight, as a share.
    double excess = 0.0;
};

PeriodCost costOfPattern(int move, int rest)
{
    TerrainLayerSchedule schedule;
    bool layered = false;
    PeriodCost cost;
    // The first period starts from a fresh schedule; count the third.
    for (int period = 0; period < 3; ++period) {
        cost = PeriodCost();
        double spent = 0.0;
        for (int frame = 0; frame < move + rest; ++frame) {
            const bool through = schedule.throughLayer(frame < move);
            // A move leaves the whole layer stale: its first use draws it all.
            if (!through) {
                ++cost.straight;
                spent += 1.0;
            } else if (!layered) {
                ++cost.rebuilds;
                spent += 1.0 + kRebuild;
            } else {
                ++cost.copies;
                spent += 1.0 - kSaving;
            }
            layered = through;
        }
        cost.excess = spent / static_cast<double>(move + rest) - 1.0;
    }
    return cost;
}

// A view rests kT frames drawn straight; the frame that ends that rest draws
// the layer, and every frame after it copies it until the next move.
TEST(TerrainLayerScheduleTest, PatternsOfMovesAndRests)
{
    struct Case {
        const char* what;
        int move;
        int rest;
        int straight;
        int rebuilds;
        int copies;
    };
    const Case cases[] = {
        {"panning", 1, 0, 1, 0, 0},
        {"1/1: wheel notches", 1, 1, 2, 0, 0},
        {"1/3", 1, 3, 4, 0, 0},
        {"1/7", 1, 7, 8, 0, 0},
        {"1/10", 1, 10, 11, 0, 0},
        {"1/20", 1, 20, 21, 0, 0},
        {"a rest one frame short", 1, kT - 1, kT, 0, 0},
        {"a rest of exactly the threshold", 1, kT, kT, 1, 0},
        {"a rest just past the threshold", 1, kT + 1, kT, 1, 1},
        {"a long move, a rest of the threshold", 200, kT, 200 + kT - 1, 1, 0},
        {"a long rest", 1, 600, kT, 1, 600 - kT},
        {"moves of three frames, long rests", 3, 3 * kT, 3 + kT - 1, 1, 2 * kT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeriodCost cost = costOfPattern(c.move, c.rest);
        EXPECT_EQ(cost.straight, c.straight);
        EXPECT_EQ(cost.rebuilds, c.rebuilds);
        EXPECT_EQ(cost.copies, c.copies);
    }
}

// No pattern costs more than 1 % over drawing every frame straight, and a
// rest long enough to pay a rebuild back several times gains by the layer.
TEST(TerrainLayerScheduleTest, NoPatternCostsMoreThanOnePercentOverDrawingStraight)
{
    const int payback = static_cast<int>(kRebuild / kSaving) + 1;
    for (int move : {1, 2, 3, 4, 5, 7, 10, 20, kT / 2, kT, 2 * kT}) {
        for (int rest = 0; rest <= kT + 3 * payback + 8; ++rest) {
            const PeriodCost cost = costOfPattern(move, rest);
            ASSERT_LE(cost.excess, 0.01) << "moving " << move << ", resting " << rest;
            if (rest >= kT + 3 * payback) {
                ASSERT_LT(cost.excess, 0.0) << "moving " << move << ", resting " << rest;
            }
        }
    }
}

// A view that never moves after the first frame is drawn straight kT frames,
// then through the layer for as long as it rests.
TEST(TerrainLayerScheduleTest, AViewThatStaysIsLayeredAfterTheThreshold)
{
    TerrainLayerSchedule schedule;
    EXPECT_FALSE(schedule.throughLayer(true));
    for (int frame = 1; frame < kT; ++frame)
        ASSERT_FALSE(schedule.throughLayer(false)) << "rested " << frame;
    for (int frame = 0; frame < 100000; ++frame)
        ASSERT_TRUE(schedule.throughLayer(false)) << "rested " << kT + frame;
    EXPECT_FALSE(schedule.throughLayer(true));
    EXPECT_FALSE(schedule.throughLayer(false));
}

} // namespace
