/*
 * Feeds a colour picker one finger by hand, with no manager in between, and reads the choice back
 * through update. The fixture sets columns, rows, edge amount and padding first and then calls
 * _setupColorSwatches, which derives the swatch colours and size from them. A finger call only
 * stores a choice; update hands it out once, with the swatch index in valInt1 and valBool telling
 * whether the choice is final.
 */
#include "Graphics/GUI/Widget_ColorPicker.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Torvane::Color;
using Torvane::FingerInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_ColorPicker;

void expectColor(const Color& actual, int r, int g, int b)
{
    // Half of 255 is not a whole number, so a channel may land on 127 or 128; one step of
    // difference is accepted, while alpha must match exactly.
    EXPECT_LE(std::abs(actual.r - r), 1) << "red";
    EXPECT_LE(std::abs(actual.g - g), 1) << "green";
    EXPECT_LE(std::abs(actual.b - b), 1) << "blue";
    EXPECT_EQ(actual.a, 255);
}

// 4 columns (red, green at 120 degrees, blue at 240, grey) by 5 rows, 10 points
// of padding: swatches 50 x 40 in a 220 x 220 picker centred at (200, 200).
class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker.mColumns = 4;
        picker.mRows = 5;
        picker.mEdgeAmount = 0.5f;
        picker.mEdgePadding = 10;
        picker._setupColorSwatches();
    }

    // Swatches lie row by row, so row 2, column 3 is entry 4 * 2 + 3 = 11.
    const Color& at(int row, int column) { return picker.mSwatchColors[static_cast<size_t>(4 * row + column)]; }

    bool touch(Vector2 position)
    {
        finger.curPosition = position;
        return picker.acceptNewFingerDown(0, &finger);
    }

    Widget_ColorPicker picker{1, Vector2(200, 200), Vector2(220, 220)};
    FingerInfo finger;
    Widget::WidgetActionRet ret;
};

TEST_F(ColorPickerTest, RowsFadeTowardWhiteAtTheTopAndBlackAtTheBottom)
{
    ASSERT_EQ(picker.mSwatchColors.size(), 20u);
    EXPECT_EQ(picker.mSwatchSize, Vector2(50, 40));
    expectColor(at(2, 0), 255, 0, 0);
    expectColor(at(2, 1), 0, 255, 0);
    expectColor(at(2, 2), 0, 0, 255);
    expectColor(at(0, 0), 255, 127, 127);
    expectColor(at(4, 0), 127, 0, 0);
    // The grey column runs all the way from white to black, although the edge amount of 0.5 takes
    // a hue only half way.
    expectColor(at(0, 3), 255, 255, 255);
    expectColor(at(2, 3), 127, 127, 127);
    expectColor(at(4, 3), 0, 0, 0);
}

TEST_F(ColorPickerTest, FingerSelectsTheSwatchUnderIt)
{
    // Grid from (100, 100); column 2 spans x 200..250, row 3 spans y 220..260.
    EXPECT_TRUE(touch(Vector2(225, 230)));
    ASSERT_TRUE(picker.update(0, ret));
    EXPECT_TRUE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 4 * 3 + 2);
    EXPECT_FALSE(picker.update(0, ret)) << "reported once";

    finger.curPosition = Vector2(400, 400);
    EXPECT_FALSE(picker.releaseFingerMoved(0, &finger));
    EXPECT_FALSE(picker.update(0, ret)) << "outside the grid changes nothing";
}

TEST_F(ColorPickerTest, FireOnUpReportsTheChoiceOnlyWhenLifted)
{
    picker.mFireOnUp = true;
    touch(Vector2(105, 105));
    ASSERT_TRUE(picker.update(0, ret));
    EXPECT_FALSE(ret.valBool);
    EXPECT_EQ(ret.valInt1, 0);
    picker.releaseFingerUp(0, &finger);
    ASSERT_TRUE(picker.update(0, ret));
    EXPECT_TRUE(ret.valBool);
}

TEST(ColorPickerSetupTest, IncompleteGridHasNoSwatchesAndIgnoresFingers)
{
    Widget_ColorPicker picker(1, Vector2(200, 200), Vector2(220, 220));
    // Minus one column times minus one row is 1, so a check of the product alone would let a
    // swatch through; each count has to be positive by itself.
    for (int columns : {-1, 0, 1}) {
        picker.mColumns = columns;
        picker.mRows = -1;
        picker._setupColorSwatches();
        EXPECT_TRUE(picker.mSwatchColors.empty());
    }
    FingerInfo finger;
    finger.curPosition = Vector2(200, 200);
    EXPECT_TRUE(picker.acceptNewFingerDown(0, &finger));
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(picker.update(0, ret));

    // A lone swatch is the top of the grey column, hence white.
    picker.mRows = 1;
    picker.mColumns = 1;
    picker._setupColorSwatches();
    ASSERT_EQ(picker.mSwatchColors.size(), 1u);
    expectColor(picker.mSwatchColors[0], 255, 255, 255);
}

} // namespace
