/*
 * Opens the level chooser on real content and judges it by its pixels: the files behind its
 * widgets, the storyline's character, the room each tile keeps to, and how the layers blend. Tests
 * put the pack name into a property list under "PackName", open the screen with it, step the
 * screen manager until the entry has run, and draw into the headless GL target. The seed database
 * is opened in SetUp, so a test can change its rows before the screen is pushed. The current pack
 * and storyline are static settings shared with the screen.
 */
#include "support/ScreenGLFixture.h"
#include "support/ShippedContentFixture.h"
#include "support/DrawnInsideBox.h"
#include "support/LogLines.h"
#include "support/MemoryFiles.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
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
class LevelSelectGLTest : public ShippedContent::ScreenGLTest {
protected:
    const char* contentBasePath() const override { return nullptr; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        openSeedDatabase();
    }
};

TEST_F(LevelSelectGLTest, TheFirstPackDrawsFromShippedContentOnly)
{
    // The push names the screen by id alone, so the maker for that id has to be stored first.
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    // Sixty steps of 1/60 s let one simulated second pass before anything is checked or drawn.
    for (int i = 0; i < 60; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    // The test never sets this itself, so the value shows that the screen took the pack from its
    // key.
    EXPECT_EQ(Rururuvo::GameSettings::currentLevelPackName, "LP_ONE");
    EXPECT_EQ(screen->mLevelFiles.size(), 6u);

    ShippedContent::expectVisibleWidgetsShipped(*screen->mWidgetMgr, 7000);
    for (size_t i = 0; i < screen->mParticleTextures.size(); ++i)
        ShippedContent::expectShipped(screen->mParticleTextures[i], "particle texture " + std::to_string(i));

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    screen->draw(0);
    screen->draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(ShippedContent::distinctColours(gl(), 8), 50u) << "backdrop, buttons, character and texts";
    gl().savePNG("level_select_lp_one.png");
}

// The address of a pack of the second storyline opens that storyline's
// chooser whatever storyline was current: its layout and its own character,
// loaded from the shipped rig and idling, with no error logged.
TEST_F(LevelSelectGLTest, ATolvekPackShowsTheTolvekCharacter)
{
    // Starting in the other storyline makes the later check meaningful: only the pack's own
    // storyline can have changed it.
    Rururuvo::GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
    // The process id keeps test processes that run side by side from writing to the same log file.
    const std::filesystem::path logFile =
        std::filesystem::temp_directory_path() / ("level_select_tolvek_" + std::to_string(getpid()) + ".log");
    // The capture begins before the screen is opened, so errors logged while it is made and
    // entered are caught too.
    TestSupport::StderrCapture capture(logFile);
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_TOLVEK_ONE"));
    auto* screen = open<Rururuvo::Screen_LevelSelect>(Rururuvo::ST_LevelSelect, keys);
    const std::string log = capture.release();
    // The log is already in a string, and the file goes before the first ASSERT, which could leave
    // the function early.
    std::filesystem::remove(logFile);
    ASSERT_NE(screen, nullptr);
    for (const std::string& line : TestSupport::badLines(log))
        ADD_FAILURE() << "logged: " << line;
    EXPECT_EQ(Rururuvo::GameSettings::currentStoryline, RururuvoConstants::ST_TOLVEK);

    Torvane::SkeletonActor* tolvek = screen->mCharacter;
    ASSERT_NE(tolvek, nullptr);
    ASSERT_TRUE(tolvek->isLoaded());
    ASSERT_NE(tolvek->getSkeleton(), nullptr);
    EXPECT_STREQ(tolvek->getSkeleton()->getName(), "TOLVEK_LS");
    const std::string idle = tolvek->getCurrentAnimationName();
    // Either idle animation may be running at this moment, so both names are accepted.
    EXPECT_TRUE(idle == "IdleSway" || idle == "IdleHungry") << idle;

    drawAndSave(screen, "level_select_lp_tolvek_one.png");
    // The storyline is static and outlives this test, so it is set back to the value the test
    // began with.
    Rururuvo::GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
}

TEST_F(LevelSelectGLTest, TilesKeepTheirNumbersStarsAndLocksInside)
{
    // Three stars, two, one and none on open tiles; the rest locked.
    for (int id = 1; id <= 4; ++id)
        Torvane::DatabaseManager::updateEntry("LevelInfo",
                                              "Unlocked=1, Stars=" + std::to_string(4 - id),
                                              "ID=" + std::to_string(id));
    // The star and lock values are written above, before the screen exists, so the entry finds
    // them in the database.
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 120; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    // footprintOf draws the picture through this callback. Clearing first keeps one drawing from
    // leaking into the next, so a difference comes from the widget alone.
    const auto draw = [screen] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
    };
    int tiles = 0;
    for (int id = 10; id <= 30; ++id) {
        Torvane::Widget* tile = screen->mWidgetMgr->getWidget(id);
        // Ids in the range may have no widget, or a button hidden because the pack has no row for
        // it.
        if (!tile || !tile->mVisible)
            continue;
        ++tiles;
        // The footprint separates pixels that change within the tile's box from those outside it;
        // over 100 inside proves that the tile is drawn, and a single one outside fails.
        const TestSupport::WidgetFootprint footprint = TestSupport::footprintOf(gl(), draw, *tile);
        EXPECT_GT(footprint.changed, 100) << "tile " << id;
        EXPECT_EQ(footprint.outside, 0) << "tile " << id;
    }
    // Without this count the loop would also pass if it had found no tile at all. Six is the
    // number of level files that the pack lists.
    EXPECT_EQ(tiles, 6);
}

TEST_F(LevelSelectGLTest, LayerOneMultipliesWhatLiesBelowAndLayersAboveArePremultiplied)
{
    // Flat pictures of known colours: an opaque grey on layer 0, an opaque
    // orange on layer 1 over it, a half-transparent blue on layer 2 over half.
    TestSupport::MemoryFiles files(10);
    // Four by four pixels of one colour, so that scaling a picture up to its label cannot bring in
    // other colours.
    const auto flat = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, r, g, b, a));
    };
    files.add("/Textures/t_grey.png", flat(100, 100, 100, 255));
    files.add("/Textures/t_orange.png", flat(255, 128, 0, 255));
    files.add("/Textures/t_blue.png", flat(0, 0, 255, 128));
    ScreensTest::screenMakers()[Rururuvo::ST_LevelSelect] = [] { return new Rururuvo::Screen_LevelSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("PackName", Torvane::Property("LP_ONE"));
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_LevelSelect, keys);
    Torvane::ScreenManager::commitScreenChanges();
    for (int i = 0; i < 30; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    auto* screen = dynamic_cast<Rururuvo::Screen_LevelSelect*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    // Hides the chooser's own widgets so that they cannot tint the samples. The labels added below
    // use ids from 90001 up, outside this range.
    for (int id = 0; id < 10000; ++id)
        if (Torvane::Widget* widget = screen->mWidgetMgr->getWidget(id))
            widget->mVisible = false;
    const auto texture = [](const char* path) {
        return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PlatformPolicy(0), false);
    };
    // The x values are centres and each label is 20 wide: grey and orange span 30 to 50, blue
    // spans 40 to 60. So x = 35 shows orange over grey, and x = 45 has the blue on top as well.
    const struct {
        int id;
        const char* picture;
        int layer;
        float x;
    } layers[] = {{90001, "/Textures/t_grey.png", 0, 40.0f}, {90002, "/Textures/t_orange.png", 1, 40.0f},
                  {90003, "/Textures/t_blue.png", 2, 50.0f}};
    for (const auto& l : layers) {
        auto* label = new Torvane::Widget_Label(l.id, Torvane::Vector2(l.x, 140.0f), Torvane::Vector2(20.0f, 20.0f),
                                                texture(l.picture));
        // The layer is set before the label is handed over; all three are added with the same
        // second argument, so only the layer tells them apart.
        label->setLayer(l.layer);
        screen->mWidgetMgr->addWidget(label, 0);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    screen->draw(1);
    // A tolerance of 3 per channel absorbs the rounding of 8-bit blending.
    const auto near = [](const TestSupport::Pixel& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
    };
    // Multiplying gives 255 * 100 / 255 = 100 for red, 128 * 100 / 255 = 50 for green and 0 for
    // blue. Plain covering would leave 255, 128, 0.
    const TestSupport::Pixel multiplied = gl().pixel(35, 140);
    EXPECT_TRUE(near(multiplied, 100, 50, 0))
        << "orange times grey: " << int(multiplied.r) << "," << int(multiplied.g) << "," << int(multiplied.b);
    // Blue with alpha 128 adds 0, 0, 128 and keeps 127/255 of what lies below: 100 becomes 50, 50
    // becomes 25, and blue ends at 128.
    const TestSupport::Pixel over = gl().pixel(45, 140);
    EXPECT_TRUE(near(over, 50, 25, 128)) << "half blue over it: " << int(over.r) << "," << int(over.g) << ","
                                         << int(over.b);
}

} // namespace
