/*
 * Tests the pause overlay on top of a running level, both by the pixels it draws and by what its
 * buttons do to the player database and the screen stack. Each test opens a database, starts a
 * level with play(), calls pause() to put the overlay on top, and then draws a frame or presses a
 * button. Presses go straight to the overlay's event handler, so touch input plays no part. The
 * results are read from the render target, the TimesPlayed columns and the screen stack.
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "Screens/Results/Screen_MenuOverlay.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Rururuvo::Screen_MenuOverlay;

namespace {

// The pause overlay over a real level screen: the shipped layout, fonts and
// texts, the level of the end fixtures, drawn as the host draws (two layers).
class PauseOverLevelTest : public LevelEndTest {
protected:
    // The target has the size of the 320 by 480 layout, so widget positions can be used directly
    // as pixel positions.
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        LevelEndTest::SetUp();
        // The pack's other levels share one picture.
        for (const char* level : {"end_a", "end_b", "end_c"}) {
            // Skipping or leaving can move on to one of these levels, so each needs a picture and
            // an object list, even an empty one.
            files->add(std::string("/Levels/") + level + ".png",
                       LevelEndSupport::readFixture("levels/level_end/wins_alone.png"));
            files->add(std::string("/Levels/") + level + ".xml", std::string("<Objects/>"));
        }
        useScreenProjection();
        Torvane::ScreenManager::mLayerCount = 2;
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
        GameSettings::reloadGameFonts();
        // Without this maker the loader would not build the real overlay for its id.
        ScreensTest::screenMakers()[Rururuvo::ST_MenuOverlay] = [] { return new Screen_MenuOverlay(); };
    }

    void TearDown() override
    {
        LevelEndTest::TearDown();
        // The font manager is shared, so its texture folder would otherwise stay set for later
        // tests.
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
    }

    Screen_MenuOverlay* pause()
    {
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MenuOverlay);
        Torvane::ScreenManager::commitScreenChanges();
        // The committed push takes effect during these frames; only then is the overlay on top.
        // The result is null if another screen is there.
        frames(2);
        return dynamic_cast<Screen_MenuOverlay*>(Torvane::ScreenManager::peekTop());
    }

    static void press(Screen_MenuOverlay* overlay, int id)
    {
        // Hands the handler the same id and widget that a real press would bring, with a default
        // action result.
        overlay->handleEvent(id, Torvane::Widget::WidgetActionRet(), overlay->mWidgetMgr->getWidget(id));
    }

    void drawFrame()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS);
    }

    static int timesPlayed(const std::string& level)
    {
        Torvane::DatabaseIterator row("TimesPlayed", "LevelInfo", "Name=?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(level)});
        // -1 marks a level without a row, which keeps it apart from a level played zero times.
        return row.next() ? row.getIntAtIndex(0) : -1;
    }

    static int brightness(const TestSupport::Pixel& p) { return p.r + p.g + p.b; }
};

TEST_F(PauseOverLevelTest, DrawsItsWidgetsOverTheDimmedLevel)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    frames(10);
    drawFrame();
    // Sample points: the resume button's middle, and a stretch of level
    // beside the panel.
    const int buttonX = 160, buttonY = static_cast<int>(0.36f * 480.0f);
    const int asideX = 6, asideY = 300;
    // Taken before the overlay opens, since the later checks compare the same two points with and
    // without it.
    const TestSupport::Pixel levelAtButton = gl().pixel(buttonX, buttonY);
    const TestSupport::Pixel levelAside = gl().pixel(asideX, asideY);
    gl().savePNG("pause_overlay_level_alone.png");

    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    // From the bottom up, the level screen has id 1 and the overlay id 5.
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{1, 5}));
    drawFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl().savePNG("pause_overlay_over_level.png");

    EXPECT_FALSE(gl().pixel(buttonX, buttonY) == levelAtButton) << "the resume button covers the level";
    EXPECT_LT(brightness(gl().pixel(asideX, asideY)), brightness(levelAside)) << "the level shows, dimmed";
    // A black sample could not get any darker, so the dimming check needs some light to start
    // from.
    EXPECT_GT(brightness(levelAside), 0) << "there was level to dim";
    // The music and sound buttons show their pictures, distinct from the panel.
    Torvane::Widget* music = overlay->mWidgetMgr->getWidget(Screen_MenuOverlay::W_MUSIC);
    Torvane::Widget* sound = overlay->mWidgetMgr->getWidget(Screen_MenuOverlay::W_SOUND);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    const Torvane::Vector2 m = music->getLocalPosition(), s = sound->getLocalPosition();
    // Compares the music button's centre with the point halfway to the sound button, where only
    // the panel shows.
    EXPECT_FALSE(gl().pixel(static_cast<int>(m.x), static_cast<int>(m.y)) ==
                 gl().pixel(static_cast<int>((m.x + s.x) / 2), static_cast<int>(m.y)));
}

// Leaving the level by any way but resume books its run first (a challenge's
// into its own row); the language switch too, since the level screen does
// not survive it.
TEST_F(PauseOverLevelTest, LeavingBooksTheLevelsStatistics)
{
    const struct {
        int button;
        // -1 means that no challenge is being played; 4 is the row inserted for every case below.
        int challenge;
        int plays;
    } cases[] = {{Screen_MenuOverlay::W_LEAVE, -1, 1},     {Screen_MenuOverlay::W_MAIN_MENU, -1, 1},
                 {Screen_MenuOverlay::W_LANGUAGE, -1, 1},  {Screen_MenuOverlay::W_RESUME, -1, 0},
                 {Screen_MenuOverlay::W_LEAVE, 4, 1},      {Screen_MenuOverlay::W_MAIN_MENU, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " in challenge " + std::to_string(c.challenge));
        playerDatabase("INSERT INTO TolvekChallengeInfo (ID, LevelName) VALUES (4, '/Levels/end_a');");
        // Set before play(), so the level starts as part of the challenge.
        GameSettings::currentLevelChallengeID = c.challenge;
        ASSERT_NE(play("wins_alone"), nullptr);
        Screen_MenuOverlay* overlay = pause();
        ASSERT_NE(overlay, nullptr);
        // Nothing is booked by pausing alone, so a count of 1 afterwards comes from the button.
        ASSERT_EQ(timesPlayed("LN_END_A"), 0);
        press(overlay, c.button);
        if (c.challenge < 0) {
            EXPECT_EQ(timesPlayed("LN_END_A"), c.plays);
        } else {
            Torvane::DatabaseIterator row("TimesPlayed", "TolvekChallengeInfo", "ID = 4");
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.getIntAtIndex(0), c.plays);
        }
        // 60 frames of 0.05 s give the screen change 3 s to run before the fixture is taken down.
        frames(60, 0.05f);
        // Each case gets a fresh fixture; the framework's own TearDown() then matches the SetUp()
        // of the last round.
        TearDown();
        SetUp();
    }
}

TEST_F(PauseOverLevelTest, SkipMovesTheLevelScreenOnInPlace)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    Screen_MenuOverlay* overlay = pause();
    ASSERT_NE(overlay, nullptr);
    press(overlay, Screen_MenuOverlay::W_SKIP);
    EXPECT_EQ(GameSettings::currentLevelName, "LN_END_B");
    EXPECT_EQ(timesPlayed("LN_END_A"), 1) << "the skipped level's run is booked";
    // Waits for both the level's own transition and the screen manager's, for at most 240 frames
    // so that a stuck one cannot hang the test.
    for (int i = 0; i < 240 && (screen->mTransition || Torvane::ScreenManager::isTransitioning()); ++i)
        frames(1);
    frames(2);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{1}));
    // The pointer is the same as before the skip: the overlay closed and the next level was loaded
    // into the existing screen.
    EXPECT_EQ(Torvane::ScreenManager::peekTop(), screen) << "the same level screen plays on";
    EXPECT_EQ(screen->mLevelName, "/Levels/end_b.png");
}

} // namespace
