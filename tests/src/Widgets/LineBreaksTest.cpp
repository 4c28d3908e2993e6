#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Widgets/LineBreaks.h"
#include "support/UTF8Cases.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // A kept word stays whole; a kanji keeps the kana after it.
        {"はじめの一歩クリア", {"はじめの", "一歩クリア"}},
        {"チャレンジを満たす。", {"チャレンジを", "満たす。"}},
        // A verb's ending stays with it; a date keeps its number and counters.
        {"6月21日まで開けないでね！", {"6月21日まで", "開けないでね！"}},
        // In Japanese a run of kanji is a word; in Chinese any two may part.
        {"進行状況を保存できません。", {"進行状況を", "保存できません。"}},
        {"画質：最高", {"画", "質：", "最", "高"}},
        // Korean breaks at spaces only; the full stop keeps to its word, a
        // number to its counter, a no-break space to both sides.
        {"물을 채우세요.", {"물을", " ", "채우세요."}},
        {"6월\u00a021일까지 열지", {"6월\u00a021일까지", " ", "열지"}},
        // Never after an opening bracket.
        {"見る「新しい」", {"見る", "「新しい」"}},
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

// Fonts that wrap at words break at spaces alone, as the font would.
TEST(LineBreaksTest, WordsArePiecesInFontsThatWrapAtWords)
{
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"Do not open until June\u00a021!", {"Do", " ", "not", " ", "open", " ", "until", " ", "June\u00a021!"}},
        {"Ne pas ouvrir avant le 21\u00a0juin !", {"Ne", " ", "pas", " ", "ouvrir", " ", "avant", " ", "le", " ",
                                                    "21\u00a0juin !"}},
        {"/tmp/a-b/c is\na file", {"/tmp/a-b/c", " ", "is", "\n", "a", " ", "file"}},
        {"\u201cDo\u201d \u2014 not", {"\u201cDo\u201d", " ", "\u2014", " ", "not"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineBreaks::pieces(c.text, {}, false), c.pieces) << c.text;
}

// The fixture font (advance 5 for letters and "?", space 3) with a slash,
// a full stop and an ideographic full stop added, advance 5. In a font that
// wraps at characters Latin letters wrap as runs, as they do inside
// Japanese text.
class LineBreaksFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string description = TestSupport::fixtureFontText();
        const std::string chars = "<chars>";
        for (const int code : {int('/'), int('.'), 0x3002})
            description.insert(description.find(chars) + chars.size(),
                               "\n    <char id=\"" + std::to_string(code) +
                                   "\" x=\"0\" y=\"16\" width=\"4\" height=\"6\" xoffset=\"0\" yoffset=\"4\" "
                                   "xadvance=\"5\" page=\"0\"/>");
        ASSERT_TRUE(TestSupport::loadFont(font, description));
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

// A path wider than a line breaks between its folders in either kind of
// font; a folder name wider than a whole line is cut inside only when asked.
TEST_F(LineBreaksFontTest, APathBreaksBetweenItsPartsBeforeInsideOne)
{
    const struct {
        const char* text;
        bool cutWide;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab /abc/def/ghi.", true, {"ab /abc/", "def/ghi."}},
        {"ab /abcdefghijk/de", false, {"ab /", "abcdefghijk/", "de"}},
        {"ab /abcdefghijk/de", true, {"ab /", "abcdefgh", "ijk/de"}},
        // A path that fits a line moves down whole; a slash alone is no path.
        {"abcd /abc/d", true, {"abcd", "/abc/d"}},
        {"ab / cd", true, {"ab / cd"}},
    };
    for (const int mode : {Torvane::BitmapFont::WRAP_AT_WORD, Torvane::BitmapFont::WRAP_AT_CHARACTER}) {
        font.mWrapMode = mode;
        for (const auto& c : cases) {
            int count = 1;
            EXPECT_EQ(lines(LineBreaks::wrap(font, count, c.text, 1.0f, 40.0f, c.cutWide)), c.lines)
                << c.text << " in mode " << mode;
            EXPECT_EQ(count, static_cast<int>(c.lines.size())) << c.text;
        }
    }
}

// Breaks fall between characters: a sequence is never cut, and a malformed
// byte, standing for itself, keeps its place; no byte is lost.
TEST_F(LineBreaksFontTest, BreaksNeverCutASequenceNorLoseAByte)
{
    for (const TestSupport::UTF8Case& c : TestSupport::utf8Cases()) {
        const std::string text = "aaa" + c.bytes + "bbbbbb";
        int count = 1;
        std::string wrapped = LineBreaks::wrap(font, count, text, 1.0f, 12.0f, true);
        EXPECT_GT(count, 1) << c.what;
        if (c.valid) {
            EXPECT_NE(wrapped.find(c.bytes.substr(0, c.length)), std::string::npos) << c.what;
        }
        wrapped.erase(std::remove(wrapped.begin(), wrapped.end(), '\n'), wrapped.end());
        EXPECT_EQ(wrapped, text) << c.what;
    }
}

} // namespace
