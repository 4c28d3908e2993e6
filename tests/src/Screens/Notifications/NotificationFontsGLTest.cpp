/*
 * Checks that GameSettings::reloadGameFonts tells the registered notification presenters about a
 * change of fonts, and that it keeps quiet when nothing changed. It uses real font files and a GL
 * context, with a scripted presenter that counts the calls. The managers involved are global, so
 * they are reset before and after the test.
 */
#include "support/ScreensTestSupport.h"

#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

namespace {

class NotificationFontsGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        // The fonts come from a test folder, so the path has to be added after the reset and
        // before the first reload.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TEST_FIXTURES_DIR "/game_fonts", 1);
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Rururuvo::GameSettings::resetState();
        Rururuvo::NotificationSingleton::reset();
    }

    void TearDown() override
    {
        Rururuvo::NotificationSingleton::reset();
        // The font manager is emptied by hand, its texture folder included, so that no font
        // outlives the test.
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Rururuvo::GameSettings::resetState();
    }
};

TEST_F(NotificationFontsGLTest, ALanguageChangeReachesThePresenters)
{
    auto* presenter = new ScreensTest::ScriptedPresenter();
    // The test keeps the pointer only to read the counter; once added, it does not delete the
    // presenter.
    ASSERT_TRUE(Rururuvo::NotificationSingleton::getInstancePtr()->addNotification("standard", presenter));

    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    Rururuvo::GameSettings::reloadGameFonts();
    EXPECT_EQ(presenter->fontReloads, 1);

    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_JAPANESE;
    Rururuvo::GameSettings::reloadGameFonts();
    EXPECT_EQ(presenter->fontReloads, 2);

    // The language is still Japanese, so this reload must not reach the presenter and the count
    // stays at 2.
    Rururuvo::GameSettings::reloadGameFonts();
    EXPECT_EQ(presenter->fontReloads, 2) << "the fonts were already right";
}

} // namespace
