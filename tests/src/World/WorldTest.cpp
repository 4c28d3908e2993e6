/*
 * Checks what a World takes over from settings, tuning values and sound groups when it is
 * constructed, and two later steps that need no loaded level: reading the requirement words and
 * reporting the one-stroke achievement. Those inputs live in process-wide singletons and statics,
 * so both fixtures reset them around every test. A test has to put its inputs in place before it
 * constructs the World.
 */
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "IO/FileManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Database/TempDatabase.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using Rururuvo::GameSettings;
using Rururuvo::World;
using Torvane::Color;

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State is reset here as well as in TearDown, so a test doesn't depend on what ran earlier
        // in the same process. Only fatal messages are logged meanwhile.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        // The sound test switches the output to none; this static has to be put back by hand for
        // the tests that follow.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Torvane::ValueTweaker::reset();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }
};

TEST_F(WorldTest, ConstructionFixesTheOutlineColoursAndTheParallaxScale)
{
    struct Case {
        bool grey;
        Color dirt;
        Color rock;
    };
    for (const Case& c : {Case{false, Color(240, 177, 121, 255), Color(47, 47, 130, 255)},
                          Case{true, Color(189, 189, 189, 255), Color(56, 56, 56, 255)}}) {
        SCOPED_TRACE(c.grey);
        GameSettings::greyscaleMode = c.grey;
        World world(0.8f, 80);
        // Flipped after construction: the colours checked below must be those of the mode in force
        // when the World was built, not of the current one.
        GameSettings::greyscaleMode = !c.grey;
        EXPECT_EQ(world.mOutlineColours[0], Color(0, 0, 0, 0));
        EXPECT_EQ(world.mOutlineColours[1], c.dirt);
        // Materials 2 to 4 share one outline colour.
        for (int material = 2; material <= 4; ++material)
            EXPECT_EQ(world.mOutlineColours[material], c.rock);
        // The scale is 1 / (N + 1) for the N = 80 passed in, with y negated because texture y runs
        // against world y.
        EXPECT_FLOAT_EQ(world.mParallaxScale.x, 1.0f / 81.0f);
        EXPECT_FLOAT_EQ(world.mParallaxScale.y, -1.0f / 81.0f);
    }
}

TEST_F(WorldTest, AWorldNeverLoadedOwnsNoTerrain)
{
    World world(0.8f, 80);
    // Grids, buffers and fluids stay null until a level is loaded, so code that uses them can't
    // run on a freshly constructed World.
    EXPECT_FALSE(world.mGrid);
    EXPECT_FALSE(world.mMaterialGrid);
    EXPECT_FALSE(world.mFillBuffers);
    EXPECT_FALSE(world.mFluids);
    EXPECT_TRUE(world.mGameState);
    EXPECT_TRUE(world.mStripNodePool.empty());
    // -1 means that no finger is digging; 0 is a valid finger id.
    EXPECT_EQ(world.mDigFingerId, -1);
    EXPECT_TRUE(world.mFluidRuleFlags.waterTurnsIntoMud);
    EXPECT_TRUE(world.mFluidRuleFlags.cementEnabled);
    EXPECT_EQ(world.mRoomSize, Torvane::Vector2(27.5f, -27.5f));
    // The vertex vectors start out sized, not empty. Code that counts vertices by size() has to
    // clear them first.
    EXPECT_EQ(world.mFillVerts.size(), 1500u);
    EXPECT_EQ(world.mEdgeVerts.size(), 1000u);
}

TEST_F(WorldTest, TuningValuesReplaceTheDefaultsTheyName)
{
    {
        // A World built with nothing set shows the defaults. It goes out of scope before the
        // values change, so the second World is compared with a clean baseline.
        World world(0.8f, 80);
        EXPECT_FLOAT_EQ(world.mOutlineThickness[1], 0.9f);
        EXPECT_FLOAT_EQ(world.mOutlineThickness[4], 0.0f);
        EXPECT_EQ(world.mCellsPerFrozenParticle, 3);
    }
    Torvane::ValueTweaker::setTweakableValue("OUTLINE_THICKNESS_ROCKSHADOW", "0.25", Torvane::ValueTweaker::VDT_FLOAT);
    Torvane::ValueTweaker::setTweakableValue("CELLS_PER_FROZEN_PARTICLE", "5", Torvane::ValueTweaker::VDT_INT);
    World world(0.8f, 80);
    // Index 1 was not named, so it keeps its default while index 4 changes from 0 to 0.25.
    EXPECT_FLOAT_EQ(world.mOutlineThickness[1], 0.9f);
    EXPECT_FLOAT_EQ(world.mOutlineThickness[4], 0.25f);
    EXPECT_EQ(world.mCellsPerFrozenParticle, 5);
    Torvane::ValueTweaker::setTweakableValue("CELLS_PER_FROZEN_PARTICLE", "7", Torvane::ValueTweaker::VDT_INT);
    // The member follows a change made after construction, so it stays tied to the tuning value
    // and isn't a snapshot like the outline colours.
    EXPECT_EQ(world.mCellsPerFrozenParticle, 7);
}

TEST_F(WorldTest, SoundGroupsFillTheirMembersInRequestOrder)
{
    TestSupport::FreshMemoryFiles files;
    const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 8000, 0.05f);
    files.add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
    std::string list = "<SoundList>";
    // Group 31 is absent: its slot stays, empty.
    for (int group : {1, 285, 30, 32, 42, 43, 44, 70, 74, 250, 260, 300})
        list += "<Group id=\"" + std::to_string(group) + "\"><Sound filename=\"/Sfx/tone.wav\"/></Group>";
    list += "</SoundList>";
    files.add("/Audio/sounds.xml", list);
    // Has to be chosen before init, so that the sounds load without an audio device.
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);

    World world(0.8f, 80);
    EXPECT_TRUE(world.mDigSound);
    EXPECT_TRUE(world.mDigLoopSound);
    ASSERT_EQ(world.mAlgaeSounds.size(), 3u);
    EXPECT_TRUE(world.mAlgaeSounds[0]);
    // Slot 1 belongs to the absent group 31. Closing the gap would shift group 32 into it, and
    // code that picks a sound by index would play the wrong one.
    EXPECT_FALSE(world.mAlgaeSounds[1]);
    EXPECT_TRUE(world.mAlgaeSounds[2]);
    // There is a pitch for the empty slot too, which keeps both vectors in step by index.
    EXPECT_EQ(world.mAlgaeSoundPitches, std::vector<float>(3, 1.0f));
    ASSERT_EQ(world.mMixSounds.size(), 5u);
    // The list has groups 42 to 44 but not 40 or 41, which fits two empty slots at the front. The
    // five spout slots likewise match groups 70 to 74, with just the two ends present.
    EXPECT_FALSE(world.mMixSounds[0]);
    EXPECT_FALSE(world.mMixSounds[1]);
    EXPECT_TRUE(world.mMixSounds[4]);
    ASSERT_EQ(world.mSpoutSounds.size(), 5u);
    EXPECT_TRUE(world.mSpoutSounds[0]);
    EXPECT_FALSE(world.mSpoutSounds[1]);
    EXPECT_TRUE(world.mSpoutSounds[4]);
    EXPECT_EQ(world.mFanSoundTimers, std::vector<float>(2, -1.0f));
    EXPECT_FALSE(world.mSwitchSound);
    EXPECT_TRUE(world.mPlopSounds[0]);
    EXPECT_FALSE(world.mPlopSounds[1]);
}

TEST_F(WorldTest, RequirementWordsNameTheDuckSets)
{
    struct Case {
        std::string words;
        std::array<bool, 3> sets;
    };
    // Words must match whole and in the same case: a trailing x or a capital P makes a word
    // unknown. Unknown words such as nodig set no flag and do no harm to the others, and order
    // doesn't matter.
    const Case cases[] = {
        {"nodig tolvekducks", {true, false, false}},
        {"pobbleducks", {false, true, false}},
        {"halloweenducks nodig", {false, false, true}},
        {"tolvekducks pobbleducks halloweenducks", {true, true, true}},
        {"tolvekducksx Pobbleducks", {false, false, false}},
        {"", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        World world(0.8f, 80);
        // The setter is handed its own mutable copy, so c.words remains the expected text.
        std::string words = c.words;
        world.setLevelRequirements(words);
        EXPECT_EQ(world.mRequirements, c.words);
        EXPECT_EQ(world.mDuckSets, c.sets);
    }
}

// Gives the achievement manager a temporary database with one row, ACH_CONFIDENCE at 0 percent, so
// that a report by the World shows up as that row's progress.
class OneCutAchievementTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::TextManager::reset();
        mManager = Torvane::AchievementManager::getInstancePtr();
        mManager->reset();
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(createDatabase(
            "player.db", "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                         " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                         " SortingGroup INTEGER, FacebookDescription TEXT);"
                         "INSERT INTO Achievements VALUES ('ACH_CONFIDENCE', 0, '', '', 'a.png', 10, 0, 1, '');")));
        // Reads the table from the open database, so openDatabase has to come first.
        mManager->loadAchievements("Achievements");
        GameSettings::currentStoryline = 0;
        GameSettings::currentLevelPackIndex = 1;
        GameSettings::currentLevelIndex = 6;
    }

    void TearDown() override
    {
        // The manager drops the loaded achievements before the base class clears up the database
        // they came from.
        mManager->reset();
        Torvane::TextManager::reset();
        Torvane::SoundManager::teardown();
        GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
        TempDatabaseTest::TearDown();
    }

    float progress() const { return mManager->mAchievementsByID.at("ACH_CONFIDENCE")->percentComplete; }

    Torvane::AchievementManager* mManager = nullptr;
};

TEST_F(OneCutAchievementTest, OnlyASingleStrokeOnTheChosenLevelReportsAndOnlyOnce)
{
    struct Case {
        const char* name;
        int strokes;
        int storyline;
        int pack;
        int level;
        float expected;
    };
    // Four conditions must hold together: exactly one stroke, storyline 0, pack 1 and level 6.
    // Each failing case breaks just one of them, so a dropped condition shows up by name.
    const Case cases[] = {
        {"two strokes", 2, 0, 1, 6, 0.0f},   {"no stroke", 0, 0, 1, 6, 0.0f},
        {"Tolvek storyline", 1, 1, 1, 6, 0.0f}, {"other pack", 1, 0, 2, 6, 0.0f},
        {"other level", 1, 0, 1, 5, 0.0f},   {"one stroke", 1, 0, 1, 6, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Progress lives in the shared manager and outlasts the World, so it is cleared for each
        // case.
        mManager->resetAchievementProgress();
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level;
        // The flag that stops a second report belongs to the World, so each case needs a new one.
        World world(0.8f, 80);
        world.mDigStrokes = c.strokes;
        world.checkOneTimeAchievements();
        EXPECT_FLOAT_EQ(progress(), c.expected);
        // The flag is set by an actual report, not by the check having run.
        EXPECT_EQ(world.mOneCutReported, c.expected > 0 ? 1 : 0);

        // The same level never reports twice, even after the progress was lost.
        mManager->resetAchievementProgress();
        world.checkOneTimeAchievements();
        EXPECT_FLOAT_EQ(progress(), 0.0f);
    }
}

} // namespace
