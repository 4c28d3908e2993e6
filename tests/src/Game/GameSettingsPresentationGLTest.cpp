/*
 * Checks the parts of GameSettings that need a GL context: choosing fonts by language, loading
 * fluid textures by memory class, copying template widgets and scaling wrapped text. The fixture
 * points FileManager at small test fonts and resets the shared managers around each test; two
 * tests then switch to the shipped content. Fonts and textures are reached through their managers,
 * so comparing pointers shows whether GameSettings reused an object or loaded another. A language
 * has to be applied through useLanguage() before a test builds widgets that name a font.
 */
#include "Game/GameSettings.h"

#include "Torvane/Graphics/FontTestSupport.h"
#include "support/KeptFluidTextures.h"
#include "support/HeadlessGL.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Rururuvo::GameSettings;
using Torvane::BitmapFont;
using Torvane::FontManager;
using Torvane::Vector2;

namespace {

// Stand-in fonts under the names the game loads for English, Japanese and
// Korean; Russian has only one of its two files.
class GameSettingsPresentationGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as the manager resets and GraphicsGL state below belong to a
        // test with its context in place.
        GLTest::SetUp();
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        // Added after the FileManager reset, which would otherwise drop the path again.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TEST_FIXTURES_DIR "/game_fonts", 1);
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::PlatformManager::reset();
        GameSettings::resetState();
        // The screen size is a static that the wrapping test overwrites, so it is saved here and
        // put back in TearDown.
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
    }

    void TearDown() override
    {
        // Fonts and fluid descriptions live in globals that outlast the test. They are let go
        // before TextureManager is reset, so that no texture reference from this test is still
        // held there when the next one begins.
        FontManager::getInstancePtr()->removeAllFonts();
        FontManager::getInstancePtr()->mTextureFolder.clear();
        for (auto& fluid : RururuvoConstants::FluidDescriptions) {
            fluid.colorTexture.reset();
            fluid.overlayTexture.reset();
            fluid.alphaTexture.reset();
        }
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Torvane::PlatformManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        GameSettings::resetState();
    }

    static BitmapFont* font(const char* name) { return FontManager::getInstancePtr()->getFont(name); }

    // The glyph drawn for one code point, or null when the font falls back.
    static const BitmapFont::GlyphInfo* glyph(BitmapFont* font, const std::string& utf8, unsigned code)
    {
        // getGlyph() takes the index by reference and moves it along the text, hence the local
        // variable. For an unknown character it returns a replacement glyph, not null, so
        // comparing the code is what reveals the fallback.
        unsigned index = 0;
        const BitmapFont::GlyphInfo* found = font->getGlyph(index, utf8);
        return found && found->code == code ? found : nullptr;
    }

    // Sets the language directly and reloads the fonts, without the stored preference and the
    // message that go with nextLanguage().
    static void useLanguage(Torvane::Language language)
    {
        Torvane::TextManager::mCurrentLanguage = language;
        GameSettings::reloadGameFonts();
    }

    // Asks the shared manager for a texture by name. The tests compare the resulting addresses,
    // which works because the manager hands out the same object for the same name.
    static Torvane::SharedPtr<Torvane::Texture> texture(const std::string& name)
    {
        return Torvane::TextureManager::getManager()->getTexture(name, Torvane::SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    }

    TestSupport::QuietLogger mQuiet;
    TestSupport::KeptFluidTextures mFluidTextures;
    Vector2 mSavedScreen;
};

// Switches languages back and forth in one session, since the interest lies in what a reload
// replaces and what it leaves. The star glyph's size tells the large image set, 39 by 39, from the
// small one, 27 by 22.
TEST_F(GameSettingsPresentationGLTest, FontsFollowTheLanguage)
{
    const std::string duck = "\xE2\x98\x86";       // U+2606
    const std::string copyright = "\xC2\xA9";      // U+00A9

    useLanguage(Torvane::LANGUAGE_ENGLISH_NTSC);
    // Both fonts must be present before the lines below dereference them.
    ASSERT_TRUE(font("normal") && font("outlined"));
    EXPECT_EQ(font("normal")->getFaceName(), "Bleeker");
    EXPECT_EQ(font("outlined")->mBlendMode, Torvane::VCBM_ADDITIVE);
    EXPECT_EQ(font("normal")->mWrapMode, BitmapFont::WRAP_AT_WORD);
    const BitmapFont::GlyphInfo* large = glyph(font("normal"), duck, 0x2606);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->size, Vector2(39, 39));

    useLanguage(Torvane::LANGUAGE_JAPANESE);
    ASSERT_TRUE(font("normal") && font("outlined"));
    EXPECT_EQ(font("normal")->getFaceName(), "DFHSGothic Std W7");
    // Japanese is written without spaces between words, so lines have to break at any character
    // instead of at word ends.
    EXPECT_EQ(font("normal")->mWrapMode, BitmapFont::WRAP_AT_CHARACTER);
    EXPECT_EQ(font("outlined")->mWrapMode, BitmapFont::WRAP_AT_CHARACTER);
    // Null means that the font fell back: the image glyph for this sign is not added for Japanese,
    // though it is for Korean below.
    EXPECT_EQ(glyph(font("normal"), copyright, 0xA9), nullptr);
    const BitmapFont::GlyphInfo* small = glyph(font("normal"), duck, 0x2606);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size, Vector2(27, 22));
    // The advance equals the image width of 27, so the next character starts right behind the
    // small star.
    EXPECT_EQ(small->advance, 27.0f);

    useLanguage(Torvane::LANGUAGE_KOREAN);
    EXPECT_NE(glyph(font("normal"), copyright, 0xA9), nullptr);
    EXPECT_EQ(glyph(font("normal"), duck, 0x2606)->size, Vector2(39, 39));

    // Going back to English must restore both the wrapping mode and the large star; nothing from
    // the Asian fonts may linger.
    useLanguage(Torvane::LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(font("normal")->mWrapMode, BitmapFont::WRAP_AT_WORD);
    EXPECT_EQ(glyph(font("normal"), duck, 0x2606)->size, Vector2(39, 39));

    // The same language again, or one whose files are incomplete, keeps the fonts.
    BitmapFont* loaded = font("normal");
    // German uses the same font files as English, so the reload must leave the very same object in
    // place.
    useLanguage(Torvane::LANGUAGE_GERMAN);
    EXPECT_EQ(font("normal"), loaded);
    // Capturing starts before the load, and errors are let through to the log, because the message
    // about the missing file is part of what is checked.
    testing::internal::CaptureStderr();
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    useLanguage(Torvane::LANGUAGE_RUSSIAN);
    const std::string log = testing::internal::GetCapturedStderr();
    // Russian lacks one of its two files. The old pair stays as a whole, so the game never ends up
    // with one new font beside one old one.
    EXPECT_EQ(font("normal"), loaded);
    EXPECT_EQ(font("normal")->getFaceName(), "Bleeker");
    EXPECT_NE(log.find("DomCasual-42-outline.fnt"), std::string::npos) << log;
}

TEST_F(GameSettingsPresentationGLTest, ShippedFontsAndGlyphsLoadForEnglish)
{
    // The reset removes the fixture path added by SetUp. Otherwise the small test fonts could be
    // found in place of the shipped ones.
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    useLanguage(Torvane::LANGUAGE_ENGLISH_NTSC);
    ASSERT_TRUE(font("normal") && font("outlined"));
    EXPECT_EQ(font("normal")->getFaceName(), "Bleeker");
    // Every image glyph of the large set came with its image.
    const struct {
        // The text and the code of an entry must name the same character, because glyph() accepts
        // a result by its code: the bytes E2 82 AC, for example, decode to 0x20AC.
        const char* font;
        const char* utf8;
        unsigned code;
    } glyphs[] = {
        {"normal", "\xE2\x98\x86", 0x2606}, {"normal", "\xE2\x98\xA0", 0x2620}, {"normal", "\xE2\x89\x9B", 0x225B},
        {"normal", "\xE2\x9C\xAF", 0x272F}, {"outlined", "\xE2\x9C\xAF", 0x272F}, {"normal", "\xE2\x9C\xAE", 0x272E},
        {"outlined", "\xE2\x9C\xAE", 0x272E}, {"normal", "$", 0x24}, {"normal", "\xE2\x82\xAC", 0x20AC},
        {"normal", "\xC2\xA5", 0xA5}, {"normal", "\xC2\xA3", 0xA3}, {"outlined", "\xE2\x9A\x99", 0x2699},
        {"outlined", "\xE2\x92\xB9", 0x24B9}, {"outlined", "\xE2\x9C\x88", 0x2708}, {"normal", "\xE2\x9A\x80", 0x2680},
        {"normal", "\xE2\x99\xA8", 0x2668},
    };
    for (const auto& g : glyphs) {
        const BitmapFont::GlyphInfo* found = glyph(font(g.font), g.utf8, g.code);
        ASSERT_NE(found, nullptr) << g.font << " " << g.code;
        // A negative page would mean a glyph that is known to the font but has no picture to draw
        // from.
        EXPECT_GE(found->page, 0);
    }
}

// Whatever a language's texts hold, its two shipped fonts draw: no character
// falls back to "?" and every glyph's page is a loaded picture, also for the
// fonts that span several pages.
TEST_F(GameSettingsPresentationGLTest, ShippedFontsDrawEveryCharacterOfTheirLanguage)
{
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    for (Torvane::Language language : GameSettings::mLanguageList) {
        const std::string name = Torvane::TextManager::languageToString(language);
        // Starts from an empty dictionary and loads one language at a time, so the texts checked
        // below belong to the fonts loaded for them.
        Torvane::TextManager::reset();
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {language});
        const auto& texts = Torvane::TextManager::mDictionary[language];
        // Guards against an empty pass: with no texts loaded the loops below would find nothing
        // missing and the test would succeed.
        ASSERT_GT(texts.size(), 300u) << name;
        useLanguage(language);
        for (const char* fontName : {"normal", "outlined"}) {
            BitmapFont* shipped = font(fontName);
            ASSERT_NE(shipped, nullptr) << name << " " << fontName;
            int missing = 0;
            for (const auto& [key, text] : texts) {
                for (unsigned i = 0; i < text.size(); ++i) {
                    // getGlyph() leaves i on the last byte of the character it read, and the
                    // loop's increment then steps to the next one. The first byte is kept for the
                    // checks and for the failure message.
                    const unsigned start = i;
                    // A line break is layout and has no glyph to draw.
                    if (text[start] == '\n')
                        continue;
                    const BitmapFont::GlyphInfo* glyph = shipped->getGlyph(i, text);
                    ASSERT_NE(glyph, nullptr);
                    // A question mark glyph is right only where the text itself has one. Looking
                    // at a single byte is enough, since that byte value never occurs inside a
                    // longer UTF-8 character.
                    const bool fellBack = glyph->code == '?' && text[start] != '?';
                    const Torvane::Texture* page = shipped->getPageTexture(*glyph);
                    if (fellBack || !page || page->name_ == Torvane::NO_TEXTURE) {
                        // Only the first three gaps per font are spelled out, which keeps the log
                        // readable; the total is still reported after the loop.
                        if (++missing <= 3)
                            ADD_FAILURE() << name << " " << fontName << " " << key << ": no glyph for \""
                                          << text.substr(start, i + 1 - start) << "\"";
                    }
                }
            }
            EXPECT_EQ(missing, 0) << name << " " << fontName;
        }
    }
}

TEST_F(GameSettingsPresentationGLTest, FluidTexturesFollowTheMemoryClass)
{
    using namespace RururuvoConstants;
    struct Case {
        uint32_t memoryClass;
        const char* waterColour;
    };
    // The small class runs first and the large one second without a reset between them, so the
    // second load must also replace textures already in place.
    for (const Case& c : {Case{128, "/Textures/water_color_gpu1.png"}, Case{1024, "/Textures/water_color.png"}}) {
        SCOPED_TRACE(c.memoryClass);
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = c.memoryClass;
        GameSettings::loadFluidTextures();
        const Torvane::Texture* water = texture(c.waterColour).get();
        // Relies on the enum order: the kinds from water to lava share the water colour and alpha,
        // while steam lies outside this range and has its own three textures.
        for (int kind = FT_WATER; kind <= FT_LAVA; ++kind) {
            EXPECT_EQ(FluidDescriptions[kind].colorTexture.get(), water) << kind;
            EXPECT_EQ(FluidDescriptions[kind].alphaTexture.get(), texture("/Textures/water_alpha.png").get());
        }
        EXPECT_EQ(FluidDescriptions[FT_WATER].overlayTexture.get(), water);
        // Contaminated water keeps the full-size picture as its overlay in both classes. With the
        // small class this differs from the colour texture, with the large one they are the same.
        EXPECT_EQ(FluidDescriptions[FT_CONTAMINATED_WATER].overlayTexture.get(),
                  texture("/Textures/water_color.png").get());
        EXPECT_EQ(FluidDescriptions[FT_MUD].overlayTexture.get(), texture("/Textures/water_color_ooze.png").get());
        EXPECT_EQ(FluidDescriptions[FT_LAVA].overlayTexture.get(), texture("/Textures/water_color_ooze.png").get());
        EXPECT_EQ(FluidDescriptions[FT_STEAM].colorTexture.get(), texture("/Textures/steam_color.png").get());
        EXPECT_EQ(FluidDescriptions[FT_STEAM].overlayTexture.get(), texture("/Textures/steam_murk.png").get());
        EXPECT_EQ(FluidDescriptions[FT_STEAM].alphaTexture.get(), texture("/Textures/steam_alpha.png").get());
    }
}

TEST_F(GameSettingsPresentationGLTest, CopiesOfTemplateWidgets)
{
    // The widgets below ask for the font "normal", so the fonts must be loaded first. The
    // dictionary entry serves the translated copy further down.
    useLanguage(Torvane::LANGUAGE_ENGLISH_NTSC);
    Torvane::TextManager::mDictionary[Torvane::LANGUAGE_ENGLISH_NTSC]["LANG_NAME"] = "aaa";
    std::unique_ptr<Torvane::Widget_Label> label(new Torvane::Widget_Label(
        7, Vector2(10, 20), Vector2(100, 30), Torvane::SharedPtr<Torvane::Texture>(), "a", "normal", 0.0f,
        Torvane::Widget_Label::VA_CENTER, Torvane::Widget_Label::HA_CENTER));

    // The first flag demands a text and the second a texture. Each of these two calls leaves the
    // demanded one empty and gets null instead of a half-filled copy.
    EXPECT_EQ(GameSettings::copyAndFormatLabel(label.get(), 201, 3, Vector2(0, 40), "", "", true, false, false),
              nullptr);
    EXPECT_EQ(GameSettings::copyAndFormatLabel(label.get(), 201, 3, Vector2(0, 40), "x", "", false, true, false),
              nullptr);

    // The caller owns the returned widget, hence the unique_ptr. The third flag has the text
    // looked up as a dictionary key, which turns LANG_NAME into "aaa".
    std::unique_ptr<Torvane::Widget_Label> copy(
        GameSettings::copyAndFormatLabel(label.get(), 203, 3, Vector2(0, 40), "LANG_NAME", "tile.png", true, true, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidgetNameAsInt(), 203);
    // The offset is multiplied by the index and added to the template's position: (10, 20) + 3 *
    // (0, 40) = (10, 140).
    EXPECT_EQ(copy->getLocalPosition(), Vector2(10, 140));
    EXPECT_EQ(copy->mText, "aaa");
    EXPECT_EQ(copy->mBGTexture.get(), texture("/Textures/tile.png").get());
    // The template must stay as it was, since further copies are made from it.
    EXPECT_EQ(label->getLocalPosition(), Vector2(10, 20));
    EXPECT_EQ(label->mText, "a");

    std::unique_ptr<Torvane::Widget_Label> first(
        GameSettings::copyAndFormatLabel(label.get(), 200, 0, Vector2(0, 40), "", "", false, false, false));
    // Index 0 lands exactly on the template, and an empty text that is not demanded keeps the
    // template's own.
    EXPECT_EQ(first->getLocalPosition(), Vector2(10, 20));
    EXPECT_EQ(first->mText, "a");

    auto normal = texture("/Textures/normal.png");
    auto highlight = texture("/Textures/highlight.png");
    std::unique_ptr<Torvane::Widget_PushButton> button(
        new Torvane::Widget_PushButton(9, Vector2(0, 0), Vector2(80, 40), normal, false, "a", "normal"));
    button->mHighlightTexture = highlight;
    std::unique_ptr<Torvane::Widget_PushButton> buttonCopy(
        GameSettings::copyAndFormatButton(button.get(), 101, 2, Vector2(0, 50), "aa", "", "", true, false));
    ASSERT_NE(buttonCopy, nullptr);
    EXPECT_EQ(buttonCopy->getWidgetNameAsInt(), 101);
    // Same rule as for labels: (0, 0) + 2 * (0, 50) = (0, 100).
    EXPECT_EQ(buttonCopy->getLocalPosition(), Vector2(0, 100));
    // Empty texture names mean that the copy shares the template's pictures.
    EXPECT_EQ(buttonCopy->mNormalTexture.get(), normal.get());
    EXPECT_EQ(buttonCopy->mHighlightTexture.get(), highlight.get());
    EXPECT_EQ(buttonCopy->mText, "aa");
    EXPECT_EQ(GameSettings::copyAndFormatButton(button.get(), 102, 2, Vector2(0, 50), "", "", "", true, false),
              nullptr);
    std::unique_ptr<Torvane::Widget_PushButton> retextured(
        GameSettings::copyAndFormatButton(button.get(), 103, 1, Vector2(0, 50), "", "other.png", "", false, false));
    // A given name replaces just that picture: the normal one changes while the highlight still
    // comes from the template.
    EXPECT_EQ(retextured->mNormalTexture.get(), texture("/Textures/other.png").get());
    EXPECT_EQ(retextured->mHighlightTexture.get(), highlight.get());
}

TEST_F(GameSettingsPresentationGLTest, WrappedTextStartsFromTheLineHeightRule)
{
    useLanguage(Torvane::LANGUAGE_ENGLISH_NTSC);
    // The fixture font's lines are 42 high: 21 units are half of that.
    struct Case {
        float screenWidth;
        float scale;
    };
    // The expected values follow 0.5 * (1 + (width - 320) / 448), held at 1. A width of 640 gives
    // about 0.857, while 1024 would give about 1.29 and is cut to 1.
    for (const Case& c : {Case{320, 0.5f}, Case{640, 0.5f * (1.0f + 320.0f / 448.0f)}, Case{1024, 1.0f}}) {
        SCOPED_TRACE(c.screenWidth);
        // Must be set before wrapTextInLabel(), which derives the starting scale from the screen
        // width. TearDown restores the old size.
        Torvane::ScreenCoord::sScreenSize = Vector2(c.screenWidth, 480);
        Torvane::Widget_Label label(5, Vector2(0, 0), Vector2(400, 300), Torvane::SharedPtr<Torvane::Texture>(),
                                    "aaa aaa", "normal", 0.0f, Torvane::Widget_Label::VA_TOP,
                                    Torvane::Widget_Label::HA_LEFT);
        GameSettings::wrapTextInLabel(&label);
        EXPECT_FLOAT_EQ(label.mTextScale, c.scale);
        // The base scale has to follow the text scale, so both hold the size chosen by the
        // wrapping.
        EXPECT_FLOAT_EQ(label.mBaseTextScale, c.scale);
        // The box is wide enough at these scales, so no line break may be put into the text.
        EXPECT_EQ(label.mText, "aaa aaa");
    }
    // Too narrow for the line at that size: fitted by the labels' one rule,
    // inside the box less the margin, never larger.
    Torvane::ScreenCoord::sScreenSize = Vector2(320, 480);
    // At this screen width the starting scale is 0.5 again, but a box 16 units wide cannot hold
    // the line, so the scale has to drop below that.
    Torvane::Widget_Label narrow(6, Vector2(0, 0), Vector2(16, 300), Torvane::SharedPtr<Torvane::Texture>(),
                                 "aaa aaa", "normal", 0.0f, Torvane::Widget_Label::VA_TOP,
                                 Torvane::Widget_Label::HA_LEFT);
    GameSettings::wrapTextInLabel(&narrow);
    EXPECT_LT(narrow.mTextScale, 0.5f);
    // measure() gives the size before scaling, so it is multiplied by the chosen scale before
    // being compared with the inner box. The small tolerance allows for float rounding.
    const Vector2 inked = Torvane::LabelFit::measure(*narrow.mFont, narrow.mText) * narrow.mTextScale;
    EXPECT_LE(inked.x, Torvane::LabelFit::inner(Vector2(16, 300)).x + 1e-4f);
    // Readable on one line, or broken so that it stays as large as it can.
    EXPECT_TRUE(narrow.mTextScale >= Torvane::LabelFit::smallestScale(*narrow.mFont) - 1e-6f ||
                narrow.mText.find('\n') != std::string::npos)
        << narrow.mText << " at " << narrow.mTextScale;
}

} // namespace
