/*
 * Exercises a bitmap font from reading its XML description through looking up glyphs and measuring
 * strings to wrapping and fitting text in a box. Most tests share one font loaded from a small
 * fixture description, and damaged variants are made by replacing pieces of that text. A load
 * either replaces the whole font or leaves it as it was. Measuring is the base for the rest:
 * wrapping compares measured widths with a limit, and fitting wraps and measures again while it
 * searches for a scale.
 */
#include "FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Torvane::BitmapFont;
using Torvane::Vector2;
using TestSupport::fixtureFontText;
using TestSupport::loadFont;

// Replaces the first match only. A piece that is not found fails the test, since the case would
// otherwise run on an unchanged description and prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class BitmapFontTest : public ::testing::Test {
protected:
    // Only the description is loaded and no page textures are added, which is enough for measuring
    // and wrapping.
    void SetUp() override { ASSERT_TRUE(loadFont(font, fixtureFontText())); }

    TestSupport::QuietLogger quiet;
    BitmapFont font;
};

TEST_F(BitmapFontTest, ReadsMetricsAndGlyphRectanglesInTextureCoordinates)
{
    EXPECT_EQ(font.getFaceName(), "Fixture Sans");
    EXPECT_FLOAT_EQ(font.getLineHeight(), 10.0f);
    EXPECT_FLOAT_EQ(font.getBase(), 8.0f);
    ASSERT_EQ(font.getPageFiles().size(), 2u);
    EXPECT_EQ(font.getPageFiles()[1], "fixture_1.png");

    unsigned index = 0;
    const BitmapFont::GlyphInfo* a = font.getGlyph(index, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, 65u);
    // Pixel positions are divided by the page size of 64 x 32, while size, offset and advance stay
    // in pixels.
    EXPECT_FLOAT_EQ(a->textureRect.position.x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(a->textureRect.position.y, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(a->textureRect.size.x, 6.0f / 64.0f);
    EXPECT_FLOAT_EQ(a->textureRect.size.y, 8.0f / 32.0f);
    EXPECT_EQ(a->size, Vector2(6.0f, 8.0f));
    EXPECT_EQ(a->offset, Vector2(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(a->advance, 7.0f);
}

TEST_F(BitmapFontTest, MeasuresStrings)
{
    struct Case {
        const char* text;
        float scale;
        Vector2 size;
    };
    // Width is the sum of advances plus kerning, for the widest line; height is the number of
    // lines times 10. In "ab\nabcd\ra" the middle line of four letters gives 20, and three lines
    // give 30. A character without a glyph adds no width here, although getGlyph answers it with a
    // question mark.
    const Case cases[] = {
        {"", 1.0f, {0.0f, 0.0f}},
        {"a", 1.0f, {5.0f, 10.0f}},
        {"a\n", 1.0f, {5.0f, 20.0f}},          // a trailing line break is a further line
        {"AV", 1.0f, {11.0f, 10.0f}},          // 7 - 2 + 6: kerning applies
        {"VA", 1.0f, {13.0f, 10.0f}},          // the pair is ordered
        {"AV", 2.0f, {22.0f, 20.0f}},
        {"ab\nabcd\ra", 1.0f, {20.0f, 30.0f}}, // widest line; CR breaks too
        {"a\u2028b", 1.0f, {5.0f, 20.0f}},
        {"a\u2603b", 1.0f, {10.0f, 10.0f}},    // no glyph: adds nothing
        {"\u00e9\u20ac", 1.0f, {13.0f, 10.0f}}, // two- and three-byte characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.measureString(c.text, c.scale), c.size) << c.text << " at " << c.scale;
}

TEST_F(BitmapFontTest, MeasuresCharacters)
{
    EXPECT_EQ(font.measureCharacter('A', 2.0f), Vector2(14.0f, 20.0f));
    // A line break has the height of a line but no width; a character without a glyph has neither.
    EXPECT_EQ(font.measureCharacter('\n', 2.0f), Vector2(0.0f, 20.0f));
    EXPECT_EQ(font.measureCharacter(BitmapFont::LINE_SEPARATOR, 1.0f), Vector2(0.0f, 10.0f));
    EXPECT_EQ(font.measureCharacter(0x2603, 1.0f), Vector2(0.0f, 0.0f));
}

TEST_F(BitmapFontTest, DrawScaleScalesMetricsButNotTextureCoordinates)
{
    BitmapFont half;
    // The attribute is slipped in behind an existing one, so the rest of the description is the
    // same as the fixture's.
    ASSERT_TRUE(loadFont(half, replaced(fixtureFontText(), "pages=\"2\"", "pages=\"2\" drawScale=\"0.5\"")));
    EXPECT_FLOAT_EQ(half.getLineHeight(), 5.0f);
    EXPECT_FLOAT_EQ(half.getBase(), 4.0f);
    unsigned index = 0;
    const BitmapFont::GlyphInfo* a = half.getGlyph(index, "A");
    EXPECT_EQ(a->size, Vector2(3.0f, 4.0f));
    EXPECT_EQ(a->offset, Vector2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(a->advance, 3.5f);
    // The texture itself has not shrunk, so the glyph still covers 6 of 64 pixels. Kerning is
    // scaled along with the advances, as the measurement below shows.
    EXPECT_FLOAT_EQ(a->textureRect.size.x, 6.0f / 64.0f);
    EXPECT_EQ(half.measureString("AV", 1.0f), Vector2(5.5f, 5.0f)); // 3.5 - 1 + 3
}

TEST_F(BitmapFontTest, GetGlyphDecodesUtf8AndLeavesIndexOnTheLastByte)
{
    // The bytes are "a" at 0, the two-byte character at 1 and 2, and the three-byte one at 3 to 5.
    // Because the index ends on the last byte read, a caller's loop reaches the next character
    // with a plain increment.
    const std::string text = "a\u00e9\u20ac";
    unsigned index = 0;
    EXPECT_EQ(font.getGlyph(index, text)->code, 'a');
    EXPECT_EQ(index, 0u);
    index = 1;
    EXPECT_EQ(font.getGlyph(index, text)->code, 0xE9u);
    EXPECT_EQ(index, 2u);
    index = 3;
    EXPECT_EQ(font.getGlyph(index, text)->code, 0x20ACu);
    EXPECT_EQ(index, 5u);
    index = 6; // just past the text: its terminator
    EXPECT_EQ(font.getGlyph(index, text)->code, 0u);
}

TEST_F(BitmapFontTest, MissingGlyphsAndCutSequencesGiveTheQuestionMark)
{
    unsigned index = 0;
    EXPECT_EQ(font.getGlyph(index, "\u2603")->code, '?');
    EXPECT_EQ(index, 2u);

    // A three-byte lead with only one byte after it, at the end of the text.
    const std::string cut = std::string("a") + "\xE2\x82";
    index = 1;
    EXPECT_EQ(font.getGlyph(index, cut)->code, '?');
    // The index must not run past the end, or a loop that increments it would step over the
    // terminator and read beyond the text.
    EXPECT_LT(index, cut.size());
    EXPECT_EQ(font.measureString(cut, 1.0f), Vector2(5.0f, 10.0f));

    BitmapFont noQuestionMark;
    // Giving the question mark another code takes the usual fallback away.
    ASSERT_TRUE(loadFont(noQuestionMark, replaced(fixtureFontText(), "<char id=\"63\"", "<char id=\"1063\"")));
    index = 0;
    // The lowest real glyph, never the empty end-of-text glyph that would cut the text short.
    EXPECT_EQ(noQuestionMark.getGlyph(index, "\u2603")->code, 32u);
}

// A fresh font that failed to load has no glyphs at all. Lookups then give null, measurements
// zero, and wrapping or fitting returns the text as it came.
TEST_F(BitmapFontTest, BrokenDescriptionsLeaveAnEmptyFontThatMeasuresNothing)
{
    const std::string good = fixtureFontText();
    struct Case {
        const char* name;
        std::string description;
    };
    const Case cases[] = {
        {"not xml", "this is not xml"},
        {"other root", "<?xml version=\"1.0\"?><Sprite/>"},
        {"no common", replaced(good, "<common", "<uncommon")},
        {"zero page width", replaced(good, "scaleW=\"64\"", "scaleW=\"0\"")},
        {"no page height", replaced(good, "scaleH=\"32\"", "")},
    };
    for (const Case& c : cases) {
        BitmapFont broken;
        EXPECT_FALSE(loadFont(broken, c.description)) << c.name;
        unsigned index = 0;
        EXPECT_EQ(broken.getGlyph(index, "abc"), nullptr) << c.name;
        EXPECT_EQ(broken.measureString("abc", 1.0f), Vector2(0.0f, 0.0f)) << c.name;
        EXPECT_EQ(broken.wrapString("abc def", 1.0f, 1.0f), "abc def") << c.name;
        // Starting from a value other than the expected 2.0 shows that the scale is written even
        // though nothing can be measured.
        float scale = 0.0f;
        EXPECT_EQ(Torvane::LabelFit::fit(broken, scale, "abc-def", 2.0f, Vector2(1.0f, 1.0f)), "abc-def") << c.name;
        EXPECT_FLOAT_EQ(scale, 2.0f) << c.name;
        scale = 0.0f;
        EXPECT_EQ(broken.wrapStringInSize(scale, "abc-def", 2.0f, Vector2(1.0f, 1.0f)), "abc-def") << c.name;
        EXPECT_FLOAT_EQ(scale, 2.0f) << c.name;
    }
}

// The damaged descriptions of the fuzz corpus (fuzz/corpus/bitmap_font).
std::vector<std::pair<std::string, std::string>> damagedDescriptions()
{
    const std::string good = fixtureFontText();
    std::string noPages = good;
    // The 8 is the length of "</pages>", so the closing tag is erased along with the rest.
    noPages.erase(noPages.find("<pages>"), noPages.find("</pages>") + 8 - noPages.find("<pages>"));
    std::string outside = good;
    // Exactly 8 characters are replaced, which fits an attribute with a single digit such as
    // page="0". Searching on from at + 1 gets past the text just written, so the loop ends. The
    // fixture has two pages, so page 7 does not exist.
    for (size_t at = outside.find("page=\""); at != std::string::npos; at = outside.find("page=\"", at + 1))
        outside.replace(at, 8, "page=\"7\"");
    return {
        {"cut short at 50 bytes", good.substr(0, 50)},
        {"pages missing", noPages},
        {"character table outside its pages", outside},
        {"not xml", "this is not xml"},
        {"empty", ""},
    };
}

TEST_F(BitmapFontTest, DamagedDescriptionsKeepWhatTheFontHadAndMeasureNothingOnAFreshOne)
{
    // The first line is the wider one, three letters of 5, and two lines make 20.
    const Vector2 before = font.measureString("abc\nA", 1.0f);
    ASSERT_EQ(before, Vector2(15.0f, 20.0f));
    for (const auto& damaged : damagedDescriptions()) {
        // The same font takes one damaged description after another, so a load that changed it
        // even in part would show here or in a later round.
        EXPECT_FALSE(loadFont(font, damaged.second)) << damaged.first;
        EXPECT_EQ(font.getFaceName(), "Fixture Sans") << damaged.first;
        EXPECT_EQ(font.measureString("abc\nA", 1.0f), before) << damaged.first;
        EXPECT_EQ(font.getPageFiles().size(), 2u) << damaged.first;

        BitmapFont fresh;
        EXPECT_FALSE(loadFont(fresh, damaged.second)) << damaged.first;
        EXPECT_EQ(fresh.measureString("abc", 1.0f), Vector2(0.0f, 0.0f)) << damaged.first;
    }
    // A good load after them replaces everything again.
    ASSERT_TRUE(loadFont(font, replaced(fixtureFontText(), "Fixture Sans", "Other Sans")));
    EXPECT_EQ(font.getFaceName(), "Other Sans");
}

TEST_F(BitmapFontTest, TheEndOfTheTextAndLineBreaksResolveInAFontOfAddedGlyphsOnly)
{
    // What a failed first load leaves once the game adds its icon glyphs.
    BitmapFont iconsOnly;
    EXPECT_FALSE(loadFont(iconsOnly, fixtureFontText().substr(0, 50)));
    iconsOnly.addGlyphKey('$', Torvane::Rect(0, 0, 8, 8), Vector2(8, 8), Vector2(0, 0), 8.0f,
                          TestSupport::fakeTexture(5, 8, 8));
    const std::string text = "a\nb";
    std::vector<unsigned> codes;
    // The loop goes one past the last character on purpose, to look up the terminator. Both
    // letters fall back to the only real glyph, '$', but the line break and the end of the text
    // must keep their own codes, 10 and 0; otherwise a loop over the text would miss its line
    // breaks or its end.
    for (unsigned index = 0; index <= text.size(); ++index)
        codes.push_back(iconsOnly.getGlyph(index, text)->code);
    EXPECT_EQ(codes, (std::vector<unsigned>{'$', 10, '$', 0}));
}

TEST_F(BitmapFontTest, MissingFileLeavesTheFontEmpty)
{
    TestSupport::MemoryFiles files(10);
    BitmapFont missing;
    bool called = false;
    struct Flag : Torvane::Callback {
        explicit Flag(bool& flag) : mFlag(flag) {}
        void invoke(void*) override { mFlag = true; }
        bool& mFlag;
    };
    missing.load("/Fonts/none.fnt", Torvane::SharedPtr<Torvane::Callback>(new Flag(called)));
    // A load that finds no file must not call back, as a caller could take the call for a finished
    // font.
    EXPECT_FALSE(called);
    EXPECT_EQ(missing.measureString("abc", 1.0f), Vector2(0.0f, 0.0f));
}

// A font is taken whole or not at all: one glyph it cannot draw refuses the
// description with one ERROR for the file, however many glyphs share the
// fault, and leaves the font as it was.
TEST_F(BitmapFontTest, ADescriptionWithAGlyphItCannotDrawIsRefusedWithOneError)
{
    const std::string good = fixtureFontText();
    // "A" lies at x 8, y 4, 6 x 8 on page 0 of the 64 x 32 page.
    const std::string glyphA = "<char id=\"65\" x=\"8\" y=\"4\" width=\"6\" height=\"8\"";
    // Swaps only the rectangle of "A"; its offset, advance and page stay those of the fixture, so
    // the geometry alone decides the outcome.
    const auto glyphAWith = [&](const std::string& geometry) {
        return replaced(good, glyphA, "<char id=\"65\" " + geometry);
    };
    // Many faulty glyphs at once, to show that the error is logged per file and not per glyph.
    std::string everyGlyphOnPage99 = good;
    for (size_t at = everyGlyphOnPage99.find("page=\"0\""); at != std::string::npos;
         at = everyGlyphOnPage99.find("page=\"0\"", at + 1))
        everyGlyphOnPage99.replace(at, 8, "page=\"99\"");
    struct Case {
        const char* name;
        std::string description;
        bool taken;
    };
    // The page edge itself is allowed: 58 + 6 = 64 and 24 + 8 = 32 pass, while 60 + 6 = 66 and 30
    // + 8 = 38 do not. An empty rectangle is fine, since there is nothing to draw. An advance of
    // 1e39 is beyond the largest float, about 3.4e38. In the last case the draw scale of 1e30
    // still leaves a line height of 1e31 finite, but a kerning of 2e9 times 1e30 overflows.
    const Case cases[] = {
        {"the fixture itself", good, true},
        {"a glyph touching the page's far corner", glyphAWith("x=\"58\" y=\"24\" width=\"6\" height=\"8\""), true},
        {"an empty glyph", glyphAWith("x=\"0\" y=\"0\" width=\"0\" height=\"0\""), true},
        {"one glyph on page 5", replaced(good, "xadvance=\"7\" page=\"0\"", "xadvance=\"7\" page=\"5\""), false},
        {"one glyph on page -1", replaced(good, "xadvance=\"7\" page=\"0\"", "xadvance=\"7\" page=\"-1\""), false},
        {"every glyph on page 99", everyGlyphOnPage99, false},
        {"a glyph wholly outside its page", glyphAWith("x=\"80\" y=\"4\" width=\"6\" height=\"8\""), false},
        {"a glyph partly outside its page", glyphAWith("x=\"60\" y=\"4\" width=\"6\" height=\"8\""), false},
        {"a glyph below its page", glyphAWith("x=\"8\" y=\"30\" width=\"6\" height=\"8\""), false},
        {"a glyph above its page", glyphAWith("x=\"8\" y=\"-1\" width=\"6\" height=\"8\""), false},
        {"a glyph of negative width", glyphAWith("x=\"8\" y=\"4\" width=\"-6\" height=\"8\""), false},
        {"a glyph of negative height", glyphAWith("x=\"8\" y=\"4\" width=\"6\" height=\"-8\""), false},
        {"a glyph at no number", glyphAWith("x=\"nan\" y=\"4\" width=\"6\" height=\"8\""), false},
        {"a glyph of endless width", glyphAWith("x=\"8\" y=\"4\" width=\"inf\" height=\"8\""), false},
        {"an endless advance", replaced(good, "xadvance=\"7\"", "xadvance=\"1e39\""), false},
        {"a zero draw scale", replaced(good, "pages=\"2\"", "pages=\"2\" drawScale=\"0\""), false},
        {"a negative draw scale", replaced(good, "pages=\"2\"", "pages=\"2\" drawScale=\"-1\""), false},
        {"no line height", replaced(good, "lineHeight=\"10\"", "lineHeight=\"0\""), false},
        {"an endless kerning",
         replaced(replaced(good, "pages=\"2\"", "pages=\"2\" drawScale=\"1e30\""), "amount=\"-2\"",
                  "amount=\"2000000000\""),
         false},
    };
    const Vector2 before = font.measureString("abc\nA", 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapFont loaded;
        ASSERT_TRUE(loadFont(loaded, good));
        // Only errors are let through while stderr is captured, and the good load came before it,
        // so the text holds what this one load reported as an error. The level goes back to WARN
        // right after.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        ::testing::internal::CaptureStderr();
        const bool taken = loadFont(loaded, c.description);
        const std::string log = ::testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        EXPECT_EQ(taken, c.taken);
        size_t errors = 0;
        // Counts the occurrences by searching on from one past each match.
        for (size_t at = log.find("ERROR:"); at != std::string::npos; at = log.find("ERROR:", at + 1))
            ++errors;
        EXPECT_EQ(errors, c.taken ? 0u : 1u) << log;
        if (!c.taken) {
            EXPECT_NE(log.find("/Fonts/test.fnt is unreadable"), std::string::npos) << log;
            EXPECT_EQ(loaded.measureString("abc\nA", 1.0f), before) << "the font keeps what it had";
        }
    }
}

TEST_F(BitmapFontTest, WordWrapping)
{
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
        int addedLines;
    };
    // Letters are 5 wide and a space 3, so "ab cd" measures 23 and just fits a width of 23: the
    // limit is inclusive. At 12, one word of 10 fits but not a second. Text that fits is returned
    // untouched, whereas wrapped text is put together word by word, which is where the trailing
    // space comes from.
    const Case cases[] = {
        {"ab cd", 23.0f, "ab cd", 0},               // fits: unchanged
        {"ab\ncd\nef", 10.0f, "ab\ncd\nef", 2},     // fits: its line breaks are counted
        {"ab cd", 12.0f, "ab \ncd ", 1},            // every word keeps a space after it
        {"abcdef gh", 20.0f, "\nabcdef \ngh ", 2},  // a first word too wide starts with a break
        {"ab cd\nef gh", 12.0f, "ab \ncd\nef \ngh ", 3},
        {"ab  cd", 12.0f, "ab \n \ncd ", 2},        // two spaces make an empty word
    };
    for (const Case& c : cases) {
        // Starting from 1 for the first line, the count ends as the number of lines, with breaks
        // already in the text included.
        int lines = 1;
        EXPECT_EQ(font.wrapString(lines, c.text, 1.0f, c.width), c.wrapped) << c.text;
        EXPECT_EQ(lines, 1 + c.addedLines) << c.text;
    }
    // At scale 2 a word is 20 wide and fits 24, but the whole text is 46.
    EXPECT_EQ(font.wrapString("ab cd", 2.0f, 24.0f), "ab \ncd ");
}

TEST_F(BitmapFontTest, CharacterWrapping)
{
    // The mode belongs to the font object, and each test gets a new one, so this does not reach
    // other tests.
    font.mWrapMode = BitmapFont::WRAP_AT_CHARACTER;
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
        int addedLines;
    };
    // At a width of 12 two letters make 10 and a third would make 15, so "abcde" breaks after each
    // pair. Breaks in the text start a new line as well and reset the width: after "abc\rd" is cut
    // to "ab" and "c", the "d" goes on a line of its own although it would still fit.
    const Case cases[] = {
        {"ab\r\ncd", 10.0f, "ab\r\ncd", 2},                     // fits: CR and LF both count
        {"abcde", 12.0f, "ab\ncd\ne", 2},
        {"abc\rd", 12.0f, "ab\nc\nd", 2},                        // a carriage return becomes a line feed
        {"\u00e9\u00e9\u20ac", 10.0f, "\u00e9\u00e9\n\u20ac", 1}, // characters are copied whole
        {"a\u2603bc", 12.0f, "a\u2603b\nc", 1},                  // no glyph: zero wide
    };
    for (const Case& c : cases) {
        int lines = 1;
        EXPECT_EQ(font.wrapString(lines, c.text, 1.0f, c.width), c.wrapped) << c.text;
        EXPECT_EQ(lines, 1 + c.addedLines) << c.text;
    }
}

TEST_F(BitmapFontTest, FittingToABox)
{
    struct Case {
        const char* text;
        Vector2 box;
        const char* fitted;
    };
    // In the last case each line is "ab" plus a space, 13 wide in a box of 10; it fits because the
    // space at the break is not counted.
    const Case cases[] = {
        {"a- b", {100.0f, 100.0f}, "a- b"},               // fits: returned as given
        {"well-known", {30.0f, 100.0f}, "well-\nknown "}, // breaks after the hyphen, no space kept there
        {"ab cd-", {20.0f, 100.0f}, "ab \ncd-"},          // a hyphen at the end of a line survives
        {"ab cd\n", {12.0f, 100.0f}, "ab \ncd\n"},       // so does a line break at the end of the text
        {"ab ab", {10.0f, 100.0f}, "ab \nab "},           // the space a line breaks after takes no room
    };
    for (const Case& c : cases) {
        // Zero and 7 are values the call would not produce here. The scale has to be overwritten
        // with 1, while the line count passed in is left alone.
        float scale = 0.0f;
        int lines = 7;
        EXPECT_EQ(font.wrapStringInSize(lines, scale, c.text, 1.0f, c.box), c.fitted) << c.text;
        EXPECT_FLOAT_EQ(scale, 1.0f) << c.text;
        EXPECT_EQ(lines, 7) << c.text;
        scale = 0.0f;
        // The overload without a line count must give the same text and scale.
        EXPECT_EQ(font.wrapStringInSize(scale, c.text, 1.0f, c.box), c.fitted) << c.text;
        EXPECT_FLOAT_EQ(scale, 1.0f) << c.text;
    }
}

TEST_F(BitmapFontTest, FittingShrinksTheScaleUntilTheHeightIsWithinFiveUnits)
{
    float scale = 0.0f;
    int lines = 7;
    // Four lines of 10 at scale 1 are 40 high; the search settles at the
    // second midpoint, whose height (28.55) is within 5 of the box's 25.
    const std::string fitted = font.wrapStringInSize(lines, scale, "ab ab ab ab", 1.0f, Vector2(12.0f, 25.0f));
    EXPECT_EQ(fitted, "ab \nab \nab \nab ");
    EXPECT_NEAR(scale, (0.8025f + 0.625f) / 2.0f, 1e-5f);
    EXPECT_EQ(lines, 7);

    // A box that cannot be met still ends, with the last midpoint tried.
    const std::string squeezed = font.wrapStringInSize(scale, "ab ab ab ab", 1000.0f, Vector2(12.0f, 0.5f));
    EXPECT_FALSE(squeezed.empty());
    EXPECT_LT(scale, 1000.0f);
}

// Captures what the font logs at DEBUG while fitting.
std::string fittingLog(const BitmapFont& font, const std::string& text, const Vector2& box)
{
    // The steps are logged at DEBUG, below the usual WARN, so the level is lowered for this one
    // call and put back before returning.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    ::testing::internal::CaptureStderr();
    float scale = 0.0f;
    font.wrapStringInSize(scale, text, 1.0f, box);
    const std::string log = ::testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
    return log;
}

TEST_F(BitmapFontTest, FittingLogsEachStepOfTheSearchOnTheEngineChannel)
{
    // Text that fits from the start is measured once, and no search follows.
    EXPECT_EQ(fittingLog(font, "ab", Vector2(100.0f, 100.0f)),
              "[Torvane] DEBUG:[wrapStringInSize]: box -> 10.000000, 10.000000\n");

    const std::string log = fittingLog(font, "ab ab ab ab", Vector2(12.0f, 25.0f));
    // Eight letters of 5 and three spaces of 3 make the 49 of the first step. Two entries stop
    // after a few digits because the rest depends on float rounding.
    const char* const steps[] = {
        "[Torvane] DEBUG:[wrapStringInSize]: box -> 49.000000, 10.000000\n",
        "[Torvane] DEBUG:[wrapStringInSize]: lines -> 4\n",
        "[Torvane] DEBUG:[_recursiveBinaryMeasure]: y_height -> 32.500000\n",
        "[Torvane] DEBUG:[_recursiveBinaryMeasure]: TOO BIG!\n",
        "[Torvane] DEBUG:[_recursiveBinaryMeasure]: y_height -> 28.5",
        "[Torvane] DEBUG:[_recursiveBinaryMeasure]: GOOD!\n",
        "[Torvane] DEBUG:[wrapStringInSize]: size.X -> 12.000000\n",
        "[Torvane] DEBUG:[wrapStringInSize]: strWidth -> ab, 7.1",
    };
    size_t at = 0;
    for (const char* step : steps) {
        // Each search starts where the step before was found, so the order is checked while other
        // log lines may stand in between.
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " in order in\n" << log;
    }
}

// Whatever the text, scale and box, fitting ends, loses no character and
// only ever shrinks the text, down to nothing at most.
TEST_F(BitmapFontTest, FittingEndsKeepsEveryCharacterAndNeverGrowsTheText)
{
    // Spaces and line breaks are what fitting may add or move, so they are left out of the
    // comparison. Everything else is compared byte by byte, cut UTF-8 sequences and the U+2028
    // separator included.
    const auto ink = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (c != ' ' && c != '\n' && c != '\r')
                kept += c;
        return kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::string text;
        float scale;
        Vector2 box;
    };
    // The boxes include sizes that are zero, negative or not a number. No scale meets those, and
    // comparisons with NaN are false, so a search that relied on reaching its goal would not end.
    const Case cases[] = {
        {"empty text", "", 1.0f, {10.0f, 10.0f}},
        {"empty text in a box of no room", "", 1.0f, {-1.0f, -1.0f}},
        {"a word longer than the box", "ab abcdefghijklmnop-qrstuvwxyz cd", 1.0f, {20.0f, 100.0f}},
        {"a box smaller than a glyph", "ab cd-ef\ngh", 1.0f, {1.0f, 1.0f}},
        {"a box of no size", "ab cd-ef\ngh", 1.0f, {0.0f, 0.0f}},
        {"a box of negative size", "ab cd-ef\ngh", 1.0f, {-10.0f, -10.0f}},
        {"a box of no height", "ab cd ef", 1.0f, {12.0f, 0.0f}},
        {"a box of no number", "ab cd ef", 1.0f, {nan, nan}},
        {"scale nothing", "ab cd ef", 0.0f, {-1.0f, -1.0f}},
        {"a huge scale", "ab cd ef", 1e30f, {12.0f, 20.0f}},
        {"a tiny scale", "ab cd ef", 1e-30f, {-12.0f, -20.0f}},
        // One line at every scale under 0.9957, two above: the search runs
        // up against the scale it was given.
        {"wrapping only at the scale given", "ab ab", 1.0f, {22.95f, 16.0f}},
        {"many words in a tiny box", std::string(200, 'a') + std::string(" b-c d") + std::string(300, ' ') + "e",
         3.0f, {2.0f, 3.0f}},
        {"multi-byte characters", "\u00e9\u20ac \u00e9-\u20ac\u2028\u20ac\u2603 a", 1.0f, {9.0f, 12.0f}},
        {"cut and stray UTF-8 bytes", "ab \xE2\x82 \x80-\xF0 cd", 1.0f, {6.0f, 12.0f}},
    };
    for (int mode : {BitmapFont::WRAP_AT_WORD, BitmapFont::WRAP_AT_CHARACTER}) {
        font.mWrapMode = mode;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == BitmapFont::WRAP_AT_WORD ? " at words" : " at characters"));
            // Comparisons with NaN fail, so both bounds below would be missed if the call left the
            // scale unwritten.
            float scale = nan;
            const std::string fitted = font.wrapStringInSize(scale, c.text, c.scale, c.box);
            EXPECT_EQ(ink(fitted), ink(c.text));
            EXPECT_GE(scale, 0.0f);
            // The upper bound is the scale asked for. With the case of scale 0, both bounds meet
            // and the result has to be exactly 0.
            EXPECT_LE(scale, c.scale);
        }
    }
}

TEST_F(BitmapFontTest, AddedGlyphsShrinkToTheLineAndShareTheirPage)
{
    Torvane::SharedPtr<Torvane::Texture> icons = TestSupport::fakeTexture(7, 128, 64);
    font.addGlyphKey(0x2606, Torvane::Rect(0, 0, 40, 20), Vector2(40, 20), Vector2(0, -4), 40, icons);
    // This one is as high as the line and keeps its size. It comes from the same texture, so it
    // must reuse that page instead of adding a second.
    font.addGlyphKey(0x2620, Torvane::Rect(40, 0, 10, 10), Vector2(10, 10), Vector2(0, 0), 12, icons);

    unsigned index = 0;
    const BitmapFont::GlyphInfo* duck = font.getGlyph(index, "\u2606");
    ASSERT_EQ(duck->code, 0x2606u);
    EXPECT_EQ(duck->size, Vector2(20.0f, 10.0f)); // 20 high in a 10 high line: halved
    EXPECT_FLOAT_EQ(duck->advance, 20.0f);
    EXPECT_EQ(duck->offset, Vector2(0.0f, -4.0f));
    EXPECT_EQ(duck->textureRect, Torvane::Rect(0.0f, 0.0f, 40.0f / 128.0f, 20.0f / 64.0f));
    EXPECT_EQ(duck->page, 0); // the font's own pages were never loaded here
    index = 0;
    const BitmapFont::GlyphInfo* other = font.getGlyph(index, "\u2620");
    EXPECT_EQ(other->page, duck->page);
    EXPECT_EQ(other->size, Vector2(10.0f, 10.0f));
    EXPECT_EQ(font.getPageTextures().size(), 1u);
    // The added glyph's halved advance of 20 plus 5 for the "a".
    EXPECT_FLOAT_EQ(font.measureString("\u2606a", 1.0f).x, 25.0f);

    // A texture of 0 x 0 gives nothing to divide pixel positions by, so the glyph is not added and
    // "Z" still measures nothing.
    Torvane::SharedPtr<Torvane::Texture> unloaded = TestSupport::fakeTexture(8, 0, 0);
    font.addGlyphKey('Z', Torvane::Rect(0, 0, 4, 4), Vector2(4, 4), Vector2(0, 0), 4, unloaded);
    EXPECT_EQ(font.measureString("Z", 1.0f).x, 0.0f);
}

} // namespace
