/*
 * Runs the level screen headless: a fixture builds a small world from generated level pictures,
 * property files, a temporary player database and a recording message bus, then drives
 * Screen_WaterTest through loading, camera set-up and result booking. A screen is loaded in two
 * halves, the world from loadPropertyList() and the widget layout from enter(), and a final step
 * follows once both are there. Most tests go through serve() and start(); those that must act
 * between the two halves hold the world load back and release it themselves. Results are checked
 * on the screen's own fields, on the messages sent and on the database rows that preloadLevel()
 * wrote. Singletons and global settings are shared by the tests, so the fixture resets them on
 * both sides of each one.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Interactive/ObjectKinds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameState.h"
#include "World/World.h"

#include "src/World/WorldFixture.h"
#include "support/ScreensTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using Rururuvo::GameSettings;
using Rururuvo::Screen_WaterTest;
using Torvane::Vector2;

namespace {

// A file that can't be opened gives an empty string and no failure here, so a wrong path shows up
// later, as a layout or font that didn't load.
std::string readPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readContent(const std::string& name)
{
    return readPath(std::string(CONTENT_DIR) + name);
}

// The booking tests add to these stored numbers, so changing a row changes what they expect:
// LN_ONE starts with 3 stars, 4 plays, 2 finishes, a best score of 500 and a play time of 100, and
// challenge 7 with 5 plays. The doubled quotes are SQL escapes; the third level is stored as
// O'Brien's Dig in the pack LP_O'NE, to show that names with quotes survive the queries.
const char* const kSchema = R"(
CREATE TABLE LevelInfo (ID INTEGER, Name TEXT, Filename TEXT, PackName TEXT, Stars INTEGER, TimesPlayed INTEGER,
  TimesFinished INTEGER, ParTime REAL, BestScore INTEGER, PlayTime INTEGER, TimesRetried INTEGER, Unlocked INTEGER,
  IgnoreInStarCount INTEGER, IsBonus INTEGER);
CREATE TABLE LevelPackInfo (ID INTEGER, PackName TEXT, GrayType INTEGER, DuckTextureSuffix TEXT, Unlocked INTEGER);
CREATE TABLE TolvekChallengeInfo (ID INTEGER, Available INTEGER, Completed INTEGER, TimesPlayed INTEGER,
  TimesCompleted INTEGER);
INSERT INTO LevelInfo VALUES (1, 'LN_ONE', 'one', 'LP_ONE', 3, 4, 2, 30.0, 500, 100, 0, 1, 0, 0);
INSERT INTO LevelInfo VALUES (2, 'LN_TWO', 'two', 'LP_ONE', 1, 0, 0, 25.0, 0, 0, 0, 0, 0, 0);
INSERT INTO LevelInfo VALUES (3, 'O''Brien''s Dig', 'obrien', 'LP_O''NE', 0, 0, 0, 20.0, 0, 0, 0, 1, 0, 0);
INSERT INTO LevelPackInfo VALUES (1, 'LP_ONE', 0, '', 1);
INSERT INTO TolvekChallengeInfo VALUES (7, 1, 0, 5, 0);
)";

// Level pictures: 70 columns make a world 64 units wide with 80 cells
// across; each row adds 0.8 units of height (plus 16 rows of margin).
std::vector<std::string> picture(int rows)
{
    // The first four rows are open and the rest filled. The row count decides how a level compares
    // with the 96 unit tall camera: 40 rows give (40 + 16) * 0.8 = 44.8 units, 110 give 100.8 and
    // 200 give 172.8.
    std::vector<std::string> picture = WorldTestSupport::filled(70, rows, 'D');
    for (int r = 0; r < 4 && r < rows; ++r)
        picture[static_cast<size_t>(r)] = std::string(70, '.');
    return picture;
}

std::string levelFile(const std::string& properties)
{
    return "<?xml version=\"1.0\"?>\n<Objects><Properties>" + properties + "</Properties></Objects>";
}

// Name and value go into the XML unescaped, so they must hold no quotes, ampersands or angle
// brackets.
std::string property(const char* name, const char* value)
{
    return std::string("<Property name=\"") + name + "\" value=\"" + value + "\"/>";
}

class LevelScreenGLTest : public TestSupport::GLTest {
protected:
    // Order matters here: singletons are reset before anything is put into them, the in-memory
    // files exist before the font is read from them, and the database and the bus are ready before
    // a test makes a screen, which uses both.
    void SetUp() override
    {
        TestSupport::GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        // The 2:3 shape is behind the camera sizes in the tests: a view 64 units wide is 64 * 480
        // / 320 = 96 units tall.
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        Torvane::GraphicsGL::resetState();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::CharacterManager::reset();
        Rururuvo::ObjectKinds::reset();
        Torvane::Random::seed(1);
        GameSettings::resetState();
        files.reset(new TestSupport::FreshMemoryFiles());
        for (const char* name : {"/Data/SN_Game.xml", "/Data/SN_Game_Tolvek.xml", "/Data/SN_Game_Mystery.xml"})
            files->add(name, readContent(name));
        files->add("/Fonts/normal.fnt", readPath(std::string(TEST_FIXTURES_DIR) + "/fonts/fixture.fnt"));
        // A font is taken only with every page picture it names.
        for (const char* page : {"fixture_0.png", "fixture_1.png"})
            files->add(std::string("/Fonts/") + page, readPath(std::string(TEST_FIXTURES_DIR) + "/fonts/" + page));
        // The folder has to be set before addFont(), which looks there for the page pictures the
        // font names.
        Torvane::FontManager::getInstancePtr()->mTextureFolder = "/Fonts/";
        Torvane::FontManager::getInstancePtr()->addFont("normal", "/Fonts/normal.fnt");
        openDatabase();
        bus = std::make_unique<ScreensTest::BusRecorder>();
        // The reply is sent from inside the request, so the screen has its banner height by the
        // time its own send returns. The height is read through the fixture at that moment; a test
        // sets bannerHeight before it starts the screen.
        bus->answers[Rururuvo::MID_RequestBannerHeight] = [this](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportBannerHeight);
            reply.mProperties.setValueForKey("height", Torvane::Property(bannerHeight));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
        Rururuvo::ScreenLoader::install();
    }

    // Screens go first, both those pushed on the screen manager and the one held by the fixture,
    // while the bus, database, textures and files they use still exist. The database is closed
    // before its folder is deleted.
    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Rururuvo::ScreenLoader::reset();
        screen.reset();
        bus.reset();
        Torvane::CharacterManager::reset();
        Torvane::DatabaseManager::reset();
        std::filesystem::remove_all(mFolder);
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::WidgetHelper::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::SoundManager::teardown();
        files.reset();
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        TestSupport::restoreDefaultGLState();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    void openDatabase()
    {
        // mkdtemp() writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal. Each test gets a folder of its own and can't see rows
        // booked by another.
        char pattern[] = "/tmp/rururuvo-level-screen-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string path = mFolder + "/player.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // One call runs the whole script, stopping at the first statement that fails. The error
        // text belongs to SQLite and is released with sqlite3_free(), which accepts null when
        // there was no error.
        EXPECT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        // This connection only fills the file; it is closed before the database manager opens the
        // same path for the code under test.
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    }

    // Puts a level picture and its property file under one name. The path must end in a four
    // character extension, which is cut off to name the second file: "/Levels/tall.png" also gives
    // "/Levels/tall.xml".
    void serve(const std::string& path, int rows, const std::string& properties = std::string())
    {
        // Several tests serve the same path again with other contents; a texture still cached from
        // the previous round would hide the new picture.
        Torvane::TextureManager::getManager()->clearTexture(path);
        files->add(path, WorldTestSupport::palettePNG(picture(rows)));
        files->add(path.substr(0, path.size() - 4) + ".xml", levelFile(properties));
    }

    // Made and entered by hand, as the screen manager would.
    Screen_WaterTest& start(const Torvane::PropertyList& keys)
    {
        // The new screen is constructed before the old one is destroyed, and a reference returned
        // by an earlier start() is dead from here on.
        screen.reset(new Screen_WaterTest());
        screen->loadPropertyList(keys);
        screen->enter();
        return *screen;
    }

    // Reads one integer back from the player database, with the values bound to the question marks
    // in the condition. When no row matches it returns -12345, a number no test expects, so a
    // missing row fails the comparison instead of passing as zero.
    int intAt(const std::string& column, const std::string& table, const std::string& where,
              const Torvane::DatabaseValues& values)
    {
        Torvane::DatabaseIterator row(column, table, where, "", values);
        return row.next() ? row.getIntAtIndex(0) : -12345;
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;
    std::unique_ptr<ScreensTest::BusRecorder> bus;
    std::unique_ptr<Screen_WaterTest> screen;
    int bannerHeight = 0;

private:
    std::string mFolder;
    int mSavedSeverity = 0;
};

} // namespace

TEST_F(LevelScreenGLTest, PushedWithoutALevelLoadsTheTestLevelAndReportsItLoaded)
{
    serve("/Levels/test.png", 40);
    // The push is only a request; the screen is made and entered by the commit and the update that
    // follow, so the checks must come after both.
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);

    auto* level = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->mLevelName, "/Levels/test.png");
    EXPECT_TRUE(level->finishedLoading());
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelLoaded), 1);
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelStarted), 1);
    const Torvane::Message* idle = bus->last(Rururuvo::MID_SetIdleTimerDisabled);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->mProperties.getValueForKey("isDisabled")->asInt(), 0);
    const Torvane::Message* ads = bus->last(Rururuvo::MID_ShowAds);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->mProperties.getValueForKey("ScreenName")->asInt(), 1);
    EXPECT_EQ(level->mPendingPlays, 1);
}

TEST_F(LevelScreenGLTest, StartKeys)
{
    serve("/Levels/test.png", 40);
    // The keys are read differently. For JustWatching the value counts: 1 turns interaction off
    // and 2 leaves it on. For CameFromEditor being there is enough, since even the value 0 sets
    // the flag.
    const struct {
        const char* key;
        int value;
        int interactive;
        bool fromEditor;
    } cases[] = {
        {"JustWatching", 2, 1, false},
        {"JustWatching", 1, 0, false},
        {"CameFromEditor", 0, 1, true},
    };
    for (const auto& c : cases) {
        Torvane::PropertyList keys;
        keys.setValueForKey(c.key, Torvane::Property(c.value));
        Screen_WaterTest& level = start(keys);
        EXPECT_EQ(level.mInteractive, c.interactive) << c.key << c.value;
        EXPECT_EQ(level.mCameFromEditor, c.fromEditor) << c.key << c.value;
    }

    Torvane::ScreenCoord::sScreenSize = Vector2(768.0f, 1024.0f);
    Torvane::PropertyList keys;
    keys.setValueForKey("CameraSize", Torvane::Property(Vector2(20.0f, 30.0f)));
    keys.setValueForKey("CameraPos", Torvane::Property(Vector2(5.0f, 6.0f)));
    screen.reset(new Screen_WaterTest());
    // With the world load held back, the camera stays as the keys set it, without the later
    // widening to the level. The height asked for is kept and the width follows the screen's
    // shape: 30 * 768 / 1024 = 22.5 in place of the 20 given.
    screen->mHoldWorldLoad = true;
    screen->loadPropertyList(keys);
    EXPECT_FLOAT_EQ(screen->mCameraSize.x, 22.5f);
    EXPECT_FLOAT_EQ(screen->mCameraSize.y, 30.0f);
    EXPECT_FLOAT_EQ(screen->mCamera->getPosition().x, 5.0f);
    EXPECT_EQ(screen->mWorld->mCellsAcrossScreen, 90);
}

TEST_F(LevelScreenGLTest, FinalStepRunsOnceWhicheverLoadEndsSecondAndAgainAfterASwap)
{
    serve("/Levels/test.png", 40);
    for (bool worldLast : {false, true}) {
        bus->messages.clear();
        screen.reset(new Screen_WaterTest());
        // Picks which half ends second. Not held, the world is loaded within loadPropertyList()
        // and the layout in enter() completes the pair; held, the layout is there first and the
        // final step waits for the release.
        screen->mHoldWorldLoad = worldLast;
        screen->loadPropertyList(Torvane::PropertyList());
        EXPECT_EQ(screen->mLevelLoaded, !worldLast);
        screen->enter();
        EXPECT_TRUE(screen->mWidgetsLoaded);
        EXPECT_EQ(screen->finishedLoading(), !worldLast) << worldLast;
        EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelLoaded), worldLast ? 0 : 1);
        // In the round where nothing was held this call must change nothing: the count below stays
        // at 1, which shows that the final step didn't run twice.
        screen->_releaseHeldWorldLoad();
        EXPECT_TRUE(screen->finishedLoading()) << worldLast;
        EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelLoaded), 1) << worldLast;
    }

    // A replay swaps the world under the loaded layout: one more final step,
    // and no second announcement of a level start.
    const int starts = bus->count(Rururuvo::MID_AnnounceLevelStarted);
    // Does by hand what a replay does before it loads again. The flags for the world and the final
    // step are cleared, but mWidgetsLoaded stays set, so the end of loadLevel() alone completes
    // the pair. The loaded count goes from 1 to 2 because the messages of the loop's last round
    // are still recorded.
    screen->mReplayPending = true;
    delete screen->mWorld;
    screen->mWorld = nullptr;
    screen->mLevelLoaded = false;
    screen->mFinalStepDone = false;
    screen->mLoadFinished = false;
    screen->preloadLevel(false);
    screen->loadLevel(screen->mLevelName, "");
    EXPECT_TRUE(screen->finishedLoading());
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelLoaded), 2);
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelStarted), starts);
}

TEST_F(LevelScreenGLTest, TiltLevelsDisableTheIdleTimer)
{
    const struct {
        const char* properties;
        int idle;
        bool bonus;
        bool mystery;
    } cases[] = {
        {"", 0, false, false},
        {"BonusLevel|1", 1, true, false},
        {"MysteryLevel|1", 0, true, true},
    };
    for (const auto& c : cases) {
        // A case is written as "name|value" and split at the bar; the empty one stands for a level
        // without properties. A mystery level also counts as a bonus level, yet it neither
        // disables the idle timer nor gets the tilt prompt.
        std::string properties;
        const std::string text = c.properties;
        if (!text.empty()) {
            const size_t bar = text.find('|');
            properties = property(text.substr(0, bar).c_str(), text.substr(bar + 1).c_str());
        }
        serve("/Levels/tilt.png", 40, properties);
        bus->messages.clear();
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/tilt.png")));
        Screen_WaterTest& level = start(keys);
        // Takes the first idle timer message, the one sent for the level's kind, and ignores any
        // that come after it.
        const Torvane::Message* idle = nullptr;
        for (const Torvane::Message& m : bus->messages)
            if (m.mID == Rururuvo::MID_SetIdleTimerDisabled && !idle)
                idle = &m;
        ASSERT_NE(idle, nullptr) << c.properties;
        EXPECT_EQ(idle->mProperties.getValueForKey("isDisabled")->asInt(), c.idle) << c.properties;
        EXPECT_EQ(level.mIsBonusLevel, c.bonus) << c.properties;
        EXPECT_EQ(level.mIsMysteryLevel, c.mystery) << c.properties;
        EXPECT_EQ(level.mTiltPrompt != nullptr, c.bonus && !c.mystery) << c.properties;
    }
}

TEST_F(LevelScreenGLTest, WideLevelWidensTheCameraAndAShortOneSitsOnItsBottom)
{
    bannerHeight = 50;
    // 110 rows: a world 100.8 units tall under a camera 96 tall.
    serve("/Levels/short.png", 110);
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/short.png")));
    keys.setValueForKey("CameraSize", Torvane::Property(Vector2(48.0f, 72.0f)));
    Screen_WaterTest& level = start(keys);
    EXPECT_FLOAT_EQ(level.mCameraSize.x, 64.0f);
    EXPECT_FLOAT_EQ(level.mCameraSize.y, 96.0f);
    ASSERT_NE(level.mZoomSlider, nullptr);
    EXPECT_FALSE(level.mZoomSlider->mVisible);
    EXPECT_FALSE(level.mIntroPan);
    // The banner is measured with the camera as the level asked for it,
    // before the camera is widened to the level.
    const float banner = 50.0f / 480.0f * 72.0f;
    const float bottom = level.mCamera->getPosition().y - 48.0f;
    EXPECT_NEAR(bottom, level.mWorld->mWorldBounds.Min.y - banner, 1e-3f);
    EXPECT_EQ(level.mTolvek, nullptr);
}

TEST_F(LevelScreenGLTest, TallLevelPansByItsProperties)
{
    const struct {
        const char* properties;
        bool pans;
        bool reversed;
    } cases[] = {
        {"", true, false},
        {"<Property name=\"ReversePan\" value=\"1\"/>", true, true},
        {"<Property name=\"SkipPan\" value=\"1\"/>", false, false},
    };
    for (const auto& c : cases) {
        serve("/Levels/tall.png", 200,
              std::string(c.properties) + property("PanDuration", "2") + property("PanPreWait", "0.5"));
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/tall.png")));
        Screen_WaterTest& level = start(keys);
        // The camera's centre can go from half a view above the bottom to half a view below the
        // top. For this world of 172.8 units and a view of 96, that is a way of 76.8 units. The
        // pan runs upwards unless ReversePan turns it round, and mCameraPos holds its end from the
        // start, even while the camera itself is still at the beginning.
        const Torvane::AABB bounds = level.mWorld->mWorldBounds;
        const float low = bounds.Min.y + 48.0f;
        const float high = bounds.Max.y - 48.0f;
        const float end = c.reversed ? low : high;
        const float begin = c.reversed ? high : low;
        SCOPED_TRACE(c.properties);
        EXPECT_TRUE(level.mZoomSlider->mVisible);
        EXPECT_EQ(level.mIntroPan, c.pans);
        EXPECT_FLOAT_EQ(level.mCameraPos.y, end);
        if (!c.pans) {
            EXPECT_NEAR(level.mCamera->getPosition().y, end, 1e-3f);
            continue;
        }
        EXPECT_NEAR(level.mCamera->getPosition().y, begin, 1e-3f);
        // A level without fluid is lost at once, and the loss turns the
        // camera to the character: the goal tracker is kept from judging.
        level.mWorld->mGameState->mFluids = nullptr;
        // Still waiting before the pre-wait is over, there after the pan.
        for (int i = 0; i < 24; ++i)
            level.update(1.0f / 60.0f, true);
        EXPECT_NEAR(level.mCamera->getPosition().y, begin, 1e-3f);
        for (int i = 0; i < 200; ++i)
            level.update(1.0f / 60.0f, true);
        EXPECT_NEAR(level.mCamera->getPosition().y, end, 1e-2f);
    }
}

TEST_F(LevelScreenGLTest, TallFirstStorylineLevelPlacesTolvekBelowTheLevel)
{
    // The first case meets every condition and each later one breaks just one of them, so a
    // failure points at the condition that was dropped.
    const struct {
        int storyline;
        bool bonus;
        bool fromEditor;
        bool placed;
    } cases[] = {
        {0, false, false, true},
        {1, false, false, false},
        {0, true, false, false},
        {0, false, true, false},
    };
    for (const auto& c : cases) {
        // Clears the actors of the previous case, so that the lookup of ID 1 below can only find
        // the one this screen placed.
        Torvane::CharacterManager::reset();
        GameSettings::currentStoryline = c.storyline;
        serve("/Levels/tall.png", 200, c.bonus ? property("BonusLevel", "1") : std::string());
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/tall.png")));
        if (c.fromEditor)
            keys.setValueForKey("CameFromEditor", Torvane::Property(1));
        Screen_WaterTest& level = start(keys);
        SCOPED_TRACE(testing::Message() << c.storyline << c.bonus << c.fromEditor);
        if (!c.placed) {
            EXPECT_EQ(level.mTolvek, nullptr);
            continue;
        }
        ASSERT_NE(level.mTolvek, nullptr);
        EXPECT_EQ(Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1), level.mTolvek);
        EXPECT_FALSE(level.mTolvekVisible);
    }
}

TEST_F(LevelScreenGLTest, TitleCardSkipsOnlyThePacksFirstLevelOnItsFirstPlay)
{
    serve("/Levels/obrien.png", 40);
    GameSettings::mLevelList = {"/Levels/first.png", "/Levels/obrien.png"};
    // All the cases load the same file; only the index, the name and the play count differ. With
    // the name "NULL" the title comes from the level's file name, and the index 5, past the end of
    // the two-entry list, must behave like any level that isn't the first.
    const struct {
        int index;
        bool replay;
        const char* name;
        float timer;
        const char* title;
    } cases[] = {
        {0, false, "LN_ONE", 0.0f, nullptr},
        {0, true, "LN_ONE", 2.0f, "LN_ONE"},
        {1, false, "NULL", 2.0f, "obrien"},
        {5, false, "NULL", 2.0f, "obrien"},
    };
    for (const auto& c : cases) {
        GameSettings::currentLevelIndex = c.index;
        GameSettings::currentLevelName = c.name;
        screen.reset(new Screen_WaterTest());
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/obrien.png")));
        screen->mHoldWorldLoad = true;
        screen->loadPropertyList(keys);
        screen->enter();
        // The final step decides on the title card from the number of pending plays, so the count
        // has to be changed after enter() and before the release lets that step run. Two pending
        // plays mean the level has been played before in this session.
        if (c.replay)
            screen->mPendingPlays = 2;
        screen->_releaseHeldWorldLoad();
        SCOPED_TRACE(testing::Message() << c.index << c.replay << c.name);
        EXPECT_FLOAT_EQ(screen->mTitleTimer, c.timer);
        if (c.title) {
            auto* title = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(7));
            ASSERT_NE(title, nullptr);
            EXPECT_NE(title->mText.find(c.title), std::string::npos) << title->mText;
        }
    }
}

TEST_F(LevelScreenGLTest, BookingAddsCountsAndKeepsTheBestResults)
{
    serve("/Levels/test.png", 40);
    Screen_WaterTest& level = start(Torvane::PropertyList());
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelName = "LN_ONE";
    const Torvane::DatabaseValues one{Torvane::DatabaseValue("LN_ONE")};

    // Counts are added and results keep the better value: plays 4 + 2 = 6, finishes 2 + 1 = 3,
    // retries 0 + 3 = 3, while the stored 3 stars beat the new 2 and the new score of 900 beats
    // 500. Play time is cut to whole seconds, 100 + 12 = 112. One play stays pending afterwards,
    // already booked, for the run that goes on.
    level.mPendingPlays = 2;
    level.mPendingFinishes = 1;
    // Three restarts since the last booking; the restarts in a row of the
    // retry achievement were cleared by the run's end.
    level.mRetriesToBook = 3;
    level.mRetryCount = 0;
    level.mStars = 2;
    level.mBestScore = 900;
    level.mSessionPlayTime = 12.9f;
    level.preloadLevel(true);
    EXPECT_EQ(intAt("TimesPlayed", "LevelInfo", "Name = ?", one), 6);
    EXPECT_EQ(intAt("TimesFinished", "LevelInfo", "Name = ?", one), 3);
    EXPECT_EQ(intAt("TimesRetried", "LevelInfo", "Name = ?", one), 3);
    EXPECT_EQ(intAt("Stars", "LevelInfo", "Name = ?", one), 3);
    EXPECT_EQ(intAt("BestScore", "LevelInfo", "Name = ?", one), 900);
    EXPECT_EQ(intAt("PlayTime", "LevelInfo", "Name = ?", one), 112);
    EXPECT_EQ(level.mPendingPlays, 1);
    EXPECT_EQ(level.mPendingFinishes, 0);
    EXPECT_FLOAT_EQ(level.mSessionPlayTime, 0.0f);

    // Without flush only one more play is counted; the one left pending by
    // the booking was booked with it, so the next booking adds only the new.
    level.preloadLevel(false);
    EXPECT_EQ(level.mPendingPlays, 2);

    // Quotes in names are values, not SQL.
    GameSettings::currentLevelPackName = "LP_O'NE";
    GameSettings::currentLevelName = "O'Brien's Dig";
    level.mStars = 1;
    // Two plays are pending, but one of them was booked under the earlier level, so this row goes
    // from 0 to 1 and LN_ONE stays at 6.
    level.preloadLevel(true);
    const Torvane::DatabaseValues obrien{Torvane::DatabaseValue("O'Brien's Dig")};
    EXPECT_EQ(intAt("TimesPlayed", "LevelInfo", "Name = ?", obrien), 1);
    EXPECT_EQ(intAt("Stars", "LevelInfo", "Name = ?", obrien), 1);
    EXPECT_EQ(intAt("TimesPlayed", "LevelInfo", "Name = ?", one), 6);

    // A level of no pack, neither secret nor bonus, books nothing.
    GameSettings::currentLevelPackName = "";
    GameSettings::currentLevelPackIndex = -1;
    level.mPendingPlays = 5;
    level.preloadLevel(true);
    EXPECT_EQ(level.mPendingPlays, 5);
}

// Counts stored at or beyond the int range, or below zero, neither wrap nor
// stay negative when the next result is added.
TEST_F(LevelScreenGLTest, BookingSaturatesDamagedCounts)
{
    serve("/Levels/test.png", 40);
    Screen_WaterTest& level = start(Torvane::PropertyList());
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelName = "LN_ONE";
    const Torvane::DatabaseValues one{Torvane::DatabaseValue("LN_ONE")};
    struct Case {
        const char* stored;
        int booked;
    };
    // The first value has no room for one more and stays at the int limit, the second is beyond
    // that limit and comes down to it, and the negative one counts as zero, so adding 1 gives 1.
    // The 1.5 seconds of play time also add 1, which lets all three columns share one expected
    // number.
    const Case cases[] = {{"2147483647", 2147483647}, {"9223372036854775807", 2147483647}, {"-50", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string stored = c.stored;
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(
            0, "UPDATE LevelInfo SET TimesPlayed=" + stored + ", TimesFinished=" + stored + ", PlayTime=" + stored +
                   " WHERE Name='LN_ONE'"));
        // Marks the pending play as not yet booked. Otherwise the booking of the round before
        // would cover it, and the play count would gain nothing from -50 upwards.
        level.mRunBooked = false;
        level.mPendingPlays = 1;
        level.mPendingFinishes = 1;
        level.mSessionPlayTime = 1.5f;
        level.preloadLevel(true);
        EXPECT_EQ(intAt("TimesPlayed", "LevelInfo", "Name = ?", one), c.booked);
        EXPECT_EQ(intAt("TimesFinished", "LevelInfo", "Name = ?", one), c.booked);
        EXPECT_EQ(intAt("PlayTime", "LevelInfo", "Name = ?", one), c.booked);
    }
}

TEST_F(LevelScreenGLTest, ChallengeBookingAddsOnlyWhatCameSinceTheLastOne)
{
    serve("/Levels/test.png", 40);
    Screen_WaterTest& level = start(Torvane::PropertyList());
    // With a challenge ID set, the results go to the challenge's row instead of a level's.
    GameSettings::currentLevelChallengeID = 7;
    GameSettings::currentLevelIsMyst = false;
    const Torvane::DatabaseValues seven{Torvane::DatabaseValue(7)};

    // Adds two plays to the stored 5. The play left pending after this is already booked, which is
    // why the second booking leaves the count at 7 and only the completion is new.
    level.mPendingPlays = 2;
    level.mPendingFinishes = 0;
    level.preloadLevel(true);
    EXPECT_EQ(intAt("TimesPlayed", "TolvekChallengeInfo", "ID = ?", seven), 7);
    EXPECT_EQ(intAt("Completed", "TolvekChallengeInfo", "ID = ?", seven), 0);

    // The win of the run already booked adds a completion, not a play.
    level.mPendingFinishes = 1;
    level.preloadLevel(true);
    EXPECT_EQ(intAt("TimesPlayed", "TolvekChallengeInfo", "ID = ?", seven), 7);
    EXPECT_EQ(intAt("TimesCompleted", "TolvekChallengeInfo", "ID = ?", seven), 1);
    EXPECT_EQ(intAt("Completed", "TolvekChallengeInfo", "ID = ?", seven), 1);
}

TEST_F(LevelScreenGLTest, ABrokenLayoutStillLetsTheLevelFinishLoading)
{
    // Replaces the layout with XML that breaks off in its first tag, before the screen reads it.
    // The level is a tall one, which with a working layout shows the zoom slider; here the widgets
    // must stay null without holding up the final step or its announcement.
    files->add("/Data/SN_Game.xml", std::string("<Widgets"));
    serve("/Levels/tall.png", 200);
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(std::string("/Levels/tall.png")));
    Screen_WaterTest& level = start(keys);
    EXPECT_TRUE(level.finishedLoading());
    EXPECT_EQ(level.mZoomSlider, nullptr);
    EXPECT_EQ(level.mTolvek, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_AnnounceLevelLoaded), 1);
}
