/*
 * Turns a round spinner with fingers passed to it directly, without a WidgetManager. A finger must
 * first be accepted on the disc; its moves then add the angle swept about the centre to the
 * spinner's angle, and update() derives a speed from that turn. While held the spinner reports
 * angle and speed, and after release it coasts on the damped speed without reporting.
 */
#include "Graphics/GUI/Widget_Spinner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Torvane::FingerInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Spinner;

// An 80 x 80 spinner at (100, 100): its disc has radius 40.
TEST(SpinnerTest, TakesOnlyFingersOnItsDisc)
{
    struct Case {
        Vector2 at;
        bool taken;
    };
    // The rim itself counts, at a distance of exactly 40. (135, 135) is only 35 away on each axis,
    // but 49.5 from the centre.
    const Case cases[] = {
        {Vector2(100, 100), true},
        {Vector2(140, 100), true},
        {Vector2(100, 60), true},
        // Inside the box, outside the disc.
        {Vector2(135, 135), false},
        {Vector2(61, 139), false},
    };
    for (const Case& c : cases) {
        // Two spinners, because one that took the finger through the first call would refuse it in
        // the second.
        Widget_Spinner down(3, Vector2(100, 100), Vector2(80, 80));
        Widget_Spinner entered(3, Vector2(100, 100), Vector2(80, 80));
        FingerInfo finger;
        finger.curPosition = c.at;
        EXPECT_EQ(down.acceptNewFingerDown(1, &finger), c.taken) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(entered.acceptNewFingerEntered(1, &finger), c.taken) << c.at.x << ", " << c.at.y;
        FingerInfo second;
        second.curPosition = Vector2(100, 100);
        // A refused finger leaves the spinner free, so the second one gets in exactly when the
        // first did not.
        EXPECT_EQ(down.acceptNewFingerDown(2, &second), !c.taken);
    }
}

// The turn is the angle swept about the centre, limited to a quarter turn.
TEST(SpinnerTest, TurnsByTheSweptAngle)
{
    // A point on the rim 30 degrees round from the right; 0.5235988 is pi / 6.
    const float r30x = 100 + 40 * std::cos(0.5235988f);
    const float r30y = 100 + 40 * std::sin(0.5235988f);
    struct Case {
        const char* name;
        Vector2 last;
        Vector2 now;
        float turn;
    };
    // With y pointing down, a turn from right to below is positive. (60, 101) lies about 178.6
    // degrees round, which is cut to 90; at exactly 180 the direction would be ambiguous.
    const Case cases[] = {
        {"right to below", Vector2(140, 100), Vector2(100, 140), 90},
        {"below to right", Vector2(100, 140), Vector2(140, 100), -90},
        {"thirty degrees", Vector2(140, 100), Vector2(r30x, r30y), 30},
        {"half a turn counts a quarter", Vector2(140, 100), Vector2(60, 101), 90},
        {"at rest", Vector2(120, 100), Vector2(120, 100), 0},
        {"along a radius", Vector2(110, 100), Vector2(139, 100), 0},
    };
    for (const Case& c : cases) {
        Widget_Spinner spinner(3, Vector2(100, 100), Vector2(80, 80));
        spinner.mAngle = 10;
        FingerInfo finger;
        finger.curPosition = c.last;
        ASSERT_TRUE(spinner.acceptNewFingerDown(1, &finger)) << c.name;
        finger.lastPosition = c.last;
        finger.curPosition = c.now;
        EXPECT_FALSE(spinner.releaseFingerMoved(1, &finger)) << c.name;
        EXPECT_NEAR(spinner.mLastTurn, c.turn, 0.01f) << c.name;
        EXPECT_NEAR(spinner.mAngle, 10 + c.turn, 0.01f) << c.name;
    }
}

TEST(SpinnerTest, ReportsWhileHeldAndCoastsSilently)
{
    Widget_Spinner spinner(3, Vector2(100, 100), Vector2(80, 80));
    FingerInfo finger;
    finger.curPosition = finger.lastPosition = Vector2(140, 100);
    ASSERT_TRUE(spinner.acceptNewFingerDown(1, &finger));
    finger.curPosition = Vector2(100, 140);
    spinner.releaseFingerMoved(1, &finger);
    Widget::WidgetActionRet ret;
    // 90 degrees in 0.5 s is 180 degrees per second, taken over in full without smoothing.
    EXPECT_TRUE(spinner.update(0.5f, ret));
    EXPECT_NEAR(ret.valFloat1, 90.0f, 0.01f);
    EXPECT_NEAR(ret.valFloat2, 180.0f, 0.01f);
    // A frame without time keeps the speed.
    EXPECT_TRUE(spinner.update(0.0f, ret));
    EXPECT_NEAR(ret.valFloat2, 180.0f, 0.01f);

    // Leaving the disc's box turns by the last movement and lets go.
    finger.lastPosition = finger.curPosition;
    finger.curPosition = Vector2(60, 100);
    // From below the centre to its left is another 90 degrees, added before the finger is
    // released.
    EXPECT_TRUE(spinner.releaseFingerLeft(1, &finger));
    EXPECT_NEAR(spinner.mAngle, 180.0f, 0.01f);
    EXPECT_FALSE(spinner.update(0.5f, ret));
    // The speed is damped first, 180 * 0.95 = 171, and the damped speed then turns the spinner by
    // 171 * 0.5 = 85.5.
    EXPECT_NEAR(spinner.mSpeed, 171.0f, 0.01f);
    EXPECT_NEAR(spinner.mAngle, 180.0f + 85.5f, 0.01f);
}

} // namespace
