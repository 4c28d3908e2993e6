/*
 * Checks how a progress bar reports its value and how it turns that value into a fill quad. The
 * reporting test calls updateValue and then update, which hands the value out once. The drawing
 * tests set up a bar, let drawnFill record it in a SpriteBatch, and compare the quad's edges and
 * texture width with numbers worked out from a 200 x 20 bar. Background and fill are told apart by
 * their layers, 1 and 2.
 */
#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_ProgressBar;

TEST(ProgressBarTest, ValueIsClampedAndReportedOncePerUpdate)
{
    struct Case {
        std::vector<float> values;
        float reported;
    };
    // Values outside 0 to 1 are reported as the nearest limit. When two are set before one update,
    // only the last is reported: 0.9 then 0.2 gives 0.2.
    const Case cases[] = {
        {{1.5f}, 1.0f},
        {{-1.0f}, 0.0f},
        {{0.3f}, 0.3f},
        {{0.9f, 0.2f}, 0.2f},
    };
    for (const Case& c : cases) {
        Widget_ProgressBar bar(9, Vector2(160, 100), Vector2(200, 20));
        for (float v : c.values)
            bar.updateValue(v);
        Widget::WidgetActionRet ret;
        EXPECT_TRUE(bar.update(0.016f, ret));
        EXPECT_FLOAT_EQ(ret.valFloat1, c.reported);
        // With no new value since the last report, update has nothing to tell.
        EXPECT_FALSE(bar.update(0.016f, ret));
    }
}

// Edges of the fill in screen points. uvWidth is the share of the texture shown across it: 0.25 is
// a quarter, 5 is five repeats.
struct Fill {
    float left;
    float right;
    float top;
    float bottom;
    float uvWidth;
};

// The fill quad (layer 2) of a bar; the background lies on layer 1.
Fill drawnFill(Widget_ProgressBar& bar)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    bar.draw(&batch);
    const auto& layers = batch.getDrawActions();
    EXPECT_EQ(layers.count(1), 1u);
    // Each edge starts at the far opposite extreme so that the first vertex replaces it. If no
    // fill was drawn these values are returned as they are and match no expected edge.
    Fill fill{1e9f, -1e9f, 1e9f, -1e9f, 0.0f};
    if (layers.count(2) == 0)
        return fill;
    float uvLeft = 1e9f, uvRight = -1e9f;
    for (const auto& vert : layers.at(2).front()->verts) {
        fill.left = std::min(fill.left, vert.position.x);
        fill.right = std::max(fill.right, vert.position.x);
        fill.top = std::min(fill.top, vert.position.y);
        fill.bottom = std::max(fill.bottom, vert.position.y);
        uvLeft = std::min(uvLeft, vert.uv.x);
        uvRight = std::max(uvRight, vert.uv.x);
    }
    fill.uvWidth = uvRight - uvLeft;
    return fill;
}

// A 200 x 20 bar at (160, 100): it spans x 60..260 and y 90..110.
TEST(ProgressBarDrawTest, FillIsAnchoredLeftAndShowsItsTextureByMode)
{
    struct Case {
        const char* name;
        Widget_ProgressBar::FillMode mode;
        float repeatStep;
        float value;
        Fill fill;
    };
    // The right edge is 60 + value x 200, so a quarter ends at 110. Crop shows the same share of
    // the texture as of the bar, and stretch shows all of it. Repeat shows value / step copies:
    // 0.5 / 0.1 = 5 and 1 / 0.25 = 4. A step of 0 cannot be divided by and falls back to one whole
    // texture.
    const Case cases[] = {
        {"crop, a quarter", Widget_ProgressBar::FM_CROP, 0.1f, 0.25f, {60, 110, 90, 110, 0.25f}},
        {"stretch, a half", Widget_ProgressBar::FM_STRETCH, 0.1f, 0.5f, {60, 160, 90, 110, 1.0f}},
        {"repeat, a half in tenths", Widget_ProgressBar::FM_REPEAT, 0.1f, 0.5f, {60, 160, 90, 110, 5.0f}},
        {"repeat, full in quarters", Widget_ProgressBar::FM_REPEAT, 0.25f, 1.0f, {60, 260, 90, 110, 4.0f}},
        {"repeat without a step stretches", Widget_ProgressBar::FM_REPEAT, 0.0f, 0.5f, {60, 160, 90, 110, 1.0f}},
    };
    for (const Case& c : cases) {
        Widget_ProgressBar bar(9, Vector2(160, 100), Vector2(200, 20), TestSupport::fakeTexture(1),
                               TestSupport::fakeTexture(2), 0.0f, c.mode);
        bar.mRepeatStep = c.repeatStep;
        // No update follows before drawing: the new value shows at once, whether or not it has
        // been reported.
        bar.updateValue(c.value);
        const Fill fill = drawnFill(bar);
        EXPECT_NEAR(fill.left, c.fill.left, 1e-3f) << c.name;
        EXPECT_NEAR(fill.right, c.fill.right, 1e-3f) << c.name;
        EXPECT_NEAR(fill.top, c.fill.top, 1e-3f) << c.name;
        EXPECT_NEAR(fill.bottom, c.fill.bottom, 1e-3f) << c.name;
        EXPECT_NEAR(fill.uvWidth, c.fill.uvWidth, 1e-4f) << c.name;
    }
}

// Paddings are fractions of the bar's size; the fill stays between them.
TEST(ProgressBarDrawTest, PaddingsKeepTheFillInsideTheBar)
{
    struct Case {
        float left, right, top, bottom, value;
        Fill fill;
    };
    // 0.1 of 200 takes 20 points off a side and 0.2 of 20 takes 4, giving 80..240 and 94..106. The
    // value then scales the width left between the paddings, not the whole bar: half of 160 is 80,
    // so the last case ends at 160.
    const Case cases[] = {
        {0.1f, 0.1f, 0.2f, 0.2f, 1.0f, {80, 240, 94, 106, 1.0f}},
        {0.1f, 0.0f, 0.0f, 0.0f, 1.0f, {80, 260, 90, 110, 1.0f}},
        {0.0f, 0.2f, 0.5f, 0.0f, 1.0f, {60, 220, 100, 110, 1.0f}},
        {0.1f, 0.1f, 0.0f, 0.0f, 0.5f, {80, 160, 90, 110, 1.0f}},
    };
    for (const Case& c : cases) {
        Widget_ProgressBar bar(9, Vector2(160, 100), Vector2(200, 20));
        bar.setBGTexture(TestSupport::fakeTexture(1));
        bar.setFillTexture(TestSupport::fakeTexture(2));
        bar.setPadding(c.left, c.right, c.top, c.bottom);
        bar.updateValue(c.value);
        const Fill fill = drawnFill(bar);
        const std::string name = "padding " + std::to_string(c.left) + " " + std::to_string(c.right) + " " +
                                 std::to_string(c.top) + " " + std::to_string(c.bottom);
        EXPECT_NEAR(fill.left, c.fill.left, 1e-3f) << name;
        EXPECT_NEAR(fill.right, c.fill.right, 1e-3f) << name;
        EXPECT_NEAR(fill.top, c.fill.top, 1e-3f) << name;
        EXPECT_NEAR(fill.bottom, c.fill.bottom, 1e-3f) << name;
    }
}

// A bar built without textures defaults to stretching, and drawing it leaves the batch empty.
TEST(ProgressBarDrawTest, PlainBarStretchesAndDrawsOnlyWhatItHas)
{
    Widget_ProgressBar bar(9, Vector2(160, 100), Vector2(200, 20));
    EXPECT_EQ(bar.mFillMode, Widget_ProgressBar::FM_STRETCH);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    bar.draw(&batch);
    EXPECT_TRUE(batch.getDrawActions().empty());
}

} // namespace
