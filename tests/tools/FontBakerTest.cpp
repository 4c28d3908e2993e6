#include "FontBaker.h"

#include "support/UTF8Cases.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

struct Baked {
    bool ok = false;
    std::string description;
    std::set<uint32_t> codes;
    std::set<uint32_t> kerned;
    int lineHeight = 0;
};

class FontBakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/fontbaker-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        for (const char* font : {kLatin, kCjk}) {
            if (!std::filesystem::exists(font))
                GTEST_SKIP() << font << " is not installed (scripts/install-deps.sh)";
        }
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    Baked bake(FontBaker::Options options, const std::string& text)
    {
        options.outputFolder = mFolder;
        options.name = "test";
        options.pixelSize = 22;
        options.pageWidth = 256;
        options.pageHeight = 256;
        options.codes = {'A', 'V'};
        EXPECT_TRUE(FontBaker::addCharactersOfText(text, options.codes));
        Baked baked;
        baked.ok = FontBaker(options).bake();
        std::ifstream in(mFolder + "/test.fnt");
        std::stringstream content;
        content << in.rdbuf();
        baked.description = content.str();
        const std::regex charId("<char id=\"([0-9]+)\"");
        for (std::sregex_iterator it(baked.description.begin(), baked.description.end(), charId), end; it != end; ++it)
            baked.codes.insert(static_cast<uint32_t>(std::stoul((*it)[1])));
        const std::regex kerning("<kerning first=\"([0-9]+)\" second=\"([0-9]+)\"");
        for (std::sregex_iterator it(baked.description.begin(), baked.description.end(), kerning), end; it != end;
             ++it) {
            baked.kerned.insert(static_cast<uint32_t>(std::stoul((*it)[1])));
            baked.kerned.insert(static_cast<uint32_t>(std::stoul((*it)[2])));
        }
        std::smatch line;
        if (std::regex_search(baked.description, line, std::regex("lineHeight=\"([0-9]+)\"")))
            baked.lineHeight = std::stoi(line[1]);
        return baked;
    }

    // The rows of a baked glyph's alpha, read back from its page.
    std::vector<std::vector<int>> glyphAlpha(const Baked& baked, uint32_t code)
    {
        std::smatch found;
        const std::regex glyph("<char id=\"" + std::to_string(code) +
                               "\" x=\"([0-9]+)\" y=\"([0-9]+)\" width=\"([0-9]+)\" height=\"([0-9]+)\"");
        if (!std::regex_search(baked.description, found, glyph))
            return {};
        const int x = std::stoi(found[1]), y = std::stoi(found[2]), w = std::stoi(found[3]), h = std::stoi(found[4]);
        int width = 0, height = 0, channels = 0;
        stbi_uc* page = stbi_load((mFolder + "/test_0.png").c_str(), &width, &height, &channels, 4);
        if (!page)
            return {};
        std::vector<std::vector<int>> rows(static_cast<size_t>(h));
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                rows[static_cast<size_t>(row)].push_back(page[((y + row) * width + x + column) * 4 + 3]);
        stbi_image_free(page);
        return rows;
    }

    std::string mFolder;
};

// The background a glyph's ink encloses (4-connected pieces of zero alpha
// the border does not reach): for each piece, whether it holds a 3 x 3
// square, the least that filtering at two thirds of a pixel a pixel (the
// smallest heading) always samples as background.
std::vector<bool> countersHoldingASquare(const std::vector<std::vector<int>>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    std::vector<std::vector<int>> region(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width), 0));
    auto clear = [&](int x, int y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == 0; };
    auto flood = [&](int x0, int y0, int id) {
        std::vector<std::pair<int, int>> pending{{x0, y0}};
        region[static_cast<size_t>(y0)][static_cast<size_t>(x0)] = id;
        while (!pending.empty()) {
            const auto [x, y] = pending.back();
            pending.pop_back();
            for (const auto& [nx, ny] : {std::pair<int, int>{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
                if (nx >= 0 && ny >= 0 && nx < width && ny < height && clear(nx, ny) &&
                    region[static_cast<size_t>(ny)][static_cast<size_t>(nx)] == 0) {
                    region[static_cast<size_t>(ny)][static_cast<size_t>(nx)] = id;
                    pending.push_back({nx, ny});
                }
            }
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x == 0 || y == 0 || x == width - 1 || y == height - 1) && clear(x, y) &&
                region[static_cast<size_t>(y)][static_cast<size_t>(x)] == 0)
                flood(x, y, 1);
    int count = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (clear(x, y) && region[static_cast<size_t>(y)][static_cast<size_t>(x)] == 0)
                flood(x, y, ++count);
    std::vector<bool> squares(static_cast<size_t>(count - 1), false);
    for (int y = 0; y + 3 <= height; ++y) {
        for (int x = 0; x + 3 <= width; ++x) {
            const int id = region[static_cast<size_t>(y)][static_cast<size_t>(x)];
            bool whole = id > 1;
            for (int dy = 0; dy < 3 && whole; ++dy)
                for (int dx = 0; dx < 3 && whole; ++dx)
                    whole = region[static_cast<size_t>(y + dy)][static_cast<size_t>(x + dx)] == id;
            if (whole)
                squares[static_cast<size_t>(id - 2)] = true;
        }
    }
    return squares;
}

// Rows of background across the whole glyph between its top and bottom row:
// the gap between a mark and its letter.
int clearRows(const std::vector<std::vector<int>>& rows)
{
    int clear = 0;
    for (size_t row = 1; row + 1 < rows.size(); ++row)
        clear += std::all_of(rows[row].begin(), rows[row].end(), [](int alpha) { return alpha == 0; });
    return clear;
}

} // namespace

// At heading sizes a rim as wide as the gap under the dot of an "i" joins
// dot and stem into one bar: the dot is raised until three rows of background
// stay between the rims, while a glyph of one piece keeps its whole rim.
TEST_F(FontBakerTest, TheOutlineLeavesTheGapBetweenAGlyphsPiecesClear)
{
    FontBaker::Options options;
    options.fontPath = kLatin;
    options.outline = 3;
    Baked baked = bake(options, "il");
    ASSERT_TRUE(baked.ok);
    const auto i = glyphAlpha(baked, 'i');
    const auto l = glyphAlpha(baked, 'l');
    ASSERT_FALSE(i.empty());
    ASSERT_FALSE(l.empty());
    EXPECT_GE(clearRows(i), 3);
    EXPECT_EQ(clearRows(l), 0);
}

// A rim as wide as the eye of an "e" fills it, and the letter reads as a
// blob: every counter of the plain glyph keeps a square of background under
// the rim, at a size where the bold face's counters are narrower than the
// square and the rim. A mark keeps three rows of background to its letter.
TEST_F(FontBakerTest, TheOutlineLeavesEveryCounterAndTheGapOverALetterOpen)
{
    const std::string letters = "eaoBR\u00E8\u00D6\u0432\u044B\u044F";
    FontBaker::Options options;
    options.fontPath = kLatin;
    const Baked plain = bake(options, letters);
    ASSERT_TRUE(plain.ok);
    std::vector<uint32_t> codes;
    ASSERT_TRUE(FontBaker::addCharactersOfText(letters, codes));
    std::map<uint32_t, size_t> counters;
    for (uint32_t code : codes) {
        counters[code] = countersHoldingASquare(glyphAlpha(plain, code)).size();
        EXPECT_GE(counters[code], 1u) << "U+" << std::hex << code;
    }
    EXPECT_EQ(counters['B'], 2u);

    options.outline = 3;
    const Baked outlined = bake(options, letters);
    ASSERT_TRUE(outlined.ok);
    for (uint32_t code : codes) {
        const auto alpha = glyphAlpha(outlined, code);
        const std::vector<bool> squares = countersHoldingASquare(alpha);
        EXPECT_GE(std::count(squares.begin(), squares.end(), true), static_cast<long>(counters[code]))
            << "U+" << std::hex << code;
    }
    for (uint32_t code : {0xE8u, 0xD6u})
        EXPECT_GE(clearRows(glyphAlpha(outlined, code)), 3) << "U+" << std::hex << code;
}

// Japanese texts mix Latin letters and kana: the letters stay the main
// font's, with its kerning, and the kana come from the collection's face on
// the main font's line.
TEST_F(FontBakerTest, CharactersTheMainFontLacksComeFromTheFallbackOnTheMainLine)
{
    FontBaker::Options latinOnly;
    latinOnly.fontPath = kLatin;
    const Baked alone = bake(latinOnly, "AV");
    ASSERT_TRUE(alone.ok);

    FontBaker::Options mixed = latinOnly;
    mixed.face = "Mixed";
    mixed.fallbacks.push_back({kCjk, 0});
    // U+E000 is in no font: it is left out, the rest is baked.
    const Baked baked = bake(mixed, "AV\u3042\u65E5\uE000");
    ASSERT_TRUE(baked.ok) << baked.description;
    EXPECT_EQ(baked.codes.count(0x3042), 1u);
    EXPECT_EQ(baked.codes.count(0x65E5), 1u);
    EXPECT_EQ(baked.codes.count(0xE000), 0u);
    EXPECT_NE(baked.description.find("face=\"Mixed\""), std::string::npos);
    EXPECT_EQ(baked.lineHeight, alone.lineHeight);
    EXPECT_EQ(baked.kerned, alone.kerned);
    EXPECT_EQ(baked.kerned.count('A'), 1u) << "the main font's own pairs are kept";
}

TEST_F(FontBakerTest, AFaceTheCollectionDoesNotHoldFailsTheBake)
{
    FontBaker::Options options;
    options.fontPath = kLatin;
    options.fallbacks.push_back({kCjk, 99});
    EXPECT_FALSE(bake(options, "A").ok);
}

TEST(FontBakerSourceTest, AFileNameMayNameAFaceOfACollection)
{
    struct Case {
        const char* text;
        bool ok;
        const char* path;
        int index;
    };
    const Case cases[] = {
        {"/fonts/a.ttf", true, "/fonts/a.ttf", 0},
        {"/fonts/a.ttc#2", true, "/fonts/a.ttc", 2},
        {"/fonts/a#b/c.ttc#10", true, "/fonts/a#b/c.ttc", 10},
        {"/fonts/a.ttc#", false, "", 0},
        {"/fonts/a.ttc#x", false, "", 0},
        {"/fonts/a.ttc#-1", false, "", 0},
        {"/fonts/a.ttc#99999", false, "", 0},
        {"#1", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        FontBaker::Source source;
        EXPECT_EQ(FontBaker::parseSource(c.text, source), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(source.path, c.path) << c.text;
            EXPECT_EQ(source.faceIndex, c.index) << c.text;
        }
    }
}

TEST(FontBakerCharactersTest, OnlyWellFormedTextsAddTheirCharacters)
{
    for (const TestSupport::UTF8Case& c : TestSupport::utf8Cases()) {
        std::vector<uint32_t> codes;
        EXPECT_EQ(FontBaker::addCharactersOfText(c.bytes, codes), c.wellFormed) << c.what;
        if (c.wellFormed) {
            EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), c.code)) << c.what;
        }
    }
}
