#include "FontBaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

    std::string mFolder;
};

} // namespace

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
