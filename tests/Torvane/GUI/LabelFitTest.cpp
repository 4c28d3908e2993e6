#include "../Graphics/FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"
#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Torvane::LabelFit;
using Torvane::Vector2;

// The fixture font: letters 5 wide, spaces 3, lines 10 high and no "H", so
// its smallest readable scale is 7 / 10 of a line on the design screen.
class LabelFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
        mSavedConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    }

    void TearDown() override
    {
        Torvane::ScreenCoord::sResConvert = mSavedConvert;
        LabelFit::setLineBreaker(nullptr);
    }

    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
    Vector2 mSavedConvert;
};

TEST_F(LabelFitTest, WordsKeepTheMarginAndBreakTheirLinesBeforeTheyGrowTooSmallToRead)
{
    struct Case {
        const char* name;
        std::string text;
        float scale;
        Vector2 box;
        std::string shown;
        float shownScale;
    };
    const Case cases[] = {
        {"fits with room", "aaaa aaaa", 1.0f, {100, 30}, "aaaa aaaa", 1.0f},
        // 43 wide in 40 less 2 on each side: shrunk, still readable.
        {"shrinks inside the margin", "aaaa aaaa", 1.0f, {40, 30}, "aaaa aaaa", 36.0f / 43.0f},
        {"tall text shrinks by the height", "aaaa", 1.0f, {100, 9}, "aaaa", 0.5f},
        // 89 wide in 46: 0.52 on one line, below 0.7; two lines fit whole.
        {"breaks lines instead", "aaaa aaaa aaaa aaaa", 1.0f, {50, 40}, "aaaa aaaa\naaaa aaaa", 1.0f},
        // A word no break can shorten shrinks as it must.
        {"one long word", std::string(20, 'a'), 1.0f, {50, 40}, std::string(20, 'a'), 0.46f},
        // Two lines would stand smaller than one in so low a box.
        {"breaking would not help", "aaaa aaaa aaaa aaaa", 1.0f, {50, 12}, "aaaa aaaa aaaa aaaa", 46.0f / 89.0f},
        // 135 wide: 0.5 on one line. Broken at the smallest size it would
        // stand at 0.76; broken at full size it fits whole.
        {"breaks at the largest size that fits", "aaaa aaaa aaaa aaaa aaaa aaaa", 1.0f, {72, 60},
         "aaaa aaaa aaaa\naaaa aaaa aaaa", 1.0f},
        // A text meant to be small stays as it is when it fits.
        {"small by design", "aaaa aaaa aaaa aaaa", 0.3f, {50, 40}, "aaaa aaaa aaaa aaaa", 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float scale = 0.0f;
        EXPECT_EQ(LabelFit::fit(font, scale, c.text, c.scale, c.box), c.shown);
        EXPECT_NEAR(scale, c.shownScale, 1e-5f);
    }
}

TEST_F(LabelFitTest, WhatComesBackMeasuresInsideTheBoxLessTheMargin)
{
    const struct {
        const char* text;
        float scale;
        Vector2 box;
    } cases[] = {
        {"ab ab ab ab", 1.0f, {12.0f, 25.0f}},
        {"ab ab ab ab", 1.0f, {40.0f, 12.0f}},
        {"abababab", 2.0f, {20.0f, 100.0f}},
        {"ab ab ab ab ab ab ab ab ab", 1.0f, {30.0f, 200.0f}},
        // No number of steps down from so large a scale reaches the smallest.
        {"ab ab ab ab ab ab ab ab ab", 1e30f, {30.0f, 30.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float scale = 0.0f;
        const std::string shown = LabelFit::fit(font, scale, c.text, c.scale, c.box);
        const Vector2 size = LabelFit::measure(font, shown) * scale;
        const Vector2 room = LabelFit::inner(c.box);
        EXPECT_LE(size.x, room.x + 1e-3f);
        EXPECT_LE(size.y, room.y + 1e-3f);
        EXPECT_GT(scale, 0.0f);
        EXPECT_LE(scale, c.scale);
    }
}

TEST_F(LabelFitTest, AKernedPairKeepsTheMarginAsTheBatchDrawsIt)
{
    // "AV" measures 11 (kerning -2) but the batch steps 7 + 6 = 13 without
    // kerning, from half its measure left of the pen when centred: its ink
    // (A starts 1 in) reaches 13 - 5.5 = 7.5 right of the centre at scale 1.
    float scale = 0.0f;
    EXPECT_EQ(LabelFit::fit(font, scale, "AV", 1.0f, Vector2(17, 30)), "AV");
    const float half = LabelFit::inner(Vector2(17, 30)).x / 2.0f;
    EXPECT_LE(scale * (13.0f - 11.0f / 2.0f), half + 1e-5f);
}

TEST_F(LabelFitTest, TheSmallestSizeAndMarginFollowTheScreen)
{
    EXPECT_NEAR(LabelFit::smallestScale(font), 0.7f, 1e-6f);
    EXPECT_EQ(LabelFit::inner(Vector2(50, 3)), Vector2(46, 0));
    Torvane::ScreenCoord::sResConvert = Vector2(2.0f, 2.5f);
    EXPECT_NEAR(LabelFit::smallestScale(font), 1.4f, 1e-6f);
    EXPECT_EQ(LabelFit::inner(Vector2(50, 30)), Vector2(42, 22));
}

TEST_F(LabelFitTest, FontsOfEitherWrapModeBreakWhereTheBreakerSays)
{
    // Breaks only after "-": the font's own wrap would cut anywhere or nowhere.
    LabelFit::setLineBreaker([](const Torvane::BitmapFont&, int& lines, const std::string& text, float, float,
                                bool) {
        std::string out = text;
        for (size_t at = out.find('-'); at != std::string::npos; at = out.find('-', at + 2)) {
            out.insert(at + 1, "\n");
            ++lines;
        }
        return out;
    });
    for (const int mode : {Torvane::BitmapFont::WRAP_AT_WORD, Torvane::BitmapFont::WRAP_AT_CHARACTER}) {
        font.mWrapMode = mode;
        float scale = 0.0f;
        EXPECT_EQ(LabelFit::fit(font, scale, "aaaaaaa-aaaaaaa", 1.0f, Vector2(50, 40)), "aaaaaaa-\naaaaaaa") << mode;
        EXPECT_FLOAT_EQ(scale, 1.0f) << mode;
    }
}

} // namespace
