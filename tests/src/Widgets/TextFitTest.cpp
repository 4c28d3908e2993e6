#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Widgets/TextFit.h"

#include <gtest/gtest.h>

namespace {

using Torvane::Vector2;

// The fixture font: lines 10 high, "ab " 15 wide at scale 1.
class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText())); }
    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
};

TEST_F(TextFitTest, TheWrappedWordsMeasureWithinTheBox)
{
    const struct {
        const char* text;
        float scale;
        Vector2 box;
    } cases[] = {
        // The font's own search settles 3.55 above this box's height.
        {"ab ab ab ab", 1.0f, {12.0f, 25.0f}},
        {"ab ab ab ab", 1.0f, {40.0f, 12.0f}},
        {"abababab", 2.0f, {20.0f, 100.0f}}, // one word wider than the box
        {"ab", 1.0f, {100.0f, 100.0f}},       // fits as it is
    };
    for (const auto& c : cases) {
        float scale = 0.0f;
        const std::string wrapped = Rururuvo::TextFit::wrapInside(font, scale, c.text, c.scale, c.box);
        const Vector2 size = font.measureString(wrapped, scale);
        EXPECT_LE(size.x, c.box.x + 1e-3f) << c.text;
        EXPECT_LE(size.y, c.box.y + 1e-3f) << c.text;
        EXPECT_LE(scale, c.scale) << c.text;
        EXPECT_GT(scale, 0.0f) << c.text;
    }
    float scale = 0.0f;
    EXPECT_EQ(Rururuvo::TextFit::wrapInside(font, scale, "ab", 1.0f, {100.0f, 100.0f}), "ab");
    EXPECT_FLOAT_EQ(scale, 1.0f) << "words that fit keep their scale";
}

} // namespace
