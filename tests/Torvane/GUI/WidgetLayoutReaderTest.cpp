/*
 * Checks how single attributes of a layout entry turn into numbers, strings, colours, sizes,
 * positions and textures. Each case wraps its attributes in one XML element, parses it, calls a
 * reader method on it and compares the result with a value worked out for a 320 by 480 screen at
 * 6.4 pixels per millimetre. The tests go from plain values to the rules that combine several
 * attributes, and those build on the same number and pair reading. The fixture saves and restores
 * the static screen metrics and log level.
 */
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetAttributeReader.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XML/XML.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "../Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::ScreenCoord;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::WidgetAttributeReader;

// One element <Widget .../> with the given attributes, parsed as a layout entry.
class Element {
public:
    // The text goes between the tags as it stands, so callers use single quotes and must escape
    // XML characters themselves, as in '&amp;'.
    explicit Element(const std::string& attributes) : mText("<Widget " + attributes + "/>")
    {
        mRoot = Torvane::XML::loadDocMemory(&mText[0], mText.size(), "Widget", mDoc);
        EXPECT_NE(mRoot, nullptr) << mText;
        // Made last, because it needs the parsed node. The final argument is the folder put in
        // front of texture names.
        mReader.reset(new WidgetAttributeReader(mRoot, "/Data/SN_Reader.xml", "/Textures/GUI/"));
    }
    // Freeing the document also frees its nodes, so mRoot is not released separately. The
    // unique_ptr member rules out copies, so the document has one owner.
    ~Element()
    {
        if (mDoc)
            xmlFreeDoc(mDoc);
    }
    const WidgetAttributeReader& operator*() const { return *mReader; }
    // Tests often call through a temporary Element, which lives until the end of the full
    // expression, long enough for the result to be compared.
    const WidgetAttributeReader* operator->() const { return mReader.get(); }

private:
    std::string mText;
    xmlDoc* mDoc = nullptr;
    xmlNode* mRoot = nullptr;
    std::unique_ptr<WidgetAttributeReader> mReader;
};

class WidgetLayoutReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedScreen = ScreenCoord::sScreenSize;
        mSavedConvert = ScreenCoord::sRealScreenConvert;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        ScreenCoord::sRealScreenConvert = Vector2(6.4f, 6.4f);
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // The readers log every refused number; the tests below provoke many.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        // Later tests in the same process read these statics too.
        ScreenCoord::sScreenSize = mSavedScreen;
        ScreenCoord::sRealScreenConvert = mSavedConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    Vector2 mSavedScreen;
    Vector2 mSavedConvert;
    int32_t mSavedSeverity = 0;
};

// The tolerance absorbs float rounding, since factors such as 6.4 have no exact binary form.
void expectVector(const Vector2& actual, const Vector2& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(WidgetLayoutReaderTest, NumbersReadLikeScanfAndHostileOnesReadAsZero)
{
    struct IntCase {
        const char* attributes;
        int limit;
        int expected;
    };
    // A missing attribute gives -1, but one that is present and unreadable gives 0. Numbers beyond
    // the limit also become 0 and are not clamped: 300 with limit 256 reads as 0, while -256 is
    // still accepted because the limit itself is included.
    const IntCase ints[] = {
        {"", INT_MAX, -1},
        {"v='42'", INT_MAX, 42},
        {"v=' -7'", INT_MAX, -7},
        {"v='12abc'", INT_MAX, 12},
        {"v='abc'", INT_MAX, 0},
        {"v=''", INT_MAX, 0},
        {"v='99999999999'", INT_MAX, 0},
        {"v='-99999999999999999999999'", INT_MAX, 0},
        {"v='300'", 256, 0},
        {"v='-256'", 256, -256},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(Element(c.attributes)->parseInt("v", c.limit), c.expected) << c.attributes;

    struct FloatCase {
        const char* attributes;
        float expected;
    };
    // A missing float reads as 0, unlike a missing int. Huge, infinite and not-a-number inputs
    // give 0 as well, while trailing text such as 'px' is ignored.
    const FloatCase floats[] = {
        {"", 0.0f},           {"v='1.5'", 1.5f},   {"v='-2.5e3'", -2500.0f}, {"v='x'", 0.0f},
        {"v='1e30'", 0.0f},   {"v='nan'", 0.0f},   {"v='-inf'", 0.0f},       {"v='100001'", 0.0f},
        {"v='3.5px'", 3.5f},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(Element(c.attributes)->parseFloat("v"), c.expected) << c.attributes;
}

TEST_F(WidgetLayoutReaderTest, StringsBoolsAndColours)
{
    EXPECT_EQ(Element("")->parseString("v"), "");
    EXPECT_EQ(Element("v='a &amp; b'")->parseString("v"), "a & b");

    for (const char* word : {"true", "True", "TRUE", "yes", "Yes", "YES"})
        EXPECT_TRUE(Element(std::string("v='") + word + "'")->parseBool("v")) << word;
    // Just the three usual spellings of each word count as true, so 'tRue' is false, and so is
    // '1'.
    for (const char* word : {"1", "on", "tRue", "", "false"})
        EXPECT_FALSE(Element(std::string("v='") + word + "'")->parseBool("v")) << word;
    EXPECT_FALSE(Element("")->parseBool("v"));

    // A missing colour is an opaque mid grey, not black.
    EXPECT_EQ(Element("")->parseColor("v"), Color(128, 128, 128, 255));
    EXPECT_EQ(Element("v='1 2 3'")->parseColor("v"), Color(1, 2, 3, 255));
    // Channels are clamped, so 300 becomes 255 and -5 becomes 0. The fourth number is ignored by
    // the RGB form, which keeps alpha at 255.
    EXPECT_EQ(Element("v='300 -5 7 9'")->parseColor("v"), Color(255, 0, 7, 255));
    EXPECT_EQ(Element("v='1 2 3 4'")->parseColorRGBA("v"), Color(1, 2, 3, 4));
}

TEST_F(WidgetLayoutReaderTest, PairsMillimetresAndScreenCoordinates)
{
    struct Case {
        const char* attributes;
        Vector2 pair;
        Vector2 millimetres;
        Vector2 screen;
    };
    // One text goes through three readers. As a screen coordinate, '0.5 0.25 10 -4' is fraction
    // times screen plus offset: 160 + 10 = 170 and 120 - 4 = 116. Text that is not a number ends
    // the reading, so 'a 2' loses the 2 as well; a number that is too large becomes 0 and the
    // reading goes on, so '1e9 2' keeps it.
    const Case cases[] = {
        {"", {0, 0}, {0, 0}, {0, 0}},
        {"v='1.5'", {1.5f, 0}, {9.6f, 0}, {480, 0}},
        {"v='10 5'", {10, 5}, {64, 32}, {3200, 2400}},
        {"v='0.5 0.25 10 -4'", {0.5f, 0.25f}, {3.2f, 1.6f}, {170, 116}},
        // Three numbers: only the x offset.
        {"v='0.5 0.25 10'", {0.5f, 0.25f}, {3.2f, 1.6f}, {170, 120}},
        // Offsets are ints: the reading stops at the decimal point.
        {"v='0 0 10.7 5'", {0, 0}, {0, 0}, {10, 0}},
        {"v='a 2'", {0, 0}, {0, 0}, {0, 0}},
        {"v='1e9 2'", {0, 2}, {0, 12.8f}, {0, 960}},
        {"v='0 0 999999 7'", {0, 0}, {0, 0}, {0, 7}},
    };
    for (const Case& c : cases) {
        const Element element(c.attributes);
        expectVector(element->parsePair("v"), c.pair, std::string("pair ") + c.attributes);
        expectVector(element->parseRealWorldToScreen("v"), c.millimetres, std::string("mm ") + c.attributes);
        expectVector(element->parseScreenCoordToScreen("v"), c.screen, std::string("screen ") + c.attributes);
    }
}

TEST_F(WidgetLayoutReaderTest, AspectRatiosRefuseWhatWouldDivideByZero)
{
    struct Case {
        const char* attributes;
        bool usable;
        float aspect;
    };
    // A missing second part counts as 1, so '4:' is 4. With nothing readable before the colon the
    // whole ratio is 1, and the 3 in ':3' has no effect.
    const Case cases[] = {
        {"a='4:3'", true, 4.0f / 3.0f},
        {"a='1.5'", true, 1.5f},
        {"a='4:'", true, 4.0f},
        {"a=':3'", true, 1.0f},
        {"a='-2:1'", true, -2.0f},
        {"a='4:0'", false, 7.0f},
        {"a='0:0'", false, 7.0f},
        {"a='0'", false, 7.0f},
        {"a='abc'", false, 7.0f},
        {"a='99999999:1'", false, 7.0f},
        {"", false, 7.0f},
    };
    for (const Case& c : cases) {
        // A marker value, set anew for each case, which shows that a refused ratio leaves the
        // caller's variable untouched.
        float aspect = 7.0f;
        EXPECT_EQ(Element(c.attributes)->parseAspectRatio("a", aspect), c.usable) << c.attributes;
        EXPECT_NEAR(aspect, c.aspect, 1e-5f) << c.attributes;
    }
}

TEST_F(WidgetLayoutReaderTest, SizeRules)
{
    // Twice as wide as tall, so keepAspect turns a width of 160 into a height of 80.
    Widget reference(1, Torvane::WT_LABEL, Vector2(), Vector2(100.0f, 50.0f), Torvane::WO_PORTRAIT, 1);
    struct Case {
        const char* attributes;
        bool withReference;
        Vector2 size;
    };
    // Millimetre sizes skip the aspect rules, and a millimetre size of zero gives way to size.
    // Otherwise the width is the basis: 160 at 4:3 is 120 high. With the height as basis, 120
    // gives 160 wide. aspectBasis alone changes nothing, so 0.1 of 480 stays 48.
    const Case cases[] = {
        {"sizeMM='10 5' forceAspect='4:3'", false, {64, 32}},
        {"size='0.5 0 0 0' forceAspect='4:3'", false, {160, 120}},
        {"size='0 0.25 0 0' forceAspect='4:3' aspectBasis='height'", false, {160, 120}},
        {"size='0 0.25 0 0' forceAspect='4:3' aspectBasis='Y'", false, {160, 120}},
        // keepAspect enters the rule even when false: the aspect is then 1.
        {"size='0.5 0.1 0 0' keepAspect='false'", false, {160, 160}},
        {"size='0.5 0.1 0 0' aspectBasis='height'", false, {160, 48}},
        {"size='0.5 0 0 0' keepAspect='true'", true, {160, 80}},
        {"size='0.5 0 0 0' keepAspect='true' forceAspect='4:1'", false, {160, 40}},
        {"size='0.5 0 0 0' forceAspect='1:0'", false, {160, 160}},
        {"sizeMM='0 0' size='0 0 30 20'", false, {30, 20}},
        {"", false, {0, 0}},
    };
    for (const Case& c : cases)
        expectVector(Element(c.attributes)->parseSizeToScreen(c.withReference ? &reference : nullptr), c.size,
                     c.attributes);

    // With a height of 0 the reference has no ratio to divide out, so the result is square.
    Widget flat(2, Torvane::WT_LABEL, Vector2(), Vector2(100.0f, 0.0f), Torvane::WO_PORTRAIT, 1);
    expectVector(Element("size='0.5 0 0 0' keepAspect='true'")->parseSizeToScreen(&flat), {160, 160},
                 "a reference without height keeps aspect 1");
}

TEST_F(WidgetLayoutReaderTest, PositionRules)
{
    // Positions are centres: this parent spans 80 to 120 across and 90 to 110 down.
    Widget parent(1, Torvane::WT_LABEL, Vector2(100.0f, 100.0f), Vector2(40.0f, 20.0f), Torvane::WO_PORTRAIT, 1);
    const Vector2 size(10.0f, 10.0f);
    struct Case {
        const char* attributes;
        bool withParent;
        Vector2 position;
    };
    // parentSizeOffset moves by the parent's full size, 100 + 40 = 140. parentLineUp moves by half
    // of both sizes, 100 + (40 + 10) / 2 = 125. posByParentSize picks a point on the parent's box,
    // so '1 0' is (120, 90). justifyWidgetByParent keeps the widget inside that box: '0 0' gives
    // 80 + 5 = 85 and 90 + 5 = 95.
    const Case cases[] = {
        {"", false, {0, 0}},
        {"pos='0.5 0.5 -10 4'", false, {150, 244}},
        {"", true, {100, 100}},
        {"parentSizeOffsetX='true'", true, {140, 100}},
        {"parentSizeOffsetY='yes' parentLineUpX='true'", true, {125, 120}},
        {"parentLineUpY='true' pos='0 0 0 5'", true, {100, 120}},
        {"posByParentSize='1 0' parentSizeOffsetX='true'", true, {120, 90}},
        {"justifyWidgetByParent='0 0'", true, {85, 95}},
        {"justifyWidgetByParent='1 1'", true, {115, 105}},
        {"justifyWidgetByParent='0.5 0.5'", true, {100, 100}},
        // justifyWidget aligns against the screen and replaces the parent rules.
        {"justifyWidget='1 1' parentSizeOffsetX='true'", true, {315, 475}},
        {"justifyWidget='0 0' pos='0 0 3 0'", false, {8, 5}},
        // parentSizeOffsetX without a parent does nothing.
        {"parentSizeOffsetX='true'", false, {0, 0}},
    };
    for (const Case& c : cases)
        expectVector(Element(c.attributes)->parsePositionToScreen(c.withParent ? &parent : nullptr, size), c.position,
                     c.attributes);

    expectVector(Element("justifyWidget='0 0'")->parsePositionToScreen(nullptr, Vector2(100, 50)), {50, 25},
                 "minimum corner");
    // The centre stays half the size inside the far corner: 320 - 50 = 270 and 480 - 25 = 455.
    expectVector(Element("justifyWidget='1 1'")->parsePositionToScreen(nullptr, Vector2(100, 50)), {270, 455},
                 "maximum corner");
}

TEST_F(WidgetLayoutReaderTest, TexturesComeFromTheFilesTexturePath)
{
    // An empty cache is needed for the read count below, since a cached texture would not be
    // looked up in the files.
    Torvane::TextureManager::reset();
    TestSupport::MemoryFileHandler files;
    const Element element("texA='a.png' texName0='b.png' texName1='c.png' texName2='' texName3='d.png'");
    EXPECT_FALSE(element->getTexture(""));
    EXPECT_FALSE(element->parseTexture("absent"));
    Torvane::SharedPtr<Torvane::Texture> texture = element->parseTexture("texA");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getFileName(), "/Textures/GUI/a.png");
    EXPECT_EQ(texture->name_, Torvane::NO_TEXTURE) << "a missing file gives the manager's placeholder";
    EXPECT_EQ(files.readsOf("/Textures/GUI/a.png"), 1);

    // The numbered names end at the first empty one, so texName3 is not reached although it has a
    // value.
    EXPECT_EQ(element->getTextureNames("texName"), (std::vector<std::string>{"b.png", "c.png"}));
    EXPECT_TRUE(Element("")->getTextureNames("texName").empty());
    // Drops the placeholder made for a.png, so that it does not stay cached for later tests.
    Torvane::TextureManager::reset();
}

} // namespace
