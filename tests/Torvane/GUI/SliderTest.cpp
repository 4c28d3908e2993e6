/*
 * Exercises a slider that stores its handle as a fraction of the handle's travel and converts that
 * to a stepped value when asked. The value tests set range, step and fraction directly; the finger
 * tests start from makeSlider(), whose 180 points of travel make the expected fractions easy to
 * work out. One test runs a whole drag through a WidgetManager, with Values collecting the
 * reported numbers. The last one draws into a SpriteBatch and checks the order, place, size and
 * colour of the recorded quads.
 */
#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::FingerInfo;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Slider;

// Keeps the value of each event in arrival order and ignores which widget sent it.
struct Values : Torvane::WidgetManagerEventHandler {
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override { reported.push_back(ret.valFloat1); }
    std::vector<float> reported;
};

// 200 x 20 at (160, 100) with a 20 x 20 handle: the handle's centre travels
// 180 points, from x 70 to x 250.
Widget_Slider* makeSlider()
{
    // The caller takes over the raw pointer: several tests wrap it in a unique_ptr, while the drag
    // test adds it to a manager.
    auto* slider = new Widget_Slider(6, Vector2(160, 100), Vector2(200, 20));
    slider->setHandleSize(Vector2(20, 20));
    return slider;
}

TEST(SliderTest, ValueIsTruncatedToWholeSteps)
{
    struct Case {
        float minimum, maximum, step, fraction, value;
    };
    // The value itself is truncated, not its distance from the minimum: -5 + 0.25 * 10 = -2.5
    // becomes -2, where counting whole steps up from -5 would give -3. With a step of 2.5, 9 is
    // 3.6 steps and becomes 3 * 2.5 = 7.5. The empty range at 0.5 skips the truncation, which
    // would otherwise turn 0.5 into 0.
    const Case cases[] = {
        {0, 10, 1, 0.65f, 6},
        {0, 10, 1, 1.0f, 10},
        {0, 10, 2.5f, 0.9f, 7.5f},
        // Toward zero, also below it.
        {-5, 5, 1, 0.25f, -2},
        {0, 1, 0.25f, 0.99f, 0.75f},
        // An empty range is fixed at its minimum.
        {2, 2, 1, 0.7f, 2},
        {0.5f, 0.5f, 1, 0.3f, 0.5f},
    };
    for (const Case& c : cases) {
        Widget_Slider slider(6, Vector2(160, 100), Vector2(200, 20));
        slider.mMinimum = c.minimum;
        slider.mMaximum = c.maximum;
        slider.mStep = c.step;
        // Written straight into the field, so neither setValue() nor a finger has a part in the
        // result.
        slider.mHandleFraction = c.fraction;
        EXPECT_FLOAT_EQ(slider.getValue(), c.value) << c.minimum << ".." << c.maximum << " at " << c.fraction;
    }
}

TEST(SliderTest, SetValuePlacesTheHandleAtTheSteppedValue)
{
    struct Case {
        float minimum, maximum, step, value, fraction;
    };
    // The value is stepped first and then placed in the range: 6.7 becomes 6, and 6 / 10 = 0.6. An
    // empty range has no width to divide by, so the fraction is 0 whatever value is set.
    const Case cases[] = {
        {0, 10, 1, 6, 0.6f},
        {0, 10, 1, 6.7f, 0.6f},
        // No clamping: a value past the maximum puts the handle past the end.
        {0, 10, 1, 20, 2.0f},
        {-5, 5, 1, 0, 0.5f},
        {2, 2, 1, 2, 0.0f},
        {2, 2, 1, 7, 0.0f},
    };
    for (const Case& c : cases) {
        Widget_Slider slider(6, Vector2(160, 100), Vector2(200, 20));
        slider.mMinimum = c.minimum;
        slider.mMaximum = c.maximum;
        slider.mStep = c.step;
        slider.setValue(c.value);
        EXPECT_FLOAT_EQ(slider.mHandleFraction, c.fraction) << c.minimum << ".." << c.maximum << " set " << c.value;
    }
}

// A maximum move of 1.0 is the whole travel, so by default a finger can take the handle from one
// end to the other in a single report. The grabbing test below relies on that for its jumps.
TEST(SliderTest, DefaultsGiveAThousandSteps)
{
    Widget_Slider slider(6, Vector2(160, 100), Vector2(200, 20));
    EXPECT_EQ(slider.mStepCount, 1000);
    EXPECT_FLOAT_EQ(slider.mMaxMove, 1.0f);
}

// A finger on the handle keeps its offset from the handle's centre; one on
// the track elsewhere makes the handle jump under it.
TEST(SliderTest, GrabbingTheHandleKeepsItsOffsetElsewhereItJumps)
{
    struct Case {
        const char* name;
        Torvane::WidgetOrientation orientation;
        float startFraction;
        Vector2 down;
        float afterDown;
        Vector2 moveTo;
        float afterMove;
    };
    // The fraction is (finger x - offset - 70) / 180. Grabbed at 75 the handle keeps an offset of
    // 5, so moving to 120 gives 45 / 180 = 0.25. At fraction 0.5 the centre is at 160: grabbed at
    // 179 and moved to 188 it ends at 169, or 0.55. After a jump the offset is 0, so 172 gives 102
    // / 180. In landscape the travel runs along y from 10 to 190, and 145 gives 135 / 180 = 0.75.
    const Case cases[] = {
        {"on the handle", Torvane::WO_PORTRAIT, 0.0f, Vector2(75, 105), 0.0f, Vector2(120, 105), 0.25f},
        {"on the track", Torvane::WO_PORTRAIT, 0.0f, Vector2(205, 100), 0.75f, Vector2(250, 100), 1.0f},
        // The handle's full width counts as on it: 19 right of its centre
        // keeps the offset, 21 right makes it jump.
        {"within the handle's width", Torvane::WO_PORTRAIT, 0.5f, Vector2(179, 100), 0.5f, Vector2(188, 100), 0.55f},
        {"past the handle's width", Torvane::WO_PORTRAIT, 0.5f, Vector2(181, 100), 21.0f / 180.0f + 0.5f,
         Vector2(172, 100), 0.5f + 12.0f / 180.0f},
        {"past the end", Torvane::WO_PORTRAIT, 0.5f, Vector2(300, 100), 1.0f, Vector2(0, 100), 0.0f},
        // Landscape: the finger's frame turns with the orientation.
        {"landscape", Torvane::WO_LANDSCAPE_UP, 0.0f, Vector2(160, 145), 0.75f, Vector2(160, 55), 0.25f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Widget_Slider> slider(makeSlider());
        slider->mOrientation = c.orientation;
        slider->mMinimum = 0;
        slider->mMaximum = 1;
        // The step affects only the value, not the fraction: 0.6167 is no multiple of 1/1024, yet
        // the handle must match it within 1e-4.
        slider->mStep = 1.0f / 1024.0f;
        slider->mHandleFraction = c.startFraction;
        FingerInfo finger;
        finger.curPosition = finger.lastPosition = c.down;
        // The position has to be filled in before this call, because the slider compares it with
        // the handle at once to choose between keeping the offset and jumping.
        ASSERT_TRUE(slider->acceptNewFingerDown(1, &finger)) << c.name;
        EXPECT_NEAR(slider->mHandleFraction, c.afterDown, 1e-4f) << c.name;
        finger.curPosition = c.moveTo;
        EXPECT_FALSE(slider->releaseFingerMoved(1, &finger)) << c.name;
        EXPECT_NEAR(slider->mHandleFraction, c.afterMove, 1e-4f) << c.name;
    }
}

TEST(SliderTest, AHandleAsWideAsTheSliderStaysAtTheMinimum)
{
    std::unique_ptr<Widget_Slider> slider(makeSlider());
    // The handle fills the slider, so its travel is 0 and there is no length to divide the
    // finger's position by. The fraction must drop from 0.5 to 0 instead of becoming infinite or
    // NaN.
    slider->setHandleSize(Vector2(200, 20));
    slider->mHandleFraction = 0.5f;
    FingerInfo finger;
    finger.curPosition = finger.lastPosition = Vector2(230, 100);
    slider->acceptNewFingerDown(1, &finger);
    finger.curPosition = Vector2(240, 100);
    slider->releaseFingerMoved(1, &finger);
    EXPECT_EQ(slider->mHandleFraction, 0.0f);
    EXPECT_TRUE(std::isfinite(slider->getValue()));
}

TEST(SliderTest, DisabledOrAlreadyHeldSliderRefusesFingers)
{
    std::unique_ptr<Widget_Slider> slider(makeSlider());
    FingerInfo first, second;
    first.curPosition = second.curPosition = Vector2(160, 100);
    slider->setEnabled(false);
    // A refused finger leaves nothing behind: the same finger is accepted as soon as the slider is
    // enabled again.
    EXPECT_FALSE(slider->acceptNewFingerDown(1, &first));
    slider->setEnabled(true);
    EXPECT_TRUE(slider->acceptNewFingerDown(1, &first));
    EXPECT_FALSE(slider->acceptNewFingerDown(2, &second));
    EXPECT_FALSE(slider->acceptNewFingerEntered(2, &second));
    // reset() drops the held finger without any finger-up call, so the second finger can take
    // over.
    slider->reset();
    EXPECT_TRUE(slider->acceptNewFingerDown(2, &second));
}

// Through the manager: the handle moves at most the maximum move per finger
// report, follows the finger outside the box, reports each change once and
// stops following when the finger lifts.
TEST(SliderTest, DragThroughTheManager)
{
    // Declared before the manager, which keeps a pointer to it, so that it is destroyed after the
    // manager.
    Values values;
    Torvane::WidgetManager manager(&values, Vector2(320, 480));
    Widget_Slider* slider = makeSlider();
    slider->mMinimum = 0;
    slider->mMaximum = 10;
    slider->mStep = 0.5f;
    slider->mMaxMove = 0.1f;
    manager.addWidget(slider, 0);

    // x 250 is the far end of the travel, but the handle gets there only 0.1 per update. Four
    // updates bring it to 0.4, and over a range of 10 that reads 1, 2, 3, 4. The finger does not
    // need to move for the handle to keep catching up.
    manager.touchDown(1, Vector2(250, 100));
    for (int i = 0; i < 4; ++i)
        manager.update(0.016f);
    EXPECT_NEAR(slider->mHandleFraction, 0.4f, 1e-5f);
    EXPECT_EQ(values.reported, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

    // Far outside the box the slider still follows the finger's x.
    values.reported.clear();
    // x 115 stands for (115 - 70) / 180 = 0.25. The first update is limited to 0.3; the second has
    // only 0.05 left and arrives. Each of the three updates is expected to produce an event, so
    // 2.5 appears twice.
    manager.touchMoved(1, Vector2(115, 400), Vector2(250, 100));
    manager.update(0.016f);
    EXPECT_NEAR(slider->mHandleFraction, 0.3f, 1e-5f);
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_NEAR(slider->mHandleFraction, 0.25f, 1e-5f);
    EXPECT_EQ(values.reported, (std::vector<float>{3.0f, 2.5f, 2.5f}));

    manager.touchUp(1, Vector2(115, 400));
    values.reported.clear();
    manager.update(0.016f);
    EXPECT_TRUE(values.reported.empty());
    EXPECT_EQ(slider->mHeldFinger, nullptr);
}

// What a slider drew, one entry per draw call in order.
struct Quad {
    uint32_t texture;
    Vector2 centre;
    Vector2 size;
    Color color;
};

// Reduces each draw action to its bounding box and the colour of its first vertex, which describes
// a quad fully only if it is unrotated and has a single colour. Anything drawn on a layer other
// than 1 fails here.
std::vector<Quad> drawSlider(Widget_Slider& slider)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    slider.draw(&batch);
    std::vector<Quad> quads;
    for (const auto& layer : batch.getDrawActions()) {
        EXPECT_EQ(layer.first, 1);
        for (const SpriteBatch::DrawAction* action : layer.second) {
            Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
            for (const auto& vert : action->verts) {
                low = Vector2(std::min(low.x, vert.position.x), std::min(low.y, vert.position.y));
                high = Vector2(std::max(high.x, vert.position.x), std::max(high.y, vert.position.y));
            }
            quads.push_back({action->textureName, (low + high) * 0.5f, high - low, action->verts.front().color});
        }
    }
    return quads;
}

TEST(SliderDrawTest, StepMarksLineAndHandle)
{
    std::unique_ptr<Widget_Slider> slider(makeSlider());
    slider->mBGTexture = TestSupport::fakeTexture(1);
    slider->mHandleTexture = TestSupport::fakeTexture(2);
    slider->mStepTexture = TestSupport::fakeTexture(3);
    slider->mLineTexture = TestSupport::fakeTexture(4);
    slider->mShowSteps = true;
    // Four steps have five marks, one at each end included, 180 / 4 = 45 apart. With the
    // background, the line and the handle that makes the 8 quads expected below.
    slider->mStepCount = 4;
    slider->setStepSize(Vector2(10, 12));
    slider->mMinimum = 0;
    slider->mMaximum = 4;
    slider->mStep = 1;
    // Must follow the range and the step, which setValue() uses to work out the fraction: 3 of 4
    // is 0.75, so the handle's centre is at 205.
    slider->setValue(3);
    slider->mHighlightedStep = 2;
    slider->mHighlightColor = Color(255, 0, 0, 255);
    // |sin(3t)| = 1: the mark is fully in its highlight.
    Widget::WidgetActionRet ret;
    // Advances the slider's clock to pi / 6, where sin(3t) = sin(pi / 2) = 1. At that peak the
    // highlighted mark is 1.3 times its normal width, 13 instead of 10.
    slider->update(3.14159265f / 6.0f, ret);

    const std::vector<Quad> quads = drawSlider(*slider);
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(quads[0].texture, 1u);
    EXPECT_EQ(quads[0].size, Vector2(200, 20));
    EXPECT_EQ(quads[1].texture, 4u);
    EXPECT_NEAR(quads[1].centre.x, 160, 1e-3f);
    // The line spans the travel of the handle's centre, 180, and not the slider's full width of
    // 200.
    EXPECT_NEAR(quads[1].size.x, 180, 1e-3f);
    EXPECT_NEAR(quads[1].size.y, 4, 1e-3f);
    for (int i = 0; i <= 4; ++i) {
        const Quad& mark = quads[2 + i];
        EXPECT_EQ(mark.texture, 3u);
        EXPECT_NEAR(mark.centre.x, 70 + 45 * i, 1e-3f) << i;
        const bool lit = i == 2;
        EXPECT_NEAR(mark.size.x, lit ? 13 : 10, 1e-3f) << i;
        EXPECT_EQ(mark.color, lit ? Color(255, 0, 0, 255) : Color::White) << i;
    }
    EXPECT_EQ(quads[7].texture, 2u);
    EXPECT_NEAR(quads[7].centre.x, 70 + 180 * 0.75f, 1e-3f);

    // Disabled: all in faint grey. Missing textures are left out.
    slider->setEnabled(false);
    slider->mHighlightedStep = -1;
    slider->mLineTexture = Torvane::SharedPtr<Torvane::Texture>();
    slider->mHandleTexture = Torvane::SharedPtr<Torvane::Texture>();
    const std::vector<Quad> faint = drawSlider(*slider);
    // The background and the five marks are left; the line and the handle lost their textures
    // above.
    ASSERT_EQ(faint.size(), 6u);
    for (const Quad& quad : faint)
        EXPECT_EQ(quad.color, Color(96, 96, 96, 96));
}

} // namespace
