#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Torvane::FingerInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Group;
using Torvane::Widget_ScrollableGroup;

// A 640 x 800 group behind a 320 x 480 window at (160, 240): the offset runs
// -160..160 on both axes.
struct ScrollableGroupTest : ::testing::Test {
    ScrollableGroupTest()
        : group(new Widget_Group(50, Vector2(160, 240), Vector2(640, 800))),
          window(new Widget_ScrollableGroup(51, Vector2(160, 240), Vector2(320, 480)))
    {
        window->setGroup(group.get());
    }

    // Drags a finger the window holds, one report per step.
    void drag(const Vector2& step, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            finger.lastPosition = finger.curPosition;
            finger.curPosition += step;
            window->releaseFingerMoved(1, &finger);
        }
    }

    void grab()
    {
        finger.curPosition = finger.lastPosition = Vector2(160, 240);
        ASSERT_TRUE(window->acceptNewFingerEntered(1, &finger));
    }

    std::unique_ptr<Widget_Group> group;
    std::unique_ptr<Widget_ScrollableGroup> window;
    FingerInfo finger;
};

TEST_F(ScrollableGroupTest, LimitsFollowTheGroupSize)
{
    EXPECT_EQ(window->mMaxOffset, Vector2(160, 160));
    EXPECT_EQ(window->mMinOffset, Vector2(-160, -160));

    // A group smaller than the window on an axis does not move along it.
    Widget_Group narrow(52, Vector2(160, 240), Vector2(200, 600));
    window->setGroup(&narrow);
    EXPECT_EQ(window->mMaxOffset, Vector2(0, 60));
    EXPECT_EQ(window->mMinOffset, Vector2(0, -60));
}

// Past an edge the group follows at half the finger's speed, and never
// further than 200 points past it.
TEST_F(ScrollableGroupTest, EdgeResistance)
{
    struct Case {
        const char* name;
        Vector2 start;
        Vector2 step;
        int steps;
        Vector2 end;
    };
    const Case cases[] = {
        {"100 past the bottom edge", Vector2(0, 160), Vector2(0, 5), 20, Vector2(0, 210)},
        {"100 past the left edge", Vector2(-160, 0), Vector2(-4, 0), 25, Vector2(-210, 0)},
        {"across the edge", Vector2(0, 150), Vector2(0, 20), 1, Vector2(0, 160)},
        {"far past the edge", Vector2(0, 160), Vector2(0, 7), 200, Vector2(0, 359.5f)},
        {"back from past the edge", Vector2(0, 210), Vector2(0, -10), 5, Vector2(0, 185)},
        {"inside", Vector2(0, 0), Vector2(3, -5), 10, Vector2(30, -50)},
    };
    for (const Case& c : cases) {
        grab();
        window->mOffset = c.start;
        drag(c.step, c.steps);
        EXPECT_NEAR(window->mOffset.x, c.end.x, 1e-3f) << c.name;
        EXPECT_NEAR(window->mOffset.y, c.end.y, 1e-3f) << c.name;
        EXPECT_LE(window->mOffset.y, 360.0f) << c.name;
        window->releaseFingerUp(1, &finger);
    }
}

TEST_F(ScrollableGroupTest, LetGoItCoastsAndSpringsBackInsideTheEdges)
{
    grab();
    window->mOffset = Vector2(0, 160);
    drag(Vector2(0, 5), 20);
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(window->update(0.1f, ret));
    EXPECT_NEAR(window->mVelocity.y, 50.0f, 1e-3f);
    EXPECT_EQ(group->getWorldPosition(), Vector2(160, 240 + 210));

    window->releaseFingerUp(1, &finger);
    // 0.9 x 50 points per second for 0.1 s, then half the way back.
    window->update(0.1f, ret);
    EXPECT_NEAR(window->mOffset.y, (214.5f + 160.0f) * 0.5f, 1e-3f);
    for (int i = 0; i < 40; ++i)
        window->update(0.1f, ret);
    EXPECT_NEAR(window->mOffset.y, 160.0f, 1e-2f);
    EXPECT_NEAR(window->mTimeCoasting, 4.1f, 1e-3f);
}

TEST_F(ScrollableGroupTest, DirectionMaskHoldsAnAxisAlsoDuringADolly)
{
    window->setDirectionMask(Vector2(0, 1));
    grab();
    drag(Vector2(10, 10), 5);
    EXPECT_EQ(window->mOffset, Vector2(0, 50));
    window->releaseFingerUp(1, &finger);

    window->dollyTo(Vector2(-1, -1), 1.0f);
    Widget::WidgetActionRet ret;
    for (int i = 0; i < 5; ++i) {
        window->update(0.1f, ret);
        EXPECT_EQ(window->mOffset.x, 0.0f);
    }
    EXPECT_GT(window->mOffset.y, 50.0f);

    window->snapTo(Vector2(1, 1));
    EXPECT_EQ(window->mOffset, Vector2(0, -160));
}

// A dolly eases from where the group is to the target in the given time;
// fingers do not move the group while it runs.
TEST_F(ScrollableGroupTest, DollyEasesToTheTargetAndIgnoresFingers)
{
    window->dollyTo(Vector2(0, -1), 1.0f);
    Widget::WidgetActionRet ret;
    std::vector<float> offsets;
    grab();
    for (int i = 0; i < 10; ++i) {
        drag(Vector2(0, 50), 1);
        window->update(0.1f, ret);
        offsets.push_back(window->mOffset.y);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(offsets[i], 160.0f * (0.5f - 0.5f * std::cos((i + 1) * 0.1f * 3.14159265f)), 1e-2f) << i;
    EXPECT_EQ(window->mDollyTime, -1.0f);

    // Targets are held inside the limits.
    window->_dollyFromTo(Vector2(0, 0), Vector2(500, -500), 0.5f);
    EXPECT_EQ(window->mDollyTo, Vector2(160, -160));
}

TEST_F(ScrollableGroupTest, SnapToAChildBringsItToTheMiddle)
{
    Widget_Group near(61, Vector2(100, 140), Vector2(10, 10));
    Widget_Group far(62, Vector2(160, 600), Vector2(10, 10));
    group->addWidget(&near);
    group->addWidget(&far);
    window->snapTo(61);
    EXPECT_EQ(window->mOffset, Vector2(60, 100));
    // As far as the limits allow.
    window->snapTo(62);
    EXPECT_EQ(window->mOffset, Vector2(0, -160));
    // An unknown id leaves the group where it is.
    window->snapTo(99);
    EXPECT_EQ(window->mOffset, Vector2(0, -160));
}

struct Focus : Torvane::WidgetManagerEventHandler {
    void handleEvent(int id, const Widget::WidgetActionRet& ret, Widget*) override
    {
        if (ret.valBool)
            pressed.push_back(id);
    }
    void handleFocus(Widget* widget, Torvane::FocusEvent event) override
    {
        if (event == Torvane::FE_FINGER_LOST)
            lost.push_back(widget->getWidgetNameAsInt());
    }
    std::vector<int> pressed;
    std::vector<int> lost;
};

// A finger that lands on a button inside the group goes to the button; once
// it moves the group takes it over and scrolls.
TEST(ScrollableGroupManagerTest, ButtonsInsideStillWorkAndDragsScroll)
{
    Focus focus;
    Torvane::WidgetManager manager(&focus, Vector2(320, 480));
    auto* group = new Widget_Group(50, Vector2(160, 240), Vector2(320, 800));
    auto* button = new Torvane::Widget_PushButton(7, Vector2(160, 240), Vector2(100, 50));
    group->addWidget(button);
    auto* window = new Widget_ScrollableGroup(51, Vector2(160, 240), Vector2(320, 480));
    window->setGroup(group);
    manager.addWidget(group, 10);
    manager.addWidget(button, 5);
    manager.addWidget(window, 0);

    manager.touchDown(1, Vector2(160, 240));
    manager.update(0.016f);
    manager.touchUp(1, Vector2(160, 240));
    manager.update(0.016f);
    EXPECT_EQ(focus.pressed, (std::vector<int>{7}));

    manager.touchDown(2, Vector2(160, 240));
    manager.update(0.016f);
    Vector2 at(160, 240);
    for (int i = 0; i < 4; ++i) {
        manager.touchMoved(2, at + Vector2(0, -10), at);
        at += Vector2(0, -10);
        manager.update(0.016f);
    }
    // The move that handed the finger over only starts the drag.
    EXPECT_EQ(window->mOffset.y, -30.0f);
    EXPECT_EQ(button->getWorldPosition().y, 240.0f - 30.0f);
    manager.touchUp(2, at);
    manager.update(0.016f);
    EXPECT_EQ(focus.pressed, (std::vector<int>{7}));
    EXPECT_EQ(focus.lost, (std::vector<int>{7}));
}

} // namespace
