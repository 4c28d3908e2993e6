#include "World/TerrainLayerSchedule.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Rururuvo::TerrainLayerSchedule;

constexpr int kT = TerrainLayerSchedule::kRestBeforeLayer;

constexpr int kPaidBack = TerrainLayerSchedule::kPaidBackCopies;

// Frame costs in frames drawn straight. Drawing the whole layer anew costs
// 0.23 of a frame on top of it on the benched levels (bench/README.md); the
// model takes the bound for any level, one more terrain draw, a clear and a
// copy, at most 1.25 frames even with no fluid on screen. A frame copied from
// the layer saves 0.031 on the benched levels.
constexpr double kRebuild = TerrainLayerSchedule::kRebuildCost;
constexpr double kSaving = TerrainLayerSchedule::kCopySaving;

// What a run of frames made the layer do, and what it cost over drawing every
// frame straight.
struct Cost {
    int straight = 0;
    int rebuilds = 0;
    int copies = 0;
    double excess = 0.0;

    double share() const { return excess / static_cast<double>(straight + rebuilds + copies); }
};

// Feeds frames (true: the view moved) to a schedule; a move leaves the whole
// layer stale, so the first layered frame after one draws it all.
class Camera {
public:
    explicit Camera(TerrainLayerSchedule& schedule) : mSchedule(schedule) {}

    Cost frames(const std::vector<bool>& moved)
    {
        Cost cost;
        for (bool move : moved) {
            const bool through = mSchedule.throughLayer(move);
            if (!through) {
                ++cost.straight;
            } else if (!mLayered) {
                ++cost.rebuilds;
                cost.excess += kRebuild;
            } else {
                ++cost.copies;
                cost.excess -= kSaving;
            }
            mLayered = through;
        }
        return cost;
    }

private:
    TerrainLayerSchedule& mSchedule;
    bool mLayered = false;
};

std::vector<bool> pattern(int move, int rest)
{
    std::vector<bool> moved(static_cast<size_t>(move), true);
    moved.resize(static_cast<size_t>(move + rest), false);
    return moved;
}

// One period of a camera that moves `move` frames and rests `rest` frames,
// over and over, once the schedule has settled on it (the wait doubles at
// most seven times, once a period).
Cost settledPeriod(int move, int rest)
{
    TerrainLayerSchedule schedule;
    Camera camera(schedule);
    for (int period = 0; period < 10; ++period)
        camera.frames(pattern(move, rest));
    return camera.frames(pattern(move, rest));
}

// Once settled, a rest too short for its layer to pay the rebuild back is
// drawn straight; a rest long enough is layered from its first frame on.
TEST(TerrainLayerScheduleTest, SettledPatternsOfMovesAndRests)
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
        {"a rest one frame short of paying a layer back", 1, kPaidBack, kPaidBack + 1, 0, 0},
        {"a rest that pays a layer back", 1, kPaidBack + 1, 1, 1, kPaidBack},
        {"half the fixed wait", 1, kT / 2, 1, 1, kT / 2 - 1},
        {"a rest one frame short of the fixed wait", 1, kT - 1, 1, 1, kT - 2},
        {"a rest of exactly the fixed wait", 1, kT, 1, 1, kT - 1},
        {"a long move, a rest of the fixed wait", 200, kT, 200, 1, kT - 1},
        {"a long rest", 1, 600, 1, 1, 599},
        {"moves of three frames, long rests", 3, 3 * kT, 3, 1, 3 * kT - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cost cost = settledPeriod(c.move, c.rest);
        EXPECT_EQ(cost.straight, c.straight);
        EXPECT_EQ(cost.rebuilds, c.rebuilds);
        EXPECT_EQ(cost.copies, c.copies);
    }
}

// No pattern costs more than 1 % over drawing every frame straight, once
// settled or over a minute of play from a fresh view (the waste before the
// wait settles included), and a rest long enough to pay a rebuild back
// several times gains by the layer.
TEST(TerrainLayerScheduleTest, NoPatternCostsMoreThanOnePercentOverDrawingStraight)
{
    const int payback = static_cast<int>(kRebuild / kSaving) + 1;
    constexpr int kMinute = 3600;
    for (int move : {1, 2, 3, 4, 5, 7, 10, 20, kT / 2, kT, 2 * kT}) {
        for (int rest = 0; rest <= kT + 3 * payback + 8; ++rest) {
            const Cost settled = settledPeriod(move, rest);
            ASSERT_LE(settled.share(), 0.01) << "moving " << move << ", resting " << rest;
            if (rest >= kT) {
                ASSERT_LT(settled.share(), 0.0) << "moving " << move << ", resting " << rest;
            }

            TerrainLayerSchedule schedule;
            Camera camera(schedule);
            std::vector<bool> minute;
            while (static_cast<int>(minute.size()) < kMinute) {
                const std::vector<bool> period = pattern(move, rest);
                minute.insert(minute.end(), period.begin(), period.end());
            }
            ASSERT_LE(camera.frames(minute).share(), 0.01) << "a minute moving " << move << ", resting " << rest;
        }
    }
}

// Every shipped level opens the same way: one frame to place the camera, a
// still look at the level (44 frames), a jump, a still look at the drain (46
// frames), the glide (151 frames). The rest after it is layered from its
// first frame on, as the schedule that always copied at rest did.
TEST(TerrainLayerScheduleTest, ALevelsOpeningLeavesItsRestLayeredFromTheFirstFrame)
{
    TerrainLayerSchedule schedule;
    Camera camera(schedule);
    std::vector<bool> opening;
    for (const std::vector<bool>& part : {pattern(1, 44), pattern(1, 46), pattern(151, 0)})
        opening.insert(opening.end(), part.begin(), part.end());
    const Cost open = camera.frames(opening);
    EXPECT_EQ(open.rebuilds, 2);
    EXPECT_EQ(open.straight, 1 + 1 + 151);
    const Cost rest = camera.frames(std::vector<bool>(150, false));
    EXPECT_EQ(rest.straight, 0);
    EXPECT_EQ(rest.rebuilds, 1);
    EXPECT_EQ(rest.copies, 149);
}

// A fresh view, as a level opens: however long the camera waits before its
// opening glide and however long it glides, the rest after it is layered from
// its first or second frame on (one layer wasted at most, in the wait before
// the glide).
TEST(TerrainLayerScheduleTest, AFreshViewIsLayeredSoonAfterItsOpeningGlide)
{
    for (int wait : {0, 1, 30, 90, 200}) {
        for (int glide : {1, 60, 240}) {
            TerrainLayerSchedule schedule;
            Camera camera(schedule);
            std::vector<bool> opening(static_cast<size_t>(wait), false);
            opening.insert(opening.begin(), true);
            opening.resize(opening.size() + static_cast<size_t>(glide), true);
            const Cost open = camera.frames(opening);
            EXPECT_LE(open.rebuilds, 1) << "waiting " << wait << ", gliding " << glide;
            const Cost rest = camera.frames(std::vector<bool>(300, false));
            EXPECT_LE(rest.straight, 1) << "waiting " << wait << ", gliding " << glide;
            EXPECT_EQ(rest.rebuilds, 1) << "waiting " << wait << ", gliding " << glide;
        }
    }
}

// Whatever a camera does, the schedule costs no more than a fixed wait of
// kRestBeforeLayer frames but for seven rebuilds (waits of 1, 2, ... 64
// frames) in the view's life: checked on random runs of moves and rests
// against that fixed wait.
TEST(TerrainLayerScheduleTest, NeverCostsMoreThanTheFixedWaitButForSevenRebuilds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> moves(1, 20);
    std::uniform_int_distribution<int> rests(0, 3 * kT);
    for (int run = 0; run < 200; ++run) {
        std::vector<bool> frames;
        while (frames.size() < 20000) {
            const std::vector<bool> period = pattern(moves(random), rests(random));
            frames.insert(frames.end(), period.begin(), period.end());
        }
        TerrainLayerSchedule schedule;
        const Cost cost = Camera(schedule).frames(frames);

        Cost fixed;
        int rested = 0;
        for (bool move : frames) {
            rested = move ? 0 : rested + 1;
            if (rested < kT)
                ++fixed.straight;
            else if (rested == kT)
                fixed.excess += kRebuild;
            else
                fixed.excess -= kSaving;
        }
        ASSERT_LE(cost.excess, fixed.excess + 7 * kRebuild + 1e-9) << "run " << run;
    }
}

} // namespace
