/*
 * Drives a wheel that a finger drags along its own vertical axis and checks how movement becomes a
 * position and a smoothed speed. The first test goes through a WidgetManager, whose updates turn
 * the wheel's results into events that Reports collects; the others call the wheel directly with
 * FingerInfo objects they fill in themselves. A held wheel reports on update, while a released one
 * keeps moving without events. The drawing test renders into a SpriteBatch and reads the recorded
 * vertices back, so position, scroll factor and padding can be checked as plain numbers.
 */
#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Torvane::FingerInfo;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_SlideWheel;

// The two vectors grow together, so one index in both of them belongs to the same event.
struct Reports : Torvane::WidgetManagerEventHandler {
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override
    {
        positions.push_back(ret.valFloat1);
        velocities.push_back(ret.valFloat2);
    }
    std::vector<float> positions;
    std::vector<float> velocities;
};

TEST(SlideWheelTest, ReportsEveryFrameWhileHeldAndCoastsSilently)
{
    Reports reports;
    Torvane::WidgetManager manager(&reports, Vector2(320, 480));
    auto* wheel = new Widget_SlideWheel(8, Vector2(160, 240), Vector2(80, 200));
    manager.addWidget(wheel, 0);

    manager.touchDown(1, Vector2(160, 200));
    manager.update(0.1f);
    Vector2 finger(160, 200);
    for (int i = 0; i < 3; ++i) {
        // The manager takes the new position first and the previous one second. The 3 points
        // sideways must not count: the reported positions grow by 10 a frame.
        manager.touchMoved(1, finger + Vector2(3, 10), finger);
        finger += Vector2(3, 10);
        manager.update(0.1f);
    }
    // A resting finger still reports, with the speed easing toward 0.
    manager.update(0.1f);
    // velocity += (10 / 0.1 - velocity) * 0.8 per moving frame.
    EXPECT_EQ(reports.positions, (std::vector<float>{0, 10, 20, 30, 30}));
    // Entry 0 comes from the update after the touch, before any movement. From there the speed
    // goes 80, 80 + 20 * 0.8 = 96, 96 + 4 * 0.8 = 99.2, and the resting frame leaves a fifth of
    // that, 19.84.
    ASSERT_EQ(reports.velocities.size(), 5u);
    EXPECT_NEAR(reports.velocities[1], 80.0f, 1e-3f);
    EXPECT_NEAR(reports.velocities[3], 99.2f, 1e-3f);
    EXPECT_NEAR(reports.velocities[4], 19.84f, 1e-3f);

    // A frame without time keeps the speed it had.
    Widget::WidgetActionRet ret;
    // Called directly, the wheel fills this local ret and the manager's handler hears nothing.
    // With no time passed there is nothing to divide the movement by.
    EXPECT_TRUE(wheel->update(0.0f, ret));
    EXPECT_NEAR(ret.valFloat2, 19.84f, 1e-3f);

    manager.touchUp(1, finger);
    reports.positions.clear();
    manager.update(0.1f);
    manager.update(0.1f);
    EXPECT_TRUE(reports.positions.empty());
    const float v1 = 19.84f * 0.95f;
    const float v2 = v1 * 0.95f;
    // The speed is damped before it moves the wheel, so the first coasting frame already uses v1 =
    // 18.848 and the second v2 = 17.906; the position ends near 33.675.
    EXPECT_NEAR(wheel->mPosition, 30.0f + (v1 + v2) * 0.1f, 1e-3f);
    EXPECT_NEAR(wheel->mVelocity, v2, 1e-3f);
}

// Movement counts along the wheel's own vertical axis.
TEST(SlideWheelTest, MovementAlongTheTurnedAxis)
{
    struct Case {
        float degrees;
        Vector2 move;
        float delta;
    };
    // Turned by 90 degrees the wheel's axis points to negative x, so a move of (-12, 7) counts 12
    // and the 7 across the axis is dropped. At 180 degrees the axis points up and the same
    // downward 12 counts as -12.
    const Case cases[] = {
        {0, Vector2(7, 12), 12},
        {90, Vector2(-12, 7), 12},
        {180, Vector2(7, 12), -12},
    };
    for (const Case& c : cases) {
        Widget_SlideWheel wheel(8, Vector2(160, 240), Vector2(80, 200));
        wheel.setRotation(c.degrees);
        FingerInfo finger;
        finger.curPosition = finger.lastPosition = Vector2(160, 240);
        ASSERT_TRUE(wheel.acceptNewFingerDown(1, &finger));
        finger.curPosition += c.move;
        // False means the wheel keeps hold of the finger.
        EXPECT_FALSE(wheel.releaseFingerMoved(1, &finger));
        EXPECT_NEAR(wheel.mPosition, c.delta, 1e-3f) << c.degrees;
        EXPECT_NEAR(wheel.mLastDelta, c.delta, 1e-3f) << c.degrees;
    }
}

TEST(SlideWheelTest, HoldsOneFingerAndLetsItGoWhenItLeaves)
{
    Widget_SlideWheel wheel(8, Vector2(160, 240), Vector2(80, 200));
    FingerInfo first, second;
    // A finger that slides onto the wheel is held just like one that lands on it, and blocks a
    // second finger.
    EXPECT_TRUE(wheel.acceptNewFingerEntered(1, &first));
    EXPECT_FALSE(wheel.acceptNewFingerDown(2, &second));
    first.curPosition = Vector2(0, 5);
    // Leaving first applies the finger's last movement, 5 down, and then returns true to let it
    // go; that is what frees the wheel for the second finger below.
    EXPECT_TRUE(wheel.releaseFingerLeft(1, &first));
    EXPECT_FLOAT_EQ(wheel.mPosition, 5.0f);
    EXPECT_TRUE(wheel.acceptNewFingerDown(2, &second));
}

struct Strip {
    float top;
    float height;
    float uvTop;
    float uvHeight;
};

// Reduces each draw action to its vertical extent on screen and in the texture, in drawing order.
// Taking the minimum and maximum makes the result independent of vertex order, but also hides
// whether a strip is flipped.
std::vector<Strip> drawWheel(Widget_SlideWheel& wheel)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    wheel.draw(&batch);
    std::vector<Strip> strips;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second) {
            float top = 1e9f, bottom = -1e9f, uvTop = 1e9f, uvBottom = -1e9f;
            for (const auto& vert : action->verts) {
                top = std::min(top, vert.position.y);
                bottom = std::max(bottom, vert.position.y);
                uvTop = std::min(uvTop, vert.uv.y);
                uvBottom = std::max(uvBottom, vert.uv.y);
            }
            strips.push_back({top, bottom - top, uvTop, uvBottom - uvTop});
        }
    }
    return strips;
}

TEST(SlideWheelDrawTest, FlatScrollsTheTextureWarpedRollsItRoundADrum)
{
    Widget_SlideWheel wheel(8, Vector2(160, 240), Vector2(80, 160));
    wheel.mTexture = TestSupport::fakeTexture(3);
    wheel.setScrollFactor(0.01f);
    wheel.mPosition = 25.0f;
    wheel.mUVScale = Vector2(1.0f, 0.5f);

    wheel.mWarp = false;
    // The last two paddings are the vertical ones: the box runs from y 160 to 320, so 10 at each
    // end leaves 170 to 310. The texture starts at 25 * 0.01 = 0.25 and covers the UV scale of
    // 0.5.
    wheel.setPadding(0, 0, 10, 10);
    std::vector<Strip> flat = drawWheel(wheel);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_NEAR(flat[0].top, 170.0f, 1e-3f);
    EXPECT_NEAR(flat[0].height, 140.0f, 1e-3f);
    EXPECT_NEAR(flat[0].uvTop, 0.25f, 1e-5f);
    EXPECT_NEAR(flat[0].uvHeight, 0.5f, 1e-5f);

    wheel.mWarp = true;
    wheel.setPadding(0, 0, 0, 0);
    std::vector<Strip> warped = drawWheel(wheel);
    ASSERT_EQ(warped.size(), 16u);
    float expectedTop = 160.0f;
    // Each strip must start where the one above ended, so gaps and overlaps both fail. The texture
    // is shared out evenly, 0.03125 per strip, and runs backwards: uvTop goes from -0.25 at the
    // first strip to -0.71875 at the last.
    for (size_t i = 0; i < warped.size(); ++i) {
        EXPECT_NEAR(warped[i].top, expectedTop, 1e-3f) << i;
        EXPECT_NEAR(warped[i].uvHeight, 0.5f / 16.0f, 1e-5f) << i;
        EXPECT_NEAR(warped[i].uvTop, -0.25f - i * 0.5f / 16.0f, 1e-5f) << i;
        expectedTop += warped[i].height;
    }
    EXPECT_NEAR(expectedTop, 320.0f, 1e-3f);
    // A cylinder seen from the side: thin at the edges, thickest in the middle.
    EXPECT_NEAR(warped[0].height, warped[15].height, 1e-3f);
    EXPECT_LT(warped[0].height, warped[7].height);
    EXPECT_NEAR(warped[7].height, warped[8].height, 1e-3f);
}

} // namespace
