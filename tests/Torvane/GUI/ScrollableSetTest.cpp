#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Torvane::FingerInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Group;
using Torvane::Widget_ScrollableSet;
using Torvane::Widget_Slider;

// A set at (160, 240) with pages 200 apart.
struct ScrollableSetTest : ::testing::Test {
    ScrollableSetTest() : set(new Widget_ScrollableSet(70, Vector2(160, 240), Vector2(320, 480)))
    {
        set->setDistanceBetween(200);
    }

    void addPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            pages.emplace_back(new Widget_Group(80 + i, Vector2(0, 10), Vector2(320, 480)));
            set->addGroup(pages.back().get());
        }
    }

    // A finger that lands on the set, moves by the steps (one report and one
    // update each) and lifts.
    void swipe(const std::vector<float>& steps, float dt)
    {
        finger.curPosition = finger.lastPosition = Vector2(160, 240);
        set->acceptNewFingerDown(1, &finger);
        ASSERT_TRUE(set->acceptNewFingerEntered(1, &finger));
        for (float step : steps) {
            finger.lastPosition = finger.curPosition;
            finger.curPosition.x += step;
            set->releaseFingerMoved(1, &finger);
            set->update(dt, ret);
        }
        set->releaseFingerUp(1, &finger);
    }

    void settle(int updates)
    {
        for (int i = 0; i < updates; ++i)
            set->update(0.016f, ret);
    }

    std::unique_ptr<Widget_ScrollableSet> set;
    std::vector<std::unique_ptr<Widget_Group>> pages;
    FingerInfo finger;
    Widget::WidgetActionRet ret;
};

TEST_F(ScrollableSetTest, PagesStandSideBySideAndMoveTogether)
{
    addPages(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i]->getWorldPosition(), Vector2(160 + 200 * i, 250)) << i;
        EXPECT_EQ(set->mPageHomeX[i], 160 + 200 * i) << i;
    }
    set->setIndex(2);
    set->update(0.016f, ret);
    EXPECT_EQ(pages[0]->getWorldPosition(), Vector2(-240, 250));
    EXPECT_EQ(pages[2]->getWorldPosition(), Vector2(160, 250));
    // Out-of-range pages are clamped.
    set->setIndex(7);
    EXPECT_EQ(set->getCurrentIndex(), 2);
    set->setIndex(-1);
    EXPECT_EQ(set->getCurrentIndex(), 0);
}

// Where a released set comes to rest. Slow steps carry no fling; a quick
// step does, and turns one page even when it moved less than half a page.
TEST_F(ScrollableSetTest, ReleasedSetSettlesOnAPage)
{
    struct Case {
        const char* name;
        int start;
        std::vector<float> steps;
        float dt;
        int page;
    };
    const Case cases[] = {
        {"260 left, no speed", 0, {-130, -130, 0}, 0.016f, 1},
        {"90 left, no speed", 0, {-90, 0}, 0.016f, 0},
        {"short fling left", 0, {-30}, 0.016f, 1},
        {"short fling right", 2, {30}, 0.016f, 1},
        {"fling left on the last page", 2, {-30}, 0.016f, 2},
        {"fling right on the first page", 0, {30}, 0.016f, 0},
        {"long drag back past the start", 1, {150, 150, 0}, 0.016f, 0},
    };
    for (const Case& c : cases) {
        set.reset(new Widget_ScrollableSet(70, Vector2(160, 240), Vector2(320, 480)));
        set->setDistanceBetween(200);
        pages.clear();
        addPages(3);
        set->setIndex(c.start);
        swipe(c.steps, c.dt);
        // A fling at an end keeps nudging the pages past it long after they
        // have come to rest; that is not moving.
        settle(60);
        EXPECT_EQ(set->getCurrentIndex(), c.page) << c.name;
        EXPECT_FLOAT_EQ(set->mOffset, -200.0f * c.page) << c.name;
        EXPECT_FALSE(set->mMoving) << c.name;
    }
}

TEST_F(ScrollableSetTest, DragPastTheEndsGoesAtHalfSpeed)
{
    addPages(3);
    swipe({40, 40}, 0.016f);
    EXPECT_FLOAT_EQ(set->mOffset, 40.0f);
    set->setIndex(2);
    swipe({-40}, 0.016f);
    EXPECT_FLOAT_EQ(set->mOffset, -420.0f);
}

// A dolly waits a quarter of its time, eases to the target and ends a
// quarter of its time after arriving; a finger cannot start a drag meanwhile.
TEST_F(ScrollableSetTest, DollyWaitsEasesAndEnds)
{
    addPages(3);
    set->dollyFromTo(0, 2, 1.0f);
    FingerInfo other;
    EXPECT_FALSE(set->acceptNewFingerDown(2, &other));
    EXPECT_EQ(set->mHeldFingerId, -1);

    struct Sample {
        int updates;
        float offset;
    };
    // Updates of 0.05 s; the offset is computed before the clock advances.
    const Sample samples[] = {{5, 0.0f}, {6, 0.0f}, {16, -200.0f}, {26, -400.0f}};
    int done = 0;
    for (const Sample& sample : samples) {
        for (; done < sample.updates; ++done)
            set->update(0.05f, ret);
        EXPECT_NEAR(set->mOffset, sample.offset, 0.01f) << sample.updates;
        EXPECT_EQ(set->mDollyTarget, 2) << sample.updates;
    }
    // 0.25 s after arriving.
    for (; done < 31; ++done)
        set->update(0.05f, ret);
    EXPECT_EQ(set->mDollyTarget, -1);
    EXPECT_EQ(set->getCurrentIndex(), 2);
}

TEST_F(ScrollableSetTest, LinkedSliderFollowsThePagesAndDrivesThem)
{
    addPages(3);
    Widget_Slider slider(90, Vector2(160, 400), Vector2(200, 20));
    set->linkSlider(&slider);
    EXPECT_FLOAT_EQ(slider.mStep, 0.005f);
    EXPECT_EQ(slider.mStepCount, 2);
    EXPECT_EQ(slider.mLinkedSet, set.get());

    set->setIndex(1);
    EXPECT_NEAR(slider.getValue(), 0.5f, 0.006f);

    // Pulled past the first page the slider goes below its start.
    set->setIndex(0);
    swipe({40}, 0.016f);
    EXPECT_LT(slider.mHandleFraction, 0.0f);
    settle(60);

    // A slider moved by its finger turns the pages.
    slider.setHandleSize(Vector2(20, 20));
    FingerInfo thumb;
    thumb.curPosition = thumb.lastPosition = Vector2(250, 400);
    ASSERT_TRUE(slider.acceptNewFingerDown(3, &thumb));
    EXPECT_TRUE(slider.update(0.016f, ret));
    EXPECT_EQ(set->getCurrentIndex(), 2);
    EXPECT_NEAR(set->mOffset, -400.0f, 1.0f);
}

// One page gives no page step to divide by: the set and its slider stay at
// the start, with no marks, whatever the finger does.
TEST_F(ScrollableSetTest, OnePageWithALinkedSliderStaysFinite)
{
    addPages(1);
    Widget_Slider slider(90, Vector2(160, 400), Vector2(200, 20));
    const float step = slider.mStep;
    set->linkSlider(&slider);
    EXPECT_EQ(slider.mStepCount, 0);
    EXPECT_FLOAT_EQ(slider.mStep, step);

    swipe({-60, -60}, 0.016f);
    settle(60);
    EXPECT_EQ(set->getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(set->mOffset, 0.0f);
    EXPECT_FALSE(std::isnan(slider.mHandleFraction));
    EXPECT_FLOAT_EQ(slider.getValue(), 0.0f);

    set->dollyFromTo(0, 3, 0.5f);
    settle(60);
    EXPECT_EQ(set->getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(slider.mHandleFraction, 0.0f);

    slider.mHandleFraction = 1.0f;
    set->sliderMoved(&slider);
    EXPECT_EQ(set->getCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(set->mOffset, 0.0f);
}

} // namespace
