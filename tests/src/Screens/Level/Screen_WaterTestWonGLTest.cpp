/*
 * Plays short test levels through the real level screen and checks what a win produces: the
 * results given to the pop-up, the logged event, the jingle, the achievements and the stored row.
 * A test fills a player database, pushes the level with play(), gives the verdict itself with
 * win() and runs frames until screen 7 is pushed. The results are then read from the properties of
 * the top screen. Settings that play() overwrites, such as the pack and level index, and fields of
 * the screen have to be set between play() and win().
 */
#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Database/DatabaseIterator.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::GameSettings;
using Torvane::PropertyList;

namespace {

class LevelWonTest : public LevelEndTest {
protected:
    // Reads one integer from the first LevelInfo row that matches. A missing row gives -999, the
    // same value intOf() gives for a missing key, so a comparison with an expected number fails
    // instead of stopping the run.
    static int storedInt(const std::string& column, const std::string& where)
    {
        Torvane::DatabaseIterator row(column, "LevelInfo", where);
        return row.next() ? row.getIntAtIndex(0) : -999;
    }
};

// The level of a regular pack, a mystery level of baby ducks with nine of ten
// and a challenge: the pop-up comes 3.25 s after the win with the keys each
// one hands over; only the regular level logs its win.
TEST_F(LevelWonTest, ResultsReachThePopupAfterTheCelebration)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    win(1);
    // win() only sets the flag and the ducks; the screen takes notice in its next update.
    frames(1);
    EXPECT_TRUE(screen->mLevelEnded);
    EXPECT_FALSE(screen->mCharacterFocusDone);
    // With the frame above this makes 30 frames of 1/60 s, which is 0.5 s.
    frames(29);
    EXPECT_TRUE(screen->mCharacterFocusDone) << "the camera turns to the character after 0.5 s";
    // secondsUntilPushed() counts only its own frames, so the half second already run is added. A
    // pop-up that never comes returns -1, giving -0.5, which fails the check below.
    const float seconds = 0.5f + secondsUntilPushed(7, 5.0f);
    EXPECT_NEAR(seconds, 3.25f, 2.0f / 60.0f);
    EXPECT_TRUE(screen->mFrozen);

    const PropertyList results = topProperties();
    for (const char* key : {"Stars", "PlayTime", "ParTime", "Drops", "SoundIndex"})
        EXPECT_TRUE(results.keyExists(key)) << key;
    for (const char* key : {"MysteryStars", "IsMystery", "ChallengeID", "IsTolvek", "AttemptPackUnlock", "IsHiScore"})
        EXPECT_FALSE(results.keyExists(key)) << key;
    EXPECT_EQ(intOf(results, "Stars"), 1);
    EXPECT_EQ(intOf(results, "NewStars"), 1);

    const auto events = levelEvents();
    ASSERT_EQ(events.size(), 1u);
    // This refers to a message inside the recorder, so no frame is run and the recorder is not
    // cleared while it is read.
    const PropertyList& event = events[0]->mProperties;
    EXPECT_EQ(textOf(event, "EventType"), "Win");
    EXPECT_EQ(textOf(event, "Level"), "LN_END_A");
    EXPECT_EQ(intOf(event, "HasCollectible"), -1);
    EXPECT_EQ(intOf(event, "Stars"), 1);
    EXPECT_EQ(intOf(event, "TotalTime"), 7);
    EXPECT_EQ(intOf(event, "SessionTimesPlayed"), 1);
    EXPECT_EQ(intOf(event, "SessionTimesFinished"), 1);
    EXPECT_EQ(intOf(event, "SessionTimesRetried"), 0);
    for (const char* key : {"PackIndex", "CurrentCollectible", "TolvekCollectible", "SessionPlayTime", "Time",
                            "BonusWater"})
        EXPECT_TRUE(event.keyExists(key)) << key;
}

TEST_F(LevelWonTest, MysteryAndChallengeResults)
{
    // The extra SQL runs last, after the pack's script, so an UPDATE can reach rows that script
    // made.
    playerDatabase("UPDATE LevelInfo SET Stars = 1 WHERE ID = 20;");
    // play() leaves the storyline alone, but addDuck() reads it to choose the goal list the ducks
    // go into, so it is set before win().
    GameSettings::currentStoryline = 3;
    ASSERT_NE(play("wins_alone"), nullptr);
    screen->mPlatinumDuckKind = 2;
    win(9);
    secondsUntilPushed(7, 5.0f);
    PropertyList results = topProperties();
    EXPECT_EQ(intOf(results, "MysteryStars"), 9);
    EXPECT_EQ(intOf(results, "Stars"), 0);
    EXPECT_EQ(intOf(results, "IsMystery"), 1);
    EXPECT_EQ(intOf(results, "StarType"), 2);
    EXPECT_EQ(intOf(results, "TotalMysteryStars"), 1);

    // The second run keeps the database but needs an empty screen stack, so the loader and the
    // level screen's maker are installed again as SetUp() does.
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();
    ScreensTest::screenMakers()[1] = [] { return new Rururuvo::Screen_WaterTest(); };
    // Without this the messages of the first run would still be there when levelEvents() is
    // expected to be empty.
    bus->messages.clear();
    // Taken before the challenge is played, so the last check compares against the row as it stood
    // and not against a fixed number.
    const int bestScore = storedInt("BestScore", "ID = 10");
    GameSettings::currentStoryline = 1;
    GameSettings::currentLevelChallengeID = 4;
    ASSERT_NE(play("wins_alone"), nullptr);
    win(2);
    const float seconds = secondsUntilPushed(7, 6.0f);
    EXPECT_NEAR(seconds, 4.25f, 2.0f / 60.0f) << "a Tolvek level that is no bonus level celebrates longer";
    results = topProperties();
    EXPECT_EQ(intOf(results, "ChallengeID"), 4);
    EXPECT_EQ(intOf(results, "AttemptPackUnlock"), 0);
    EXPECT_EQ(intOf(results, "IsTolvek"), 1);
    EXPECT_FALSE(results.keyExists("Stars"));
    EXPECT_TRUE(levelEvents().empty()) << "a challenge logs no win";
    EXPECT_EQ(storedInt("BestScore", "ID = 10"), bestScore) << "and writes nothing";
}

TEST_F(LevelWonTest, JingleFollowsTheDucks)
{
    const struct {
        int ducks;
        // -1 matches none of the groups checked, so four ducks expect all three to stay silent.
        int group;
    } cases[] = {{0, 130}, {1, 130}, {2, 131}, {3, 132}, {4, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ducks);
        playerDatabase();
        ASSERT_NE(play("wins_alone"), nullptr);
        win(c.ducks);
        frames(2);
        // A sound file is read when it first plays and each group has a file of its own, so a read
        // of the file shows that the group was played.
        for (int group : {130, 131, 132})
            EXPECT_EQ(played(group), group == c.group) << group;
        // Each case starts afresh: new files forget the earlier reads, and the database folder is
        // removed before playerDatabase() makes another. The last SetUp() is matched by the
        // framework's own TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(LevelWonTest, BestScoreAndCollectibleRows)
{
    // A first score over a stored 0 is written without "IsHiScore"; one over a
    // stored non-zero score is a high score.
    playerDatabase("INSERT INTO CollectibleInfo (ID, Unlocked) VALUES (12, 0);");
    ASSERT_NE(play("wins_alone"), nullptr);
    screen->mCurrentCollectible = 12;
    screen->mNewCollectible = true;
    win(1);
    secondsUntilPushed(7, 5.0f);
    PropertyList results = topProperties();
    EXPECT_FALSE(results.keyExists("IsHiScore"));
    EXPECT_EQ(intOf(results, "CollectibleID"), 12);
    EXPECT_EQ(intOf(results, "IsNewCollectible"), 1);
    EXPECT_EQ(textOf(results, "CollectibleName"), "ITEM_NAME_12");
    EXPECT_EQ(storedInt("BestScore", "ID = 10"), 0) << "nothing is written before the run's booking";

    // The pop-up books the run when it opens, the score and the keepsake
    // with it, and leaves through a replay.
    screen->preloadLevel(true);
    EXPECT_GT(storedInt("BestScore", "ID = 10"), 0);
    EXPECT_EQ(storedInt("CollectibleFound", "ID = 10"), 12);
    Torvane::DatabaseIterator unlocked("Unlocked", "CollectibleInfo", "ID = 12");
    ASSERT_TRUE(unlocked.next());
    EXPECT_EQ(unlocked.getIntAtIndex(0), 1);
    // Takes the pop-up off so that the level screen is on top again and gets the frames of the
    // replay.
    Torvane::ScreenManager::popScreen(true, false);
    // A stored score that is low but not zero, so the replay's score beats it and counts as a high
    // score.
    Torvane::DatabaseManager::updateEntry("LevelInfo", "BestScore = 1", "ID = 10");
    screen->replayLevel(false);
    // Gives the replay time to load; the check below makes sure it has before the level is won
    // again.
    frames(40);
    ASSERT_TRUE(screen->finishedLoading());
    win(1);
    secondsUntilPushed(7, 5.0f);
    EXPECT_EQ(intOf(topProperties(), "IsHiScore"), 1);
}

TEST_F(LevelWonTest, Achievements)
{
    const struct {
        const char* name;
        int storyline, pack, level, retries;
        float playTime;
        bool bonus;
        // The one achievement the case earns, or null for none. The play times lie on both sides
        // of a limit: 20.9 s earns the quick finish and 21.0 s does not.
        const char* expected;
    } cases[] = {
        {"seventh restart", 0, 0, 0, 7, 30.0f, false, "ACH_OCD"},
        {"sixth restart", 0, 0, 0, 6, 30.0f, false, nullptr},
        {"eighth restart", 0, 0, 0, 8, 30.0f, false, nullptr},
        {"quick finish", 0, 2, 16, 0, 20.9f, false, "ACH_QUICKFINISH"},
        {"slow finish", 0, 2, 16, 0, 21.0f, false, nullptr},
        {"quick Tolvek finish", 1, 0, 4, 0, 15.9f, false, "ACH_QUICKFINISH_2"},
        {"slow Tolvek finish", 1, 0, 4, 0, 16.0f, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playerDatabase();
        GameSettings::currentStoryline = c.storyline;
        ASSERT_NE(play("wins_alone"), nullptr);
        // play() sets the pack index to 0 and the level index to its own argument, so the case's
        // values go in afterwards.
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level;
        screen->mRetryCount = c.retries;
        screen->mPlayTime = c.playTime;
        win(1);
        frames(2);
        // All three are checked in every case, so an achievement given by mistake shows up too.
        // The null test comes first because a std::string cannot be built from a null pointer.
        for (const char* id : {"ACH_OCD", "ACH_QUICKFINISH", "ACH_QUICKFINISH_2"})
            EXPECT_EQ(percent(id), c.expected && std::string(c.expected) == id ? 100.0f : 0.0f) << id;
        TearDown();
        SetUp();
    }
}

TEST_F(LevelWonTest, ShallowBathNeedsNoDropsOnARegularLevel)
{
    const struct {
        int storyline;
        bool bonus;
        bool expected;
    } cases[] = {{0, false, true}, {3, false, true}, {1, false, false}, {0, true, false}};
    for (const auto& c : cases) {
        // Puts both inputs in one number: storyline 3 without bonus reads 30, storyline 0 with
        // bonus reads 1.
        SCOPED_TRACE(c.storyline * 10 + c.bonus);
        playerDatabase();
        GameSettings::currentStoryline = c.storyline;
        ASSERT_NE(play(c.bonus ? "tilt_bonus" : "wins_alone"), nullptr);
        screen->mTiltPromptShown = false;
        win(1);
        // The limit leaves room for the longer celebration of 4.25 s.
        secondsUntilPushed(7, 6.0f);
        EXPECT_EQ(percent("ACH_SHALLOWBATH"), c.expected ? 100.0f : 0.0f);
        TearDown();
        SetUp();
    }
}

} // namespace

// The converter achievement's level is won without help from a converter
// only when no spout linked to one has poured anything.
TEST_F(LevelWonTest, NoConverterAchievementLooksAtLinkedSpouts)
{
    const struct {
        const char* name;
        bool linked;
        // The unlinked spout has poured 5 and the achievement is still earned, so the count
        // matters only together with the link.
        int emitted;
        bool expected;
    } cases[] = {
        {"no linked spout", false, 5, true},
        {"linked spout that poured nothing", true, 0, true},
        {"linked spout that poured", true, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playerDatabase();
        ASSERT_NE(play("wins_alone"), nullptr);
        GameSettings::currentLevelPackIndex = 4;
        GameSettings::currentLevelIndex = 2;
        // Lives on the stack for one round of the loop; the spout that points to it is deleted
        // before the round ends.
        Rururuvo::FluidConverter converter(Torvane::Vector2(0, 0), 0.0f, Torvane::Vector2(1, 1));
        auto* spout = new Rururuvo::Spout(Torvane::Vector2(0, 0), 0.0f, Torvane::Vector2(1, 1), nullptr,
                                          Rururuvo::Spout::SPOUT_OPEN);
        spout->mConnectedConverter = c.linked ? &converter : nullptr;
        spout->mEmittedCount = c.emitted;
        screen->mWorld->mObjects.push_back(spout);
        win(1);
        // A result of -1 means the pop-up never came, and the percentage below would then say
        // nothing about the end of the level.
        ASSERT_GT(secondsUntilPushed(7, 5.0f), 0.0f);
        EXPECT_EQ(percent("ACH_NO_CONVERTER"), c.expected ? 100.0f : 0.0f);
        // Takes the spout out of the world's list before it is deleted, so the list keeps no
        // dangling pointer. This relies on the spout still being the last entry.
        screen->mWorld->mObjects.pop_back();
        delete spout;
        TearDown();
        SetUp();
    }
}

namespace {

// Stars open packs: a level that places more than three ducks still gives
// three, on the pop-up and in the row.
TEST_F(LevelWonTest, NineFilledDucksGiveThreeStars)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    // Nine filled goals and a count of nine, the same input that gives 9 as "MysteryStars" on a
    // mystery level; here it is cut to 3.
    win(9);
    ASSERT_GT(secondsUntilPushed(7, 5.0f), 0.0f);
    const PropertyList results = topProperties();
    EXPECT_EQ(intOf(results, "Stars"), 3);
    EXPECT_EQ(intOf(results, "NewStars"), 3);
    // Books the run, as the pop-up does when it opens; the stars are read from the row only after
    // this.
    screen->preloadLevel(true);
    EXPECT_EQ(storedInt("Stars", "ID = 10"), 3);
}

} // namespace
