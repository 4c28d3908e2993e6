/*
 * Opens the level select screen on the content tree and a private copy of the seed database, then
 * checks its fields, its textures and its pixels. SetUp fills the static managers, and the test
 * registers a maker for the screen, pushes it with a pack name, steps it through simulated time
 * and draws it. The managers outlive a single test, so TearDown has to empty them again, or a
 * later test would start with this one's fonts, textures and database.
 */
#include "ScreensTestSupport.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Screens/NotificationSingleton.h"
#include "Screens/ScreenTypes.h"
#include "Screens/Screen_LevelSelect.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The first pack's grid from the shipped content and seed database, as the
// address "rururuvo://screen:ST_LevelSelect?PackName=LP_ONE" opens it.
class LevelSelectGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        // The GL fixture comes first because the projection and texture calls further down work on
        // its context.
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        useScreenProjection();
        // The file manager gets its base path before the settings, script and fonts are loaded,
        // since those are named by paths such as "/Data/textureSettings.xml" that are looked up
        // below it.
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
        Rururuvo::GameSettings::resetState();
        Rururuvo::GameSettings::reloadGameFonts();
        ScreensTest::installScreenLoader();
        // The process id keeps test processes that run side by side from opening the same database
        // file.
        mDatabase = "/tmp/rururuvo-level-select-gl-" + std::to_string(getpid()) + ".db";
        // The screen works on a copy, so writes to the database never reach the content tree. A
        // file left by an earlier run under the same process id is overwritten.
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", mDatabase,
                                   std::filesystem::copy_options::overwrite_existing);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // clean-up below must also cope with a database that did not open.
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mDatabase));
    }

    void TearDown() override
    {
        // The screens go first, while the database, fonts and textures they were built on still
        // exist.
        Torvane::ScreenManager::reset();
        Torvane::DatabaseManager::reset();
        // The file is deleted after the database manager has let go of it. The "-wal" and "-shm"
        // files are SQLite's companions and may be absent; remove then just returns false.
        std::filesystem::remove(mDatabase);
        std::filesystem::remove(mDatabase + "-wal");
        std::filesystem::remove(mDatabase + "-shm");
        Rururuvo::NotificationSingleton::reset();
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Rururuvo::GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    // A texture drawn from a content file of its own name, not the placeholder.
    static void expectShipped(const Torvane::SharedPtr<Torvane::Texture>& texture, const std::string& what)
    {
        // A widget may have no texture in a slot, so null passes here; only a texture that was set
        // is judged.
        if (!texture)
            return;
        EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << what;
        // The file name is joined to CONTENT_DIR with no separator, so it has to begin with a
        // slash.
        EXPECT_TRUE(std::filesystem::exists(std::string(CONTENT_DIR) + texture->getFileName()))
            << what << ": " << texture->getFileName();
    }

    std::string mDatabase;
    int32_t mSavedSeverity = 0;
};

TEST_F(LevelSelectGLTest, TheFirstPackDrawsFromShippedContentOnly)
{
    // pushScreen is given nothing but an id, so the maker for that id must be in the table before
    // the push.
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    // Sixty steps of 1/60 s give the screen one simulated second to come up, independent of the
    // real clock.
    for (int i = 0; i < 60; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    // The cast yields null when some other screen is on top, and the assertion then stops the test
    // before the pointer is used.
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(screen->mLevelFiles.size(), 6u);

    // Widget ids have gaps, so the whole range from 0 to 6999 is probed and ids without a widget
    // are passed over, as are hidden widgets.
    for (int id = 0; id < 7000; ++id) {
        Torvane::Widget* widget = screen->mWidgetMgr->getWidget(id);
        if (!widget || !widget->mVisible)
            continue;
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
            expectShipped(label->mBGTexture, "widget " + std::to_string(id));
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
            expectShipped(button->mNormalTexture, "widget " + std::to_string(id));
            expectShipped(button->mHighlightTexture, "widget " + std::to_string(id));
        }
    }
    // These textures belong to the screen itself and not to a widget, so the loop above does not
    // reach them.
    for (size_t i = 0; i < screen->mParticleTextures.size(); ++i)
        expectShipped(screen->mParticleTextures[i], "particle texture " + std::to_string(i));

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    screen->draw(0);
    screen->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::set<uint32_t> colours;
    // A step of 8 takes 40 columns by 60 rows, 2400 samples, which is enough to judge the picture
    // without reading each pixel.
    for (int y = 0; y < 480; y += 8)
        for (int x = 0; x < 320; x += 8) {
            const TestSupport::Pixel p = gl().pixel(x, y);
            // The channels are packed into one integer so that the set can tell colours apart: r
            // 255, g 128, b 0 becomes 0xFF8000. Alpha is left out.
            colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        }
    // A blank frame would give a single colour, so more than 50 shows that detailed art was drawn.
    EXPECT_GT(colours.size(), 50u) << "backdrop, buttons, character and texts";
    gl().savePNG("level_select_lp_one.png");
}

} // namespace
