#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Torvane::FingerInfo;
using Torvane::Rect;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_NumberSpinner;

TEST(NumberSpinnerTest, EntriesAndSelection)
{
    Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
    ASSERT_EQ(spinner.mEntries.size(), 100u);
    EXPECT_EQ(spinner.mEntries.front(), -1);
    EXPECT_EQ(spinner.mEntries[1], 1);
    EXPECT_EQ(spinner.mEntries.back(), 99);
    EXPECT_FLOAT_EQ(spinner.mMaxSpeed, 420.0f);

    spinner.setSelection(42);
    EXPECT_EQ(spinner.mSelectedIndex, 42);
    spinner.setSelection(300);
    EXPECT_EQ(spinner.mSelectedIndex, 42);

    spinner.setRange(3, 5, false);
    EXPECT_EQ(spinner.mEntries, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(spinner.mSelectedIndex, 0);

    spinner.setNumberRect(10, Rect(1, 1, 1, 1), 2.0f);
    spinner.setNumberRect(-1, Rect(1, 1, 1, 1), 2.0f);
    spinner.setNumberRect(9, Rect(0.9f, 0, 0.1f, 1), 0.5f);
    EXPECT_EQ(spinner.mDigitUVRects[9], Rect(0.9f, 0, 0.1f, 1));
    EXPECT_FLOAT_EQ(spinner.mDigitWidths[9], 0.5f);
}

// Rolling the drum one row at a time (cells 20 high) wraps round the entries
// at both ends; each change of the middle row is reported once.
TEST(NumberSpinnerTest, RollingWrapsRoundTheEntries)
{
    struct Case {
        const char* name;
        bool blank;
        int start;
        float step;
        std::vector<int> reported;
    };
    const Case cases[] = {
        {"up past 99", true, 99, -20, {-1, 1, 2}},
        {"down past 1", true, 1, 20, {-1, 99, 98}},
        {"up past the end without a blank", false, 98, -20, {99, 1, 2}},
    };
    for (const Case& c : cases) {
        Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
        spinner.setRange(1, 99, c.blank);
        spinner.setSelection(c.start);
        FingerInfo finger;
        finger.curPosition = finger.lastPosition = Vector2(100, 100);
        ASSERT_TRUE(spinner.acceptNewFingerDown(1, &finger));
        std::vector<int> reported;
        Widget::WidgetActionRet ret;
        for (size_t i = 0; i < c.reported.size(); ++i) {
            finger.lastPosition = finger.curPosition;
            finger.curPosition.y += c.step;
            spinner.releaseFingerMoved(1, &finger);
            if (spinner.update(0.1f, ret))
                reported.push_back(ret.valInt1);
        }
        EXPECT_EQ(reported, c.reported) << c.name;
        // A resting finger keeps the drum where it is.
        finger.lastPosition = finger.curPosition;
        spinner.releaseFingerStayed(1, &finger);
        EXPECT_FALSE(spinner.update(0.1f, ret)) << c.name;
    }
}

// Held, the speed follows the finger but never beyond 3.5 heights a second;
// let go, it fades, and below 20 points a second the drum stops and settles
// on its row, the offset losing a fifth per update.
TEST(NumberSpinnerTest, SpeedLimitCoastingAndSettling)
{
    Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
    FingerInfo finger;
    finger.curPosition = finger.lastPosition = Vector2(100, 100);
    ASSERT_TRUE(spinner.acceptNewFingerDown(1, &finger));
    finger.curPosition.y += 9;
    spinner.releaseFingerMoved(1, &finger);
    Widget::WidgetActionRet ret;
    spinner.update(0.01f, ret);
    EXPECT_FLOAT_EQ(spinner.mSpeed, 420.0f);
    EXPECT_FLOAT_EQ(spinner.mOffset, 9.0f);
    // A frame without time keeps the speed.
    spinner.update(0.0f, ret);
    EXPECT_FLOAT_EQ(spinner.mSpeed, 420.0f);

    spinner.releaseFingerUp(1, &finger);
    spinner.mSpeed = 19.0f;
    spinner.mOffset = 8.0f;
    spinner.update(0.01f, ret);
    EXPECT_FLOAT_EQ(spinner.mSpeed, 0.0f);
    float expected = (8.0f + 19.0f * 0.95f * 0.01f) * 0.8f;
    EXPECT_NEAR(spinner.mOffset, expected, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(spinner.update(0.01f, ret));
        expected *= 0.8f;
        EXPECT_NEAR(spinner.mOffset, expected, 1e-5f);
    }

    // Faster than the stop speed it coasts on, across rows.
    spinner.mSpeed = 400.0f;
    int changes = 0;
    for (int i = 0; i < 100; ++i)
        changes += spinner.update(0.016f, ret) ? 1 : 0;
    EXPECT_GT(changes, 3);
    EXPECT_EQ(spinner.mSpeed, 0.0f);
}

TEST(NumberSpinnerTest, PaddingThatLeavesNoRoomStopsTheDrum)
{
    Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
    spinner.setPadding(0.0f, 0.5f);
    spinner.mOffset = 30.0f;
    spinner.mSpeed = 100.0f;
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(spinner.update(0.016f, ret));
    EXPECT_EQ(spinner.mSelectedIndex, 0);

    spinner.setPadding(0.0f, 0.0f);
    spinner.setRange(5, 1, false);
    EXPECT_TRUE(spinner.mEntries.empty());
    EXPECT_FALSE(spinner.update(0.016f, ret));
    spinner.mBGTexture = TestSupport::fakeTexture(1);
    spinner.mCellTexture = TestSupport::fakeTexture(2);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    spinner.draw(&batch);
    EXPECT_EQ(batch.getDrawActions().size(), 1u);
}

struct Quad {
    int layer;
    uint32_t texture;
    Vector2 centre;
    Vector2 size;
    float uvLeft;
    float uvTop;
    float uvHeight;
};

std::vector<Quad> drawSpinner(Widget_NumberSpinner& spinner)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    spinner.draw(&batch);
    std::vector<Quad> quads;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second) {
            Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f), uvLow(1e9f, 1e9f), uvHigh(-1e9f, -1e9f);
            for (const auto& vert : action->verts) {
                low = Vector2(std::min(low.x, vert.position.x), std::min(low.y, vert.position.y));
                high = Vector2(std::max(high.x, vert.position.x), std::max(high.y, vert.position.y));
                uvLow = Vector2(std::min(uvLow.x, vert.uv.x), std::min(uvLow.y, vert.uv.y));
                uvHigh = Vector2(std::max(uvHigh.x, vert.uv.x), std::max(uvHigh.y, vert.uv.y));
            }
            quads.push_back({layer.first, action->textureName, (low + high) * 0.5f, high - low, uvLow.x, uvLow.y,
                             uvHigh.y - uvLow.y});
        }
    }
    return quads;
}

// Seven rows of 20 in a window 120 high: the outer rows are cut in half.
// Each value is written in its digits, centred on its row.
TEST(NumberSpinnerDrawTest, RowsAreCutToTheWindowAndShowTheirDigits)
{
    Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
    spinner.mBGTexture = TestSupport::fakeTexture(1);
    spinner.mCellTexture = TestSupport::fakeTexture(2);
    spinner.mDigitTexture = TestSupport::fakeTexture(3);
    for (int d = 0; d < 10; ++d)
        spinner.setNumberRect(d, Rect(d * 0.1f, 0, 0.1f, 1), 0.5f);
    spinner.setSelection(42);

    std::vector<Quad> cells, digits;
    for (const Quad& q : drawSpinner(spinner)) {
        if (q.texture == 2)
            cells.push_back(q);
        if (q.texture == 3)
            digits.push_back(q);
    }
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_NEAR(cells[0].centre.y, 45, 1e-3f);
    EXPECT_NEAR(cells[0].size.y, 10, 1e-3f);
    EXPECT_NEAR(cells[0].uvTop, 0.5f, 1e-5f);
    EXPECT_NEAR(cells[3].centre.y, 100, 1e-3f);
    EXPECT_NEAR(cells[3].size.y, 20, 1e-3f);
    EXPECT_NEAR(cells[6].size.y, 10, 1e-3f);
    EXPECT_NEAR(cells[6].uvHeight, 0.5f, 1e-5f);

    // Rows 39 to 44 have their two digits inside the window; row 45's lie
    // below it. "42" is 17.6 wide: digits 8 wide, 16 high, 8.8 apart.
    ASSERT_EQ(digits.size(), 12u);
    for (const Quad& digit : digits)
        EXPECT_EQ(digit.layer, 2);
    const Quad& four = digits[6];
    const Quad& two = digits[7];
    EXPECT_NEAR(four.uvLeft, 0.4f, 1e-5f);
    EXPECT_NEAR(two.uvLeft, 0.2f, 1e-5f);
    EXPECT_NEAR(four.centre.x, 100 - 4.8f, 1e-3f);
    EXPECT_NEAR(two.centre.x, 100 + 4.0f, 1e-3f);
    EXPECT_NEAR(four.centre.y, 108, 1e-3f);
    EXPECT_NEAR(four.size.y, 16, 1e-3f);

    // The blank entry and the rows around it: 97, 98 and 99 above it have
    // two digits each, 1 and 2 below it one each, the blank none (3's lie
    // below the window).
    spinner.setSelection(-1);
    size_t shown = 0;
    for (const Quad& q : drawSpinner(spinner))
        shown += q.texture == 3 ? 1 : 0;
    EXPECT_EQ(shown, 2u + 2u + 2u + 1u + 1u);
}

TEST(NumberSpinnerDrawTest, MissingTexturesAreSkipped)
{
    Widget_NumberSpinner spinner(21, Vector2(100, 100), Vector2(60, 120));
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    spinner.draw(&batch);
    EXPECT_TRUE(batch.getDrawActions().empty());
}

} // namespace
