/*
 * Runs the static calls of GameSettings that start levels, packs and the main menu, and checks
 * what they leave behind. A start looks the level up in the database, fills the current-level
 * statics, sends an event message and queues a pop and a push in ScreenManager. The queue is never
 * flushed here, so the tests read the queued operations and their property lists directly. Because
 * statics and queue outlive a call, a test that makes several starts calls startFresh between
 * them. Challenges, reward levels, the level list and level labels are tested on the same fixture
 * database.
 */
#include "Game/GameSettings.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Text/TextManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::PropertyList;
using Torvane::ScreenManager;
using Torvane::Vector2;

namespace {

// Keeps copies of the application messages, so they can still be examined after the call that sent
// them has returned.
class Recorder : public Torvane::MessageReceiver {
public:
    Recorder() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}
    bool messageRx(const Torvane::Message& message) override
    {
        messages.push_back(message);
        return false;
    }
    std::vector<Torvane::Message> messages;
};

// The flow fixture's packs and levels as the game's database, with English
// texts for the captions; screen changes stay queued for inspection.
class GameSettingsFlowTest : public TestSupport::PlayerDatabaseTest {
protected:
    // The queue is emptied before the database is opened, so that a test begins with no operation
    // of its predecessor.
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        startFresh();
        openPlayerDatabase(TestSupport::readFixtureText("db/flow_fixture.sql"));
        auto& english = Torvane::TextManager::mDictionary[Torvane::LANGUAGE_ENGLISH_NTSC];
        english["LOADING"] = "Loading";
        english["LP_ONE"] = "Pack one";
        english["LP_TOLVEK_ONE"] = "Tolvek one";
        english["LEVEL"] = "Level";
        // The trailing blank does not reach the label: "T " gives "T3-12" and "B " gives "B-T12"
        // in the label test.
        english["TOLVEK_LEVEL_ABR"] = "T ";
        english["BONUS_LEVEL_ABR"] = "B ";
    }

    // Queued screens and transitions are dropped while the database is still open; the base class
    // ends that part.
    void TearDown() override
    {
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        PlayerDatabaseTest::TearDown();
    }

    // The screens queued for the next flush, in order.
    static std::vector<const ScreenManager::ScreenOperationDetails*> pushes()
    {
        // The pointers lead into mPrepList itself, so they must be used before the next start or
        // startFresh changes the list.
        std::vector<const ScreenManager::ScreenOperationDetails*> found;
        for (const auto& operation : ScreenManager::mPrepList) {
            if (operation.operation == ScreenManager::SO_PUSH)
                found.push_back(&operation);
        }
        return found;
    }

    // One push after a pop of everything, behind one 0.5 s fade.
    static const PropertyList& onlyPushBehindFade(unsigned int screen)
    {
        // ASSERT macros need a function returning void, so a wrong queue length is reported by
        // EXPECT and answered with this empty list. Without the early return the indexing below
        // could run past the end.
        static const PropertyList none;
        EXPECT_EQ(ScreenManager::mPrepList.size(), 2u);
        if (ScreenManager::mPrepList.size() != 2u)
            return none;
        EXPECT_EQ(ScreenManager::mPrepList[0].operation, ScreenManager::SO_FORCED_POP);
        EXPECT_EQ(ScreenManager::mPrepList[1].operation, ScreenManager::SO_PUSH);
        EXPECT_EQ(ScreenManager::mPrepList[1].screenName, screen);
        EXPECT_EQ(ScreenManager::mTransitions.size(), 1u);
        if (!ScreenManager::mTransitions.empty()) {
            EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mDuration, 0.5f);
            EXPECT_FLOAT_EQ(ScreenManager::mTransitions[0]->mPauseLength, 0.1f);
            EXPECT_EQ(ScreenManager::mTransitions[0]->mFontText, "Loading");
        }
        // A reference into the queue, valid until the queue is changed or reset.
        return ScreenManager::mPrepList[1].properties;
    }

    // No screen exists yet: a loader that knows none lets pushes queue.
    static void startFresh()
    {
        // Resetting ScreenManager also drops its loaders, so the loader is added again each time.
        // GameSettings is not touched: its current-level statics survive.
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&noScreen)), 50);
    }

    // The answer goes back through the request, not as a return value; request must therefore
    // point to a ScreenLoadParams.
    static void noScreen(void* request)
    {
        static_cast<ScreenManager::ScreenLoadParams*>(request)->screen = nullptr;
    }

    Recorder mRecorder;
};

TEST_F(GameSettingsFlowTest, TheStandardFadeCarriesTheLoadingCaption)
{
    PropertyList fade;
    // Fills the given list and nothing else. "Loading" is the text SetUp stored under LOADING,
    // which shows that the caption passes through the text table.
    GameSettings::setStandardFadeProperties(fade);
    using Torvane::Transition;
    EXPECT_FLOAT_EQ(fade[Transition::tk_pauseLength].asFloat(), 0.1f);
    EXPECT_EQ(fade[Transition::tk_fontName].asString(), "outlined");
    EXPECT_EQ(fade[Transition::tk_fontColor].asColor(), Torvane::Color(34, 124, 158, 255));
    EXPECT_EQ(fade[Transition::tk_fontText].asString(), "Loading");
    EXPECT_EQ(fade[Transition::tk_fontPos].asVector2(), Vector2(0.5f, 0.8f));
    EXPECT_FLOAT_EQ(fade[Transition::tk_fontScale].asFloat(), 0.5f);
}

TEST_F(GameSettingsFlowTest, MainMenuIsQueuedWithoutCommit)
{
    // The menu gets the same forced pop and push as a level start, but no fade.
    GameSettings::goMainMenu(true);
    ASSERT_EQ(ScreenManager::mPrepList.size(), 2u);
    EXPECT_EQ(ScreenManager::mPrepList[0].operation, ScreenManager::SO_FORCED_POP);
    EXPECT_EQ(ScreenManager::mPrepList[1].screenName, Rururuvo::ST_MainMenu);
    EXPECT_EQ(ScreenManager::mPrepList[1].properties["FirstLoad"].asInt(), 1);
    EXPECT_TRUE(ScreenManager::mTransitions.empty());
    // Empties the queue, so that entry 1 below belongs to the second call.
    startFresh();
    GameSettings::goMainMenu(false);
    // For false the key is left out, not set to 0.
    EXPECT_FALSE(ScreenManager::mPrepList[1].properties.keyExists("FirstLoad"));
}

TEST_F(GameSettingsFlowTest, LevelStartsTakeTheirRoutes)
{
    struct Case {
        const char* level;
        int challenge;
        unsigned int screen;
        int cinematic;  // 0: no cut-scene
        int storyline;
        const char* title;
    };
    // A challenge of -1 means an ordinary start. The same level /Levels/x runs its cut-scene on an
    // ordinary start but goes straight to the level as challenge 0. The cut-scene numbers of the
    // first packs are 1, 101 and 201 for storylines 0, 1 and 3.
    const Case cases[] = {
        {"/Levels/x", -1, Rururuvo::ST_PuppetShow, 1, 0, "Pack one"},
        {"/Levels/x", 0, Rururuvo::ST_WaterTest, 0, 0, nullptr},
        {"/Levels/t1", -1, Rururuvo::ST_PuppetShow, 101, 1, "Tolvek one"},
        {"/Levels/m1", -1, Rururuvo::ST_PuppetShow, 201, 3, nullptr},
        {"/Levels/l1", -1, Rururuvo::ST_WaterTest, 0, 2, nullptr},
        {"/Levels/lpm", -1, Rururuvo::ST_WaterTest, 0, 3, nullptr},
        {"/Levels/a3", -1, Rururuvo::ST_WaterTest, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + std::to_string(c.challenge));
        // onlyPushBehindFade insists on two operations and one transition, so leftovers of the
        // previous case would fail it.
        startFresh();
        mRecorder.messages.clear();
        GameSettings::goPlayLevel(c.level, c.challenge, {});
        const PropertyList& list = onlyPushBehindFade(c.screen);
        EXPECT_EQ(GameSettings::currentStoryline, c.storyline);
        EXPECT_EQ(GameSettings::currentLevelChallengeID, c.challenge);
        ASSERT_EQ(mRecorder.messages.size(), 1u);
        EXPECT_EQ(mRecorder.messages[0].mID, 11);
        EXPECT_EQ(mRecorder.messages[0].mProperties["Event"].asString(), "LevelEvent");
        EXPECT_EQ(mRecorder.messages[0].mProperties["Level"].asString(), c.level);
        // The level data is passed on whichever screen comes first, so a cut-scene has it at hand
        // for the screen after it.
        ASSERT_TRUE(list.keyExists("Level"));
        EXPECT_EQ(list["Level"].asString(), std::string(c.level) + ".png");
        EXPECT_EQ(list["CameraSize"].asVector2(), Vector2(64, 96));
        EXPECT_EQ(list["CameraPos"].asVector2(), Vector2(0, 0));
        if (c.cinematic) {
            // For /Levels/t1 the number 101 gives intro_pack_101_lite.ps and soundtrack 1101.
            EXPECT_EQ(list["PuppetShowFile"].asString(),
                      "/PuppetShows/intro_pack_" + std::to_string(c.cinematic) + "_lite.ps");
            EXPECT_EQ(list["SoundtrackID"].asInt(), c.cinematic + 1000);
            EXPECT_EQ(list["NextScreen"].asInt(), 1);
            EXPECT_EQ(list["NextScreenFailsafe"].asInt(), 1);
            EXPECT_EQ(list.keyExists("TitleText"), c.title != nullptr);
            if (c.title) {
                EXPECT_EQ(list["TitleText"].asString(), c.title);
                EXPECT_FLOAT_EQ(list["TitleDuration"].asFloat(), 2.5f);
            }
        }
        // Both conditions count: /Levels/lpm belongs to storyline 3 but has no cut-scene, and so
        // gets none of these keys.
        const bool mystery = c.storyline == 3 && c.cinematic;
        EXPECT_EQ(list.keyExists("CurtainOnly"), mystery);
        EXPECT_EQ(list.keyExists("IsMystery"), mystery);
        if (mystery) {
            EXPECT_EQ(list["PackIndex"].asInt(), 0);
        }
    }
}

TEST_F(GameSettingsFlowTest, ChallengeKeysFollowTheChallengeRows)
{
    struct Case {
        const char* level;
        int challenge;
        const char* key;  // null: no challenge key
        int value;
        bool mystery;
    };
    // On an ordinary start the key announces the ID of a challenge that can be taken: 1 for t1,
    // and 8 for b1 under the mystery key. Starting t1 as challenge 1 passes its requirements
    // instead. For b1 as challenge 0 no key is set, yet the level still counts as mystery.
    const Case cases[] = {
        {"/Levels/t1", -1, "ChallengeAvailable", 1, false},
        {"/Levels/b1", -1, "ChallengeMsytAvailable", 8, true},
        {"/Levels/t1", 1, "LevelRequirements", 0, false},
        {"/Levels/b1", 0, nullptr, 0, true},
        {"/Levels/m1", -1, nullptr, 0, false},
        // Not available and unavailable challenges not presented.
        {"/Levels/a3", -1, nullptr, 0, false},
    };
    const char* const keys[] = {"ChallengeAvailable", "ChallengeMsytAvailable", "LevelRequirements"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + std::to_string(c.challenge));
        startFresh();
        GameSettings::goPlayLevel(c.level, c.challenge, {});
        ASSERT_FALSE(pushes().empty());
        // The last push is taken without checking its screen, since the cases here differ in
        // route.
        const PropertyList& list = pushes().back()->properties;
        // All three keys are checked in each case, so a value stored under the wrong key fails as
        // well.
        for (const char* key : keys)
            EXPECT_EQ(list.keyExists(key), c.key && std::string(key) == c.key) << key;
        if (c.key && std::string(c.key) == "LevelRequirements") {
            EXPECT_EQ(list[c.key].asString(), "ducks:2");
        } else if (c.key) {
            EXPECT_EQ(list[c.key].asInt(), c.value);
        }
        EXPECT_EQ(GameSettings::currentLevelIsMyst, c.mystery);
    }
    // The mystery challenge opened its level.
    DatabaseIterator b1("Unlocked", "LevelInfo", "Name='b1'");
    ASSERT_TRUE(b1.next());
    EXPECT_TRUE(b1.getBoolAtIndex(0));

    // Presented while unavailable: shown, not available.
    DatabaseManager::updateEntry("Settings", "Value='1'", "Name='PresentUnavailableChallenges'");
    // Both flags start as the opposite of what is expected, so the call has to write them. The ID
    // 2 is returned although the challenge is unavailable.
    bool available = true;
    bool shown = false;
    GameSettings::currentStoryline = 0;
    EXPECT_EQ(GameSettings::getChallengeForLevel("/Levels/a3", available, shown), 2);
    EXPECT_FALSE(available);
    EXPECT_TRUE(shown);
    // Storyline 3 has no such challenge for t1: the result is -1 and the flags stay true.
    GameSettings::currentStoryline = 3;
    available = shown = true;
    EXPECT_EQ(GameSettings::getChallengeForLevel("/Levels/t1", available, shown), -1);
    EXPECT_TRUE(available && shown);

    auto& english = Torvane::TextManager::mDictionary[Torvane::LANGUAGE_ENGLISH_NTSC];
    english["CH_A3"] = "Dig nothing";
    english["CH_M1"] = "Find it";
    english["MYSTERY_PREVIEW_LEVEL_RESULTS"] = "%N of %T";
    // The flag decides which set of challenges an ID is looked up in: 2 is found while it is false
    // and gives "ERR" once it is true, where 7 is found.
    GameSettings::currentLevelIsMyst = false;
    EXPECT_EQ(GameSettings::getChallengeDescription(2, available), "Dig nothing");
    EXPECT_FALSE(available);
    EXPECT_EQ(GameSettings::getChallengeDescription(99, available), "ERR");
    // An unknown ID reports available as true; the call before had left it false.
    EXPECT_TRUE(available);
    GameSettings::currentLevelIsMyst = true;
    EXPECT_EQ(GameSettings::getChallengeDescription(7, available), "Find it");
    EXPECT_EQ(GameSettings::getChallengeDescription(2, available), "ERR");
    PropertyList values;
    // The keys are written without the percent sign: N replaces %N and T replaces %T, giving "2 of
    // 5".
    values.setValueForKey("N", Torvane::Property(2));
    values.setValueForKey("T", Torvane::Property(5));
    EXPECT_EQ(GameSettings::getChallengeResultsDescription(7, available, values), "2 of 5");
}

TEST_F(GameSettingsFlowTest, LookUpSearchesTheCallersStorylines)
{
    // The file is in more than one pack, and the storylines passed decide which is taken: T1 here,
    // L1 when only storyline 2 is allowed. The level's name, t2, is separate from its file name.
    GameSettings::goPlayLevel("/Levels/shared", -1, {0, 1, 2});
    EXPECT_EQ(GameSettings::currentLevelPackName, "T1");
    EXPECT_EQ(GameSettings::currentStoryline, 1);
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(GameSettings::currentLevelName, "t2");
    EXPECT_EQ(GameSettings::currentLevelPackFacebookName, "AlbumT1");

    startFresh();
    GameSettings::goPlayLevel("/Levels/shared", -1, {2});
    EXPECT_EQ(GameSettings::currentLevelPackName, "L1");

    // The apostrophe is data.
    startFresh();
    GameSettings::goPlayLevel("/Levels/o'clock", -1, {});
    EXPECT_EQ(GameSettings::currentLevelPackName, "C");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 2);
    EXPECT_EQ(pushes().size(), 1u);

    // An unknown level changes nothing.
    startFresh();
    mRecorder.messages.clear();
    // Capture starts before the calls because the error is logged while they run.
    testing::internal::CaptureStderr();
    GameSettings::goPlayLevel("/Levels/nowhere", -1, {});
    // This level exists, but in storyline 0; a search limited to storyline 1 does not find it.
    GameSettings::goPlayLevel("/Levels/x", -1, {1});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[ZVT] ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("/Levels/nowhere"), std::string::npos);
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
    EXPECT_TRUE(mRecorder.messages.empty());
    // These are still the values of the o'clock start: a failed lookup must not leave the statics
    // half changed.
    EXPECT_EQ(GameSettings::currentLevelPackName, "C");
    EXPECT_EQ(GameSettings::currentLevelName, "c1");
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);
}

TEST_F(GameSettingsFlowTest, SecretLevelsHaveNoPosition)
{
    GameSettings::goPlayLevel("/Levels/secret", -1, {});
    EXPECT_TRUE(GameSettings::currentLevelIsSecret);
    // -1 marks a missing position, for the pack as well as for the level.
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    EXPECT_EQ(GameSettings::currentLevelIndex, -1);
    onlyPushBehindFade(Rururuvo::ST_WaterTest);
    // Drops the event sent by goPlayLevel, so that the count below covers levelStarted alone.
    mRecorder.messages.clear();
    GameSettings::levelStarted();
    ASSERT_EQ(mRecorder.messages.size(), 1u);
    EXPECT_EQ(mRecorder.messages[0].mID, 98);
    // A secret level is reported as LevelID 0, with the word "Secret" in place of a pack.
    EXPECT_EQ(mRecorder.messages[0].mProperties["LevelID"].asInt(), 0);
    EXPECT_EQ(mRecorder.messages[0].mProperties["LevelPackID"].asString(), "Secret");
}

TEST_F(GameSettingsFlowTest, PacksStartTheirFirstLevelOnlyOnTheFirstVisit)
{
    // Starts as true, so the false below must have been written by the call.
    bool toGrid = true;
    GameSettings::currentStoryline = 0;
    GameSettings::goPlayPack("A", 0, toGrid);
    EXPECT_FALSE(toGrid);
    EXPECT_EQ(GameSettings::currentLevelName, "a1");
    onlyPushBehindFade(Rururuvo::ST_PuppetShow);
    // The first visit also marks the pack as played, and that mark is what sends the next visit to
    // the level grid.
    DatabaseIterator played("HasPlayed", "LevelPackInfo", "PackName='A'");
    ASSERT_TRUE(played.next());
    EXPECT_TRUE(played.getBoolAtIndex(0));

    startFresh();
    GameSettings::goPlayPack("A", 0, toGrid);
    EXPECT_TRUE(toGrid);
    onlyPushBehindFade(Rururuvo::ST_LevelSelect);

    startFresh();
    // With no database the played mark cannot be read, and the grid is the fallback. The pack name
    // and index come from the arguments, so they are set all the same.
    DatabaseManager::closeDatabase();
    GameSettings::goPlayPack("C", -1, toGrid);
    EXPECT_TRUE(toGrid);
    onlyPushBehindFade(Rururuvo::ST_LevelSelect);
    EXPECT_EQ(GameSettings::currentLevelPackName, "C");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
}

TEST_F(GameSettingsFlowTest, NextLevelSkipsBonusLevelsAndStopsAtClosedOnes)
{
    // Started as a challenge, the level before still leads on to a3 as an ordinary next level.
    GameSettings::goPlayLevel("/Levels/x", 0, {});
    startFresh();
    EXPECT_TRUE(GameSettings::goNextLevel());
    EXPECT_EQ(GameSettings::currentLevelName, "a3");
    onlyPushBehindFade(Rururuvo::ST_WaterTest);

    // Three reasons to refuse: after position 1 comes a4, which is withheld; after 2 comes a5,
    // which is locked; after 3 there is nothing more.
    struct Case {
        int index;
        bool started;
    };
    // Non-bonus positions: 0 x, 1 a3, 2 a4 (withheld), 3 a5 (locked).
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, false}}) {
        startFresh();
        // startFresh leaves GameSettings alone, so the position is set by hand for each case.
        GameSettings::currentLevelPackName = "A";
        GameSettings::currentLevelIndex = c.index;
        EXPECT_EQ(GameSettings::goNextLevel(), c.started) << c.index;
        // A refused start must not queue even the pop, or the player would lose the current
        // screen.
        EXPECT_TRUE(ScreenManager::mPrepList.empty());
    }
    // From the same position 2 that was refused above, opening a5 is enough to make the start
    // succeed.
    DatabaseManager::updateEntry("LevelInfo", "Unlocked=1", "Name='a5'");
    GameSettings::currentLevelIndex = 2;
    EXPECT_TRUE(GameSettings::goNextLevel());
    EXPECT_EQ(GameSettings::currentLevelName, "a5");
}

TEST_F(GameSettingsFlowTest, RewardLevelsOpenInTheirWindow)
{
    // Dates are stored as local wall-clock text.
    Torvane::Clock::set(1700000000);
    // The time already includes the local offset, so gmtime is used to print it; localtime would
    // add the offset a second time.
    auto date = [](long offset) {
        const std::time_t at = static_cast<std::time_t>(Torvane::DateTime::getCurrentUnixLocalTime() + offset);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::gmtime(&at));
        return std::string(text);
    };
    const long day = 86400;
    struct Row {
        const char* file;
        std::string start;
        std::string end;
    };
    // The level list takes rows that have begun and not ended: the first and the last. One starts
    // tomorrow, one ended yesterday, and the row with an empty end date is left out too.
    const Row rows[] = {
        {"/Levels/r_open", date(-day), date(day)},
        {"/Levels/r_tomorrow", date(day), date(3 * day)},
        {"/Levels/r_yesterday", date(-3 * day), date(-day)},
        {"/Levels/r_endless", date(-day), ""},
        {"/Levels/r_open2", date(-2 * day), date(2 * day)},
    };
    int id = 100;
    for (const Row& row : rows)
        DatabaseManager::insertBoundEntry("LevelInfo", "ID,Name,Filename,PackName,StartDate,EndDate",
                                          {id++, std::string(row.file), std::string(row.file), "LP_BURSTLY_REWARD",
                                           row.start, row.end});
    const std::vector<std::string> expected = {"/Levels/r_open", "/Levels/r_open2"};
    EXPECT_EQ(GameSettings::getLevelList(), expected);

    // Seeding twice with 11 replays the same draw, so pick foretells the level. This holds as long
    // as goPlayRewardLevel draws its index from a range of 2 before any other random number.
    Torvane::Random::seed(11);
    const int pick = Torvane::Random::index(2);
    Torvane::Random::seed(11);
    GameSettings::goPlayRewardLevel();
    // The rows use the file path as their name too, so the name can be compared with the list of
    // files.
    EXPECT_EQ(GameSettings::currentLevelName, expected[static_cast<size_t>(pick)]);
    EXPECT_TRUE(GameSettings::currentLevelIsSecret);
}

TEST_F(GameSettingsFlowTest, LevelListStepsAndWraps)
{
    std::string file = "unchanged";
    // With an empty list the path is cleared and the index stays at 4.
    GameSettings::currentLevelIndex = 4;
    GameSettings::getNextLevelPath(file);
    EXPECT_EQ(file, "");
    EXPECT_EQ(GameSettings::currentLevelIndex, 4);

    // Filled by hand, so the stepping is tested apart from the database and its dates.
    GameSettings::mLevelList = {"/Levels/one", "/Levels/two", "/Levels/three"};
    struct Case {
        int from;
        const char* file;
        int to;
    };
    // The index moves first and the path is read after it: -1 becomes 0 and 0 becomes 1. Stepping
    // past the end gives 0, from the last entry 2 as well as from 7, which was already outside.
    for (const Case& c : {Case{-1, "/Levels/one", 0}, Case{0, "/Levels/two", 1}, Case{2, "/Levels/one", 0},
                          Case{7, "/Levels/one", 0}}) {
        GameSettings::currentLevelIndex = c.from;
        GameSettings::getNextLevelPath(file);
        EXPECT_EQ(file, c.file) << c.from;
        EXPECT_EQ(GameSettings::currentLevelIndex, c.to);
    }
}

TEST_F(GameSettingsFlowTest, LevelLabels)
{
    using Torvane::TextManager;
    struct Case {
        int pack;
        int level;
        int storyline;
        bool bonus;
        bool word;
        Torvane::Language language;
        const char* label;
    };
    // Positions count from 0 and labels from 1, so pack 2 and level 11 make "3-12". A bonus label
    // drops the pack number: "B-T12". If either position is -1 the label is empty, even when the
    // word is asked for. The Japanese literal is split because the digits 12 would otherwise be
    // read as part of the hex escape before them.
    const Case cases[] = {
        {2, 11, 0, false, false, Torvane::LANGUAGE_ENGLISH_NTSC, "3-12"},
        {2, 11, 0, false, true, Torvane::LANGUAGE_ENGLISH_NTSC, "Level 3-12"},
        {2, 11, 0, false, false, Torvane::LANGUAGE_JAPANESE, "3\xEF\xBD\x9E" "12"},
        {2, 11, 1, false, false, Torvane::LANGUAGE_ENGLISH_NTSC, "T3-12"},
        {2, 11, 1, true, false, Torvane::LANGUAGE_ENGLISH_NTSC, "B-T12"},
        {-1, 11, 0, false, true, Torvane::LANGUAGE_ENGLISH_NTSC, ""},
        {2, -1, 0, false, true, Torvane::LANGUAGE_ENGLISH_NTSC, ""},
    };
    auto& japanese = TextManager::mDictionary[Torvane::LANGUAGE_JAPANESE];
    japanese["LEVEL"] = "x";
    for (const Case& c : cases) {
        TextManager::mCurrentLanguage = c.language;
        EXPECT_EQ(GameSettings::levelShorthand(c.pack, c.level, c.storyline, c.bonus, c.word), c.label);
    }
    // The labels below are looked up by file and expected in English, whatever language the last
    // case used.
    TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    // The level stands first in the pack at index 2, hence 3-1. An unknown file gives "ERR", not
    // the empty label of a missing position.
    EXPECT_EQ(GameSettings::levelShorthand("/Levels/o'clock", false), "3-1");
    EXPECT_EQ(GameSettings::levelShorthand("/Levels/a3", true), "Level 1-3");
    EXPECT_EQ(GameSettings::levelShorthand("/Levels/n1", false), "B-1");
    EXPECT_EQ(GameSettings::levelShorthand("/Levels/nowhere", false), "ERR");
}

} // namespace
