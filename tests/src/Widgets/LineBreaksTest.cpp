#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Widgets/LineBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::LineBreaks;
using Torvane::Vector2;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

TEST(LineBreaksTest, PiecesHoldWhatALineMustNotSplit)
{
    const std::vector<std::string> kept = {"一歩"};
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        // A kept word and a run of katakana stay whole.
        {"はじめの一歩クリア", {"はじめの", "一歩", "クリア"}},
        // Kana runs across both syllabaries; closing punctuation stays behind.
        {"チャレンジを満たす。", {"チャレンジを", "満", "たす。"}},
        // Korean breaks at spaces only; the full stop keeps to its word.
        {"물을 채우세요.", {"물을", " ", "채우세요."}},
        // Between Han characters a line may break, never before a colon.
        {"画質：最高", {"画", "質：", "最", "高"}},
        // Never after an opening bracket.
        {"「新しい」", {"「新", "しい」"}},
        // A space before closing punctuation is no break either.
        {"une histoire arrive !", {"une", " ", "histoire", " ", "arrive !"}},
        // Latin letters and digits keep together inside Japanese.
        {"Lv.3 クリア", {"Lv.3", " ", "クリア"}},
        {"上\n下", {"上", "\n", "下"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineBreaks::pieces(c.text, kept), c.pieces) << c.text;
}

// The fixture font has Latin letters only (advance 5, space 3, "?" 5); in a
// font that wraps at characters they wrap as runs, as they do inside
// Japanese text.
class LineBreaksFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
        font.mWrapMode = Torvane::BitmapFont::WRAP_AT_CHARACTER;
    }
    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
};

TEST_F(LineBreaksFontTest, WrapsBetweenPiecesAndSplitsOnlyWhatCannotFit)
{
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"abcd ab abcd?", 30.0f, {"abcd", "ab", "abcd?"}},
        // The question mark may hang past the width rather than stand alone.
        {"aaaaaa?", 30.0f, {"aaaaaa?"}},
        // A run longer than the line is split, still not before the mark.
        {"aaaaaaaa?", 30.0f, {"aaaaaa", "aa?"}},
        {"ab\ncd", 100.0f, {"ab", "cd"}},
    };
    for (const auto& c : cases) {
        int count = 1;
        const std::string wrapped = LineBreaks::wrap(font, count, c.text, 1.0f, c.width, true);
        EXPECT_EQ(lines(wrapped), c.lines) << c.text;
        EXPECT_EQ(count, static_cast<int>(c.lines.size())) << c.text;
    }
}

TEST_F(LineBreaksFontTest, ARunWiderThanTheLineIsCutOnlyWhenAsked)
{
    const struct {
        bool cutWide;
        std::vector<std::string> lines;
    } cases[] = {
        {false, {"ab", "abcdefg"}},
        {true, {"ab", "abcd", "efg"}},
    };
    for (const auto& c : cases) {
        int count = 1;
        EXPECT_EQ(lines(LineBreaks::wrap(font, count, "ab abcdefg", 1.0f, 20.0f, c.cutWide)), c.lines) << c.cutWide;
    }
}

} // namespace
