#include "FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Torvane::BitmapFont;
using Torvane::FontManager;

// The shipped fonts, loaded the way the game loads them: descriptions and
// pages from the content tree, pages under the "/Fonts/" folder.
class FontManagerGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        manager = FontManager::getInstancePtr();
        manager->mTextureFolder = "/Fonts/";
    }

    void TearDown() override
    {
        manager->removeAllFonts();
        manager->mTextureFolder.clear();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
    }

    TestSupport::QuietLogger mQuiet;
    FontManager* manager = nullptr;
};

TEST_F(FontManagerGLTest, ShippedFontsLoadWithTheirPagesAndCoverLatin1)
{
    struct Case {
        const char* name;
        const char* path;
        const char* face;
    };
    const Case cases[] = {
        {"normal", "/Fonts/DejaVuSans-42.fnt", "DejaVu Sans"},
        {"outlined", "/Fonts/DejaVuSans-Bold-42-outline.fnt", "DejaVu Sans Bold"},
    };
    for (const Case& c : cases) {
        manager->addFont(c.name, c.path);
        BitmapFont* font = manager->getFont(c.name);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->getFaceName(), c.face);
        EXPECT_GT(font->getLineHeight(), 40.0f) << c.name;
        ASSERT_EQ(font->getPageTextures().size(), font->getPageFiles().size()) << c.name;
        for (const auto& page : font->getPageTextures()) {
            ASSERT_NE(page.get(), nullptr) << c.name;
            EXPECT_NE(page->name_, Torvane::NO_TEXTURE) << c.name << ": page texture did not load";
        }
        for (unsigned code = 33; code <= 255; ++code) {
            if (code > 126 && code < 161)
                continue;
            EXPECT_GT(font->measureCharacter(code, 1.0f).x, 0.0f) << c.name << " U+" << std::hex << code;
        }
        for (unsigned code : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x20ACu})
            EXPECT_GT(font->measureCharacter(code, 1.0f).x, 0.0f) << c.name << " U+" << std::hex << code;
        // Kerning was baked: the pair measures tighter than its letters apart.
        const float apart = font->measureString("A", 1.0f).x + font->measureString("V", 1.0f).x;
        EXPECT_LT(font->measureString("AV", 1.0f).x, apart) << c.name;
    }
}

TEST_F(FontManagerGLTest, RegistryReplacesAndRemovesFonts)
{
    EXPECT_EQ(manager->getFont("normal"), nullptr);
    manager->addFont("normal", "/Fonts/DejaVuSans-42.fnt");
    BitmapFont* first = manager->getFont("normal");
    ASSERT_NE(first, nullptr);

    // A description that is missing leaves the font it had: labels keep drawing.
    const float width = first->measureString("abc", 1.0f).x;
    ASSERT_GT(width, 0.0f);
    manager->addFont("normal", "/Fonts/missing.fnt");
    EXPECT_EQ(manager->getFont("normal"), first);
    EXPECT_EQ(first->measureString("abc", 1.0f).x, width);
    EXPECT_FALSE(first->getPageTextures().empty());

    // A name never loaded before still registers a font; it measures nothing.
    manager->addFont("never loaded", "/Fonts/missing.fnt");
    ASSERT_NE(manager->getFont("never loaded"), nullptr);
    EXPECT_EQ(manager->getFont("never loaded")->measureString("abc", 1.0f).x, 0.0f);

    manager->removeAllFonts();
    EXPECT_EQ(manager->getFont("normal"), nullptr);
    EXPECT_EQ(manager->getFont("never loaded"), nullptr);
}

} // namespace
