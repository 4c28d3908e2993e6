/*
 * Tests a button that spends a time budget while it is switched on. A press toggles it, and update
 * takes the elapsed time off mRemainingTime and reports the state in valInt1, the time left in
 * valFloat1 and its share of mMaxTime in valFloat2, with valBool marking the update that follows a
 * press. The button has to be enabled and given time before a press can start it.
 */
#include "Graphics/GUI/Widget_TimedButton.h"

#include <gtest/gtest.h>

namespace {

using Torvane::FingerInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_TimedButton;

class TimedButtonTest : public ::testing::Test {
protected:
    bool press() { return button.acceptNewFingerDown(0, &finger); }

    Widget_TimedButton button{1, Vector2(50, 50), Vector2(40, 40)};
    FingerInfo finger;
    Widget::WidgetActionRet ret;
};

TEST_F(TimedButtonTest, StartsDisabledAndRefusesFingers)
{
    EXPECT_FALSE(press());
    button.setEnabled(true);
    // The button has a flag of its own, mButtonEnabled, which decides whether it takes a finger;
    // mEnabled does not stand for it.
    EXPECT_TRUE(button.mEnabled) << "the base flag is not the button's own";
    EXPECT_TRUE(press());
}

TEST_F(TimedButtonTest, PressWithoutTimeLeftIsTakenButReportsNothing)
{
    button.setEnabled(true);
    button.mMaxTime = 4.0f;
    EXPECT_TRUE(press());
    EXPECT_FALSE(button.mActive);
    EXPECT_FALSE(button.update(0.1f, ret));
}

TEST_F(TimedButtonTest, RunsTheBudgetDownAndDisablesItselfWhenSpent)
{
    button.setEnabled(true);
    button.mMaxTime = 4.0f;
    button.mRemainingTime = 2.0f;
    ASSERT_TRUE(press());

    // The first update after the press already costs its time: 2.0 - 0.5 leaves 1.5, a share of
    // 0.375.
    ASSERT_TRUE(button.update(0.5f, ret));
    EXPECT_TRUE(ret.valBool) << "the press itself";
    EXPECT_EQ(ret.valInt1, 1);
    EXPECT_FLOAT_EQ(ret.valFloat1, 1.5f);
    EXPECT_FLOAT_EQ(ret.valFloat2, (2.0f - 0.5f) / 4.0f);

    // A cleared result keeps the press reported above from being read again as this update's
    // valBool.
    ret = Widget::WidgetActionRet();
    ASSERT_TRUE(button.update(0.5f, ret));
    EXPECT_FALSE(ret.valBool);
    ASSERT_TRUE(button.update(0.5f, ret));
    EXPECT_TRUE(button.mButtonEnabled);

    // The fourth half second brings 2.0 down to 0. This last update still reports, and afterwards
    // the button is disabled and refuses fingers.
    ASSERT_TRUE(button.update(0.5f, ret)) << "two seconds after the press";
    EXPECT_EQ(ret.valInt1, 0);
    EXPECT_FLOAT_EQ(ret.valFloat1, 0.0f);
    EXPECT_FALSE(button.mButtonEnabled);
    EXPECT_FALSE(button.update(0.5f, ret));
    EXPECT_FALSE(press());
}

TEST_F(TimedButtonTest, SecondPressStopsAndKeepsTheTimeLeft)
{
    button.setEnabled(true);
    button.mMaxTime = 4.0f;
    button.mRemainingTime = 3.0f;
    press();
    button.update(1.0f, ret);
    press();
    // The update that reports the stop still charges its time: 3.0 - 1.0 - 0.25 = 1.75. The one
    // after it charges nothing.
    ASSERT_TRUE(button.update(0.25f, ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 0);
    EXPECT_FALSE(button.update(1.0f, ret));
    EXPECT_FLOAT_EQ(button.mRemainingTime, 1.75f);
    EXPECT_TRUE(button.mButtonEnabled);

    button.setEnabled(false);
    EXPECT_FALSE(button.mActive);
}

TEST_F(TimedButtonTest, WithoutAMaximumTheFractionIsZeroNotNaN)
{
    button.setEnabled(true);
    // mMaxTime is left as constructed, so the share has no maximum to be divided by and must come
    // out as 0.
    button.mRemainingTime = 1.0f;
    press();
    ASSERT_TRUE(button.update(0.1f, ret));
    EXPECT_FLOAT_EQ(ret.valFloat2, 0.0f);
}

TEST_F(TimedButtonTest, BlinkCounterCyclesThroughSixteenFrames)
{
    button.setEnabled(true);
    button.mMaxTime = 100.0f;
    button.mRemainingTime = 100.0f;
    press();
    // The budget of 100 is far above the 0.17 used here, so the button stays active throughout.
    // The counter wraps to 0 on update 16 and reads 1 on the next.
    for (int frame = 1; frame <= 16; ++frame)
        button.update(0.01f, ret);
    EXPECT_EQ(button.mBlinkCounter, 0);
    button.update(0.01f, ret);
    EXPECT_EQ(button.mBlinkCounter, 1);
}

} // namespace
