#pragma once

#include "support/ScreensTestSupport.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "ScreenManagement/Transition.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameState.h"
#include "World/World.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace LevelEndSupport {

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A level screen pushed in-process over the shipped content, with the level
// fixtures of the level's end served as "/Levels/<name>.png", a player
// database per test, every sound group of the end with a file of its own (a
// sound is read when it first plays) and a recorder on the bus. Screens the
// level screen pushes are plain recording screens.
class LevelEndTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        TestSupport::GLTest::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::CharacterManager::reset();
        Torvane::Random::seed(3);
        Rururuvo::GameSettings::resetState();
        Rururuvo::GameSettings::musicOn = false;
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        for (const char* level : {"wins_alone", "lost_contaminated", "lost_steam", "tilt_bonus"}) {
            files->add(std::string("/Levels/") + level + ".png", readFixture(std::string("levels/level_end/") + level + ".png"));
            files->add(std::string("/Levels/") + level + ".xml", readFixture(std::string("levels/level_end/") + level + ".xml"));
        }
        // Replays and the pack's next level load by the file name of the
        // level's row; the first row's name serves the level most tests win.
        files->add("/Levels/end_a.png", readFixture("levels/level_end/wins_alone.png"));
        files->add("/Levels/end_a.xml", readFixture("levels/level_end/wins_alone.xml"));
        _installSounds();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[1] = [] { return new Rururuvo::Screen_WaterTest(); };
        bus = std::make_unique<ScreensTest::BusRecorder>();
    }

    void TearDown() override
    {
        bus.reset();
        Torvane::ScreenManager::reset();
        Torvane::CharacterManager::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::DatabaseManager::reset();
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::ValueTweaker::reset();
        files.reset();
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Rururuvo::GameSettings::resetState();
        TestSupport::restoreDefaultGLState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // The player database: the schema, the end's achievements, the pack of
    // three and extra rows.
    void playerDatabase(const std::string& extra = "")
    {
        char pattern[] = "/tmp/rururuvo-level-end-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string path = mFolder + "/player.db";
        std::string sql = readFixture("db/player_schema.sql") +
                          "DROP TABLE Achievements;"
                          "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                          " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                          " SortingGroup INTEGER, FacebookDescription TEXT);";
        for (const char* id : {"ACH_OCD", "ACH_QUICKFINISH", "ACH_QUICKFINISH_2", "ACH_LASTDROP", "ACH_TRIDUCK_DASH",
                               "ACH_NO_CONVERTER", "ACH_SHALLOWBATH", "ACH_POISONWATER"})
            sql += std::string("INSERT INTO Achievements VALUES ('") + id + "', 0, '', '', 'a.png', 10, 0, 1, '');";
        sql += readFixture("db/level_end_pack.sql") + extra;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
        Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }

    // Plays the level as the flow controller would: pack LP_END, the given
    // level of it, pushed with its image path; runs the first update.
    Rururuvo::Screen_WaterTest* play(const std::string& level, const std::string& name = "LN_END_A", int index = 0)
    {
        Rururuvo::GameSettings::currentLevelPackName = "LP_END";
        Rururuvo::GameSettings::currentLevelPackIndex = 0;
        Rururuvo::GameSettings::currentLevelName = name;
        Rururuvo::GameSettings::currentLevelIndex = index;
        Torvane::PropertyList properties;
        properties.setValueForKey("Level", Torvane::Property("/Levels/" + level + ".png"));
        Torvane::ScreenManager::pushScreen(1, properties);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        screen = dynamic_cast<Rururuvo::Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
        if (screen) {
            // The title card and intro focus belong to another test; the end
            // starts from a level in play.
            screen->mTitleTimer = 0.0f;
            screen->mFocusTimer = 0.0f;
            holdVerdict();
        }
        return screen;
    }

    Rururuvo::GameState& state() { return *screen->mWorld->mGameState; }

    // The fixtures' objects are not built yet, so the goal tracker would
    // judge levels without their drains and ducks: it is kept from judging,
    // and each test gives the verdict itself.
    void holdVerdict() { state().mFluids = nullptr; }

    void win(int ducks = 0)
    {
        for (int i = 0; i < ducks; ++i)
            addDuck(true);
        screen->mDucksCollected = ducks;
        state().mGameWon = true;
    }

    void lose(int reason)
    {
        state().mGameLost = true;
        state().mLoseReason = reason;
    }

    void addDuck(bool filled)
    {
        Rururuvo::GameState::SecondaryGoal goal{};
        goal.filled = filled;
        goal.allowedFluid = RururuvoConstants::FT_WATER;
        // The heads-up display counts the ducks of the list the goals use.
        const bool platinum = screen->mWorld->mDuckLock ||
                              Rururuvo::GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY;
        (platinum ? state().mPlatinumSecondaryGoals : state().mSecondaryGoals).push_back(goal);
    }

    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Torvane::ScreenManager::update(dt);
    }

    // Frames of dt until the screen is pushed; the seconds that took, or -1.
    float secondsUntilPushed(unsigned int id, float limit, float dt = 1.0f / 60.0f)
    {
        float elapsed = 0.0f;
        const size_t before = pushedCount(id);
        while (elapsed < limit) {
            Torvane::ScreenManager::update(dt);
            elapsed += dt;
            if (pushedCount(id) > before)
                return elapsed;
        }
        return -1.0f;
    }

    static size_t pushedCount(unsigned int id)
    {
        size_t n = 0;
        for (unsigned int pushed : ScreensTest::pushedScreens())
            n += pushed == id;
        return n;
    }

    // The properties the top screen was given, when it is a recording one.
    static Torvane::PropertyList topProperties()
    {
        auto* plain = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        return plain ? plain->properties : Torvane::PropertyList();
    }

    // A key's value; absent keys read as -999 and "(absent)", so a missing key
    // fails the comparison instead of the test run.
    static int intOf(const Torvane::PropertyList& list, const std::string& key)
    {
        const Torvane::Property* value = list.getValueForKey(key);
        return value ? value->asInt() : -999;
    }
    static std::string textOf(const Torvane::PropertyList& list, const std::string& key)
    {
        const Torvane::Property* value = list.getValueForKey(key);
        return value ? value->asString() : "(absent)";
    }

    std::vector<const Torvane::Message*> levelEvents() const
    {
        std::vector<const Torvane::Message*> events;
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_LogAnalyticsEvent &&
                message.mProperties.getValueForKey("Event")->asString() == "LevelEvent")
                events.push_back(&message);
        return events;
    }

    static float percent(const std::string& id)
    {
        return Torvane::AchievementManager::getInstancePtr()->mAchievementsByID.at(id)->percentComplete;
    }

    static std::string sfx(int group, int index = 0)
    {
        return "/Sfx/end_g" + std::to_string(group) + "_" + std::to_string(index) + ".wav";
    }
    bool played(int group) const { return files->readsOf(sfx(group)) > 0; }

    static Torvane::Widget_Label* label(Rururuvo::Screen_WaterTest* s, int id)
    {
        return dynamic_cast<Torvane::Widget_Label*>(s->mWidgetMgr->getWidget(id));
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;
    std::unique_ptr<ScreensTest::BusRecorder> bus;
    Rururuvo::Screen_WaterTest* screen = nullptr;

private:
    void _installSounds()
    {
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        std::string list = "<SoundList>";
        for (int group : {11, 121, 130, 131, 132}) {
            files->add(sfx(group), std::string(tone.begin(), tone.end()));
            list += "<Group id=\"" + std::to_string(group) + "\"><Sound filename=\"" + sfx(group) + "\"/></Group>";
        }
        files->add("/Audio/end_sounds.xml", list + "</SoundList>");
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        Torvane::SoundManager::getInstancePtr()->init("/Audio/end_sounds.xml", 16000);
    }

    std::string mFolder;
};

} // namespace LevelEndSupport
