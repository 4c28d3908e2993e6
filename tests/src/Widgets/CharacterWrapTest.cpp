#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Widgets/CharacterWrap.h"
#include "support/UTF8Cases.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The fixture font with an ideographic full stop (advance 5) added, wrapping
// at characters: "a" and "b" advance 5, the space 3.
class CharacterWrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string description = TestSupport::fixtureFontText();
        const std::string chars = "<chars>";
        description.insert(description.find(chars) + chars.size(),
                           "\n    <char id=\"12290\" x=\"0\" y=\"16\" width=\"4\" height=\"6\" xoffset=\"0\" "
                           "yoffset=\"4\" xadvance=\"5\" page=\"0\"/>");
        ASSERT_TRUE(TestSupport::loadFont(font, description));
        font.mWrapMode = Torvane::BitmapFont::WRAP_AT_CHARACTER;
    }
    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
};

TEST_F(CharacterWrapTest, NoLineBeginsWithClosingPunctuationOrTheSpaceItBrokeAt)
{
    const struct {
        const char* text;
        const char* wrapped;
        int lines;
    } cases[] = {
        {"aaaaaa", "aaaa\naa", 2},
        // The font's own wrap would give "aaaa\n。bb": the stop hangs instead.
        {"aaaa。bb", "aaaa。\nbb", 2},
        {"aaaa。 bb", "aaaa。\nbb", 2},
        {"aaaa.bb", "aaaa.\nbb", 2},
        {"aaaa bb", "aaaa\nbb", 2},
        {"aaa bbbb", "aaa\nbbbb", 2}, // no space left at a line's end either
        {"aaaabbbbab", "aaaa\nbbbb\nab", 3},
        {"aa\nbbbbbb", "aa\nbbbb\nbb", 3},
        {"ab。", "ab。", 1},
    };
    for (const auto& c : cases) {
        int lines = 1;
        EXPECT_EQ(Rururuvo::CharacterWrap::wrap(font, lines, c.text, 1.0f, 20.0f), c.wrapped) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST_F(CharacterWrapTest, FontsThatWrapAtWordsWrapAsTheFontDoes)
{
    font.mWrapMode = Torvane::BitmapFont::WRAP_AT_WORD;
    int lines = 1;
    int fontLines = 1;
    EXPECT_EQ(Rururuvo::CharacterWrap::wrap(font, lines, "aaa bbb。 ab", 1.0f, 20.0f),
              font.wrapString(fontLines, "aaa bbb。 ab", 1.0f, 20.0f));
    EXPECT_EQ(lines, fontLines);
}

// Breaks fall between characters: a sequence is never cut, and a malformed
// byte, standing for itself, keeps its place; no byte is lost.
TEST_F(CharacterWrapTest, BreaksNeverCutASequenceNorLoseAByte)
{
    for (const TestSupport::UTF8Case& c : TestSupport::utf8Cases()) {
        const std::string text = "aaa" + c.bytes + "bbbbbb";
        int lines = 1;
        std::string wrapped = Rururuvo::CharacterWrap::wrap(font, lines, text, 1.0f, 12.0f);
        EXPECT_GT(lines, 1) << c.what;
        if (c.valid) {
            EXPECT_NE(wrapped.find(c.bytes.substr(0, c.length)), std::string::npos) << c.what;
        }
        wrapped.erase(std::remove(wrapped.begin(), wrapped.end(), '\n'), wrapped.end());
        EXPECT_EQ(wrapped, text) << c.what;
    }
}

} // namespace
