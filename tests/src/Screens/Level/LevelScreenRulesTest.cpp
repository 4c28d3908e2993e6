/*
 * Checks the level screen's layout, camera, goal display, intro, shake and music decisions as
 * plain calculations: values go in, a number or small struct comes back, and no screen or level
 * object is built. Most tests walk a local table of inputs and expected results and stream the
 * input or row into the assertion, so a failure names its case. The tests share no state and can
 * run in any order. The camera fitting tests start from one helper that fills in a plain level,
 * then change what their case needs.
 */
#include "Screens/Level/LevelScreenRules.h"

#include <gtest/gtest.h>

namespace R = Rururuvo::LevelScreenRules;
using Torvane::Vector2;

TEST(LevelScreenRulesTest, CameraKeepsItsHeightAndTakesTheScreensAspect)
{
    // The width follows from the kept height of 30 times the screen's aspect: 30 * 320 / 480 = 20
    // and 30 * 768 / 1024 = 22.5.
    const struct {
        Vector2 screen;
        Vector2 expected;
    } cases[] = {
        {Vector2(320, 480), Vector2(20, 30)},
        {Vector2(768, 1024), Vector2(22.5f, 30)},
    };
    for (const auto& c : cases) {
        const Vector2 size = R::cameraSizeForScreen(Vector2(20, 30), c.screen);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.screen.x;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.screen.x;
    }
}

TEST(LevelScreenRulesTest, CellsAcrossStayWithinEightyAndNinety)
{
    // The expected counts match 120 times width over height, held to 80 to 90. 340x480 gives 85
    // unclamped, 320x568 would give about 67 and is raised to 80, and the square screen would give
    // 120 and is cut to 90.
    const struct {
        Vector2 screen;
        int cells;
    } cases[] = {
        {Vector2(320, 480), 80}, {Vector2(320, 568), 80}, {Vector2(768, 1024), 90}, {Vector2(600, 600), 90},
        {Vector2(340, 480), 85},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::gridCellsAcross(c.screen), c.cells) << c.screen.x << "x" << c.screen.y;
}

TEST(LevelScreenRulesTest, MysteryStarNeedsAllTenDucklingsOnBabyLevels)
{
    // Kind 2 wants exactly ten, so 11 fails just as 9 does, while for kind 0 a single duck is
    // enough. A skipped level earns the star even with no ducks.
    const struct {
        int ducks;
        int kind;
        bool skipped;
        bool earned;
    } cases[] = {
        {9, 2, false, false}, {10, 2, false, true}, {11, 2, false, false}, {0, 2, true, true},
        {1, 0, false, true},  {0, 0, false, false}, {0, 1, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::mysteryStarEarned(c.ducks, c.kind, c.skipped), c.earned) << c.ducks << " " << c.kind;
}

TEST(LevelScreenRulesTest, TextScaleGrowsFromOneToTwoBetween320And768Points)
{
    EXPECT_FLOAT_EQ(R::textScaleFactor(320.0f), 1.0f);
    EXPECT_FLOAT_EQ(R::textScaleFactor(200.0f), 1.0f);
    // 544 is 224 of the 448 points between 320 and 768, so the scale is halfway up. Widths outside
    // that range are held at 1 or 2.
    EXPECT_NEAR(R::textScaleFactor(544.0f), 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(R::textScaleFactor(1024.0f), 2.0f);
}

TEST(LevelScreenRulesTest, SliderSpansTheWorldsHeightBothWays)
{
    EXPECT_FLOAT_EQ(R::sliderValueForCamera(-10.0f, -10.0f, 50.0f, 24.0f), 0.0f);
    EXPECT_FLOAT_EQ(R::sliderValueForCamera(50.0f, -10.0f, 50.0f, 24.0f), 1.0f);
    EXPECT_FLOAT_EQ(R::sliderValueForCamera(20.0f, -10.0f, 50.0f, 24.0f), 0.5f);
    // The inverse mapping: a quarter of the 60 units between -10 and 50 is 15, and -10 + 15 = 5.
    EXPECT_FLOAT_EQ(R::cameraYForSlider(0.25f, -10.0f, 50.0f, 24.0f), 5.0f);
    // A world without height must not divide by zero.
    EXPECT_FLOAT_EQ(R::sliderValueForCamera(3.0f, 3.0f, 3.0f, 24.0f), 0.0f);
}

TEST(LevelScreenRulesTest, PullBackHalvesButSnapsTheLastQuarter)
{
    EXPECT_FLOAT_EQ(R::verticalPullBack(1.0f), 0.5f);
    // 0.4 comes back whole, which ends the pull instead of halving for ever. 0.5 still halves, so
    // the switch lies between the two.
    EXPECT_FLOAT_EQ(R::verticalPullBack(0.4f), 0.4f);
    EXPECT_FLOAT_EQ(R::verticalPullBack(-1.0f), -0.5f);
    EXPECT_FLOAT_EQ(R::verticalPullBack(0.5f), 0.25f);
    // Sideways the overshoot always halves: 2, then 1 left, then 0.5 left.
    float overshoot = 2.0f;
    for (float expected : {1.0f, 0.5f, 0.25f, 0.125f}) {
        const float step = R::horizontalPullBack(overshoot);
        EXPECT_FLOAT_EQ(step, expected);
        overshoot -= step;
    }
}

TEST(LevelScreenRulesTest, FocusBoxStaysInsideTheWorld)
{
    // The box is 6.4 by 9.6, so its centre must stay 3.2 from the sides and 4.8 from the bottom
    // and top. That gives the limits 3.2 and 60.8 across, 4.8 and 91.2 up.
    const Vector2 size = Vector2(16, 24) * 0.4f;
    const Vector2 min(0, 0), max(64, 96);
    EXPECT_FLOAT_EQ(R::focusCentre(Vector2(0, 48), size, min, max).x, 3.2f);
    EXPECT_FLOAT_EQ(R::focusCentre(Vector2(64, 48), size, min, max).x, 60.8f);
    const Vector2 bottom = R::focusCentre(Vector2(30, 1), size, min, max);
    // Each axis is clamped on its own: y is lifted from 1 to 4.8 while x, already inside, stays
    // put.
    EXPECT_FLOAT_EQ(bottom.x, 30.0f);
    EXPECT_FLOAT_EQ(bottom.y, 4.8f);
    EXPECT_FLOAT_EQ(R::focusCentre(Vector2(30, 96), size, min, max).y, 91.2f);
}

TEST(LevelScreenRulesTest, IntroHoldsLongerOnTallLevels)
{
    const R::IntroFocus low = R::introFocus(28.0f, 24.0f);
    EXPECT_FLOAT_EQ(low.hold, 1.5f);
    EXPECT_FLOAT_EQ(low.focusTimer, 3.75f);
    EXPECT_FLOAT_EQ(low.duration, 2.5f);
    // With the same 24, going from 28 to 30 crosses into the long hold. The focus timer stays 2.25
    // above the hold in both cases, 1.5 + 2.25 and 3 + 2.25, so the two must change together.
    const R::IntroFocus tall = R::introFocus(30.0f, 24.0f);
    EXPECT_FLOAT_EQ(tall.hold, 3.0f);
    EXPECT_FLOAT_EQ(tall.focusTimer, 5.25f);
}

TEST(LevelScreenRulesTest, BlastShakeFollowsGameSpeedAndStrength)
{
    // Speed divides the cycles and multiplies the duration but leaves the magnitude alone. A weak
    // blast halves all three: at speed 0.5 it has 1.5 / 0.5 = 3 cycles and lasts 0.2 * 0.5 = 0.1.
    const struct {
        bool strong;
        float speed;
        R::BlastShake expected;
    } cases[] = {
        {true, 1.0f, {0.35f, 3.0f, 0.4f}},
        {true, 2.0f, {0.35f, 1.5f, 0.8f}},
        {false, 1.0f, {0.175f, 1.5f, 0.2f}},
        {false, 0.5f, {0.175f, 3.0f, 0.1f}},
    };
    for (const auto& c : cases) {
        const R::BlastShake shake = R::blastShake(c.strong, c.speed);
        EXPECT_FLOAT_EQ(shake.magnitude, c.expected.magnitude);
        EXPECT_FLOAT_EQ(shake.cycles, c.expected.cycles);
        EXPECT_FLOAT_EQ(shake.duration, c.expected.duration);
    }
}

TEST(LevelScreenRulesTest, DuckSlotsFillByKindInOrderAndStopAtTen)
{
    // Three water ducks (kind 1) and one Tolvek duck (kind 3).
    std::array<int, R::kDuckKindCount> goals{0, 3, 0, 1, 0, 0, 0, 0};
    // The index into the goals is the kind written to the slot, and -1 marks a slot left empty.
    std::array<int, R::kDuckSlotCount> expected{1, 1, 1, 3, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(R::duckSlotKinds(goals, 4), expected);

    // More goals than slots: the first ten are shown.
    goals = {4, 0, 0, 0, 0, 0, 8, 0};
    expected = {0, 0, 0, 0, 6, 6, 6, 6, 6, 6};
    EXPECT_EQ(R::duckSlotKinds(goals, 12), expected);

    // The tracker's total caps the slots even when the kinds count more.
    goals = {0, 5, 0, 0, 0, 0, 0, 0};
    expected = {1, 1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(R::duckSlotKinds(goals, 2), expected);
}

TEST(LevelScreenRulesTest, BabyDuckSlotsMakeTwoRowsOfFive)
{
    // The spacing is 1.1 times the duck's size, 11 across and 8.8 between the rows. Slots 5 to 9
    // repeat the x of slots 0 to 4.
    const auto positions = R::babyDuckSlotPositions(Vector2(10, 20), Vector2(10, 8));
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(positions[k].x, 10.0f + 11.0f * k) << k;
        EXPECT_FLOAT_EQ(positions[k].y, 20.0f) << k;
        EXPECT_FLOAT_EQ(positions[k + 5].x, positions[k].x) << k;
        EXPECT_FLOAT_EQ(positions[k + 5].y, 28.8f) << k;
    }
}

namespace {

// Builds a level with its bottom left corner at the origin and no banner. The empty braces
// initialise the flags not set here, so a test only sets the ones it wants on.
R::CameraFitInput fitInput(Vector2 worldMax, Vector2 camera)
{
    R::CameraFitInput in{};
    in.worldMin = Vector2(0, 0);
    in.worldMax = worldMax;
    in.cameraSize = camera;
    in.banner = 0.0f;
    in.cellHeight = 0.8f;
    in.panDuration = 5.0f;
    in.panPreWait = 1.0f;
    return in;
}

} // namespace

TEST(LevelScreenRulesTest, WideLevelWidensTheCameraAndKeepsItsAspect)
{
    const R::CameraFit fit = R::fitCamera(fitInput(Vector2(64, 200), Vector2(48, 72)));
    EXPECT_FLOAT_EQ(fit.cameraSize.x, 64.0f);
    // The height grows by the same 64 / 48 as the width: 72 * 64 / 48 = 96.
    EXPECT_FLOAT_EQ(fit.cameraSize.y, 96.0f);
    EXPECT_FLOAT_EQ(fit.topOffset.x, 0.0f);
    // 120 cells of 0.8 are also 96 high, so the offset comes to zero here.
    EXPECT_FLOAT_EQ(fit.topOffset.y, 96.0f - 120.0f * 0.8f);
    // A level no wider than the camera leaves it and the top offset alone.
    const R::CameraFit narrow = R::fitCamera(fitInput(Vector2(16, 200), Vector2(16, 24)));
    EXPECT_FLOAT_EQ(narrow.cameraSize.x, 16.0f);
    // The formula used for the widened camera would give 24 - 96 = -72, so zero shows that it is
    // not applied to a narrow level.
    EXPECT_FLOAT_EQ(narrow.topOffset.y, 0.0f);
}

TEST(LevelScreenRulesTest, ShortLevelSitsOnItsBottomLessTheBanner)
{
    // The world runs from 2 to 28.9, which is 26.9 high. That is more than the camera's 24, yet
    // still too little to make the level scroll.
    R::CameraFitInput in = fitInput(Vector2(16, 28.9f), Vector2(16, 24));
    in.worldMin = Vector2(0, 2);
    in.banner = 1.5f;
    const R::CameraFit fit = R::fitCamera(in);
    EXPECT_FALSE(fit.scrolls);
    EXPECT_FALSE(fit.pan);
    EXPECT_FLOAT_EQ(fit.position.x, 8.0f);
    // The position is the camera's centre, so taking off half its height gives the bottom edge:
    // 0.5, the world's bottom at 2 less the 1.5 banner.
    EXPECT_FLOAT_EQ(fit.position.y - 12.0f, 2.0f - 1.5f);
}

TEST(LevelScreenRulesTest, TallLevelPansUnlessSkippedOrReplayed)
{
    // The camera's centre can go no nearer than half its height, 12, to either end of the 100 high
    // world.
    const float low = 12.0f, high = 100.0f - 12.0f;
    // Skip and replay each cancel the pan and put the camera straight at the high end. The
    // tutorial flag overrides both, and only the replay drops its pre-wait. Reverse swaps start
    // and end.
    const struct {
        bool skip, reverse, replay, tutorial;
        bool pan;
        float start, end, preWait;
    } cases[] = {
        {false, false, false, false, true, low, high, 1.0f},
        {false, true, false, false, true, high, low, 1.0f},
        {true, false, false, false, false, 0.0f, high, 0.0f},
        {false, false, true, false, false, 0.0f, high, 0.0f},
        // The tutorial pans again on a replay, without the pre-wait.
        {false, false, true, true, true, low, high, 0.0f},
        {true, false, false, true, true, low, high, 1.0f},
    };
    for (const auto& c : cases) {
        R::CameraFitInput in = fitInput(Vector2(16, 100), Vector2(16, 24));
        in.skip = c.skip;
        in.reverse = c.reverse;
        in.replay = c.replay;
        in.tutorial = c.tutorial;
        const R::CameraFit fit = R::fitCamera(in);
        SCOPED_TRACE(testing::Message() << c.skip << c.reverse << c.replay << c.tutorial);
        EXPECT_TRUE(fit.scrolls);
        EXPECT_EQ(fit.pan, c.pan);
        EXPECT_FLOAT_EQ(fit.position.y, c.end);
        // Without a pan the start, duration and pre-wait are not compared, so the zeros in those
        // rows are only fillers.
        if (c.pan) {
            EXPECT_FLOAT_EQ(fit.panStart.y, c.start);
            EXPECT_FLOAT_EQ(fit.panDuration, 5.0f);
            EXPECT_FLOAT_EQ(fit.panPreWait, c.preWait);
        }
    }
}

TEST(LevelScreenRulesTest, MusicByLevelKind)
{
    using A = R::MusicAction;
    // The inputs are filled by position, so reordering the fields of MusicInput would silently
    // change these rows. The first flag wins over the third, and its number less one is the track.
    // In the resume rows 5 wraps by the count 4 to track 1, while a count of 0 leaves 5 as it is.
    // A sixth value of 1 or -1 plays the next track instead, and -1 as a track means none is
    // named.
    const struct {
        R::MusicInput in;
        A action;
        int group;
        int track;
    } cases[] = {
        {{true, 1, false, false, false, 2, 0, 4}, A::PlaySpecific, 7, 0},
        {{true, 2, true, false, false, 2, 0, 4}, A::PlaySpecific, 7, 1},
        {{true, 3, false, false, false, 2, 0, 4}, A::PlaySpecific, 7, 2},
        {{false, 0, true, false, false, 2, 0, 4}, A::PlaySpecific, 3, 0},
        {{false, 0, false, true, false, 2, 0, 4}, A::PlayOneShot, 290, 2},
        {{false, 0, false, false, true, 2, 5, 4}, A::PlayCurrentIfSilent, 2, -1},
        {{false, 0, false, false, false, 2, 5, 4}, A::ResumeOrPlaySpecific, 2, 1},
        {{false, 0, false, false, false, 7, 5, 0}, A::ResumeOrPlaySpecific, 2, 5},
        {{false, 0, false, false, false, 1, 5, 4}, A::PlayNext, 2, -1},
        {{false, 0, false, false, false, -1, 5, 4}, A::PlayNext, 2, -1},
    };
    // Counts from zero, so a failure message gives the table row directly.
    int row = 0;
    for (const auto& c : cases) {
        const R::MusicChoice choice = R::chooseMusic(c.in);
        EXPECT_EQ(choice.action, c.action) << row;
        EXPECT_EQ(choice.group, c.group) << row;
        EXPECT_EQ(choice.track, c.track) << row;
        ++row;
    }
}
