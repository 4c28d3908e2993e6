#include "Game/GameSettings.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using namespace RururuvoConstants;

namespace {

class GameSettingsProgressTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        openPlayerDatabase(TestSupport::readFixtureText("db/flow_fixture.sql"));
    }

    static bool unlocked(const char* table, const char* where)
    {
        DatabaseIterator it("Unlocked", table, where);
        return it.next() && it.getBoolAtIndex(0);
    }
};

TEST_F(GameSettingsProgressTest, ScoresBreakDownIntoTimeStarsAndDrops)
{
    EXPECT_EQ(GameSettings::calculateScores(40, 60, 3, 12), (std::vector<int>{200, 300, 120, 620}));
    EXPECT_EQ(GameSettings::calculateScores(75, 60, 2, 0), (std::vector<int>{0, 200, 0, 200}));
}

TEST_F(GameSettingsProgressTest, StarsCountOnlyCountedLevelsOfCountedPacks)
{
    // A: 3 + 1 + 1, NEG: 2; the ignored row of B and the type-1 pack's stars never count.
    EXPECT_EQ(GameSettings::getStarCount(ST_POBBLE), 7);
    GameSettings::currentStoryline = ST_POBBLE;
    EXPECT_EQ(GameSettings::getStarCount(), 7);
    // A 5, B 1, C 1, NEG 1, LP_SECRET 1; the levelless pack adds nothing.
    EXPECT_EQ(GameSettings::getTotalLevelCount(ST_POBBLE, true), 9);
    EXPECT_EQ(GameSettings::getTotalLevelCount(ST_POBBLE, false), 8);
    EXPECT_EQ(GameSettings::getTotalStarCount(ST_POBBLE), 27);
    EXPECT_EQ(GameSettings::getTotalLevelCount(ST_MYSTERY, true), 2);
    EXPECT_EQ(GameSettings::getTotalStarCount(ST_MYSTERY), 2);
    EXPECT_EQ(GameSettings::getTotalStarCount(ST_TOLVEK), 6);
}

TEST_F(GameSettingsProgressTest, MostStarsTakeOffMysteryLevelsOnlyWhereTheyAreCounted)
{
    // LP_MYSTERY lives in the lost levels here: storyline 0 keeps its total.
    EXPECT_EQ(GameSettings::getMostStarCount(ST_POBBLE), GameSettings::getTotalStarCount(ST_POBBLE));
    EXPECT_EQ(GameSettings::getMostStarCount(ST_LOST_LEVELS), GameSettings::getTotalStarCount(ST_LOST_LEVELS) - 2);
    EXPECT_EQ(GameSettings::getMostStarCount(ST_MYSTERY), GameSettings::getTotalStarCount(ST_MYSTERY));
}

TEST_F(GameSettingsProgressTest, NextLevelInThePack)
{
    GameSettings::currentLevelPackName = "A";
    struct Case {
        int index;
        bool bonus;
        bool unlockable;
        bool unlocks;
        bool last;
    };
    // Positions with bonus levels: 0 x, 1 a_bonus, 2 a3, 3 a4 (withheld), 4 a5 (locked).
    const Case cases[] = {
        {0, false, true, false, false},   // next is the bonus level, unlocked already
        {1, false, true, true, false},    // next is a3
        {2, false, false, false, false},  // next is withheld
        {3, false, false, false, true},   // next is locked; a4 is the last non-bonus but one
        {4, false, true, false, false},   // end of the pack
        {5, false, false, false, false},
        {1, true, false, false, false},   // playing a bonus level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GameSettings::currentLevelIndex = c.index;
        GameSettings::currentLevelIsBonus = c.bonus;
        EXPECT_EQ(GameSettings::nextLevelUnlockable(), c.unlockable);
        EXPECT_EQ(GameSettings::unlockNextLevel(), c.unlocks);
        EXPECT_EQ(GameSettings::onLastLevelInPack(), c.last);
    }
    EXPECT_TRUE(unlocked("LevelInfo", "Name='a3'"));
    EXPECT_FALSE(unlocked("LevelInfo", "Name='a5'"));
    GameSettings::currentLevelPackName.clear();
    GameSettings::currentLevelIndex = -1;
    EXPECT_FALSE(GameSettings::onLastLevelInPack());
}

TEST_F(GameSettingsProgressTest, PacksOpenWhenTheirThresholdsAreMet)
{
    GameSettings::currentStoryline = ST_POBBLE;
    int packId = -7;
    EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(packId, 0));
    EXPECT_EQ(packId, 2);
    EXPECT_FALSE(GameSettings::packContainsLevels("EMPTY"));
    EXPECT_TRUE(GameSettings::packContainsLevels("C"));

    int packIndex = -7;
    EXPECT_TRUE(GameSettings::unlockNextLevelPack(packIndex));
    EXPECT_EQ(packIndex, 2);
    EXPECT_TRUE(unlocked("LevelPackInfo", "PackName='B'"));
    EXPECT_TRUE(unlocked("LevelPackInfo", "PackName='C'"));
    EXPECT_FALSE(unlocked("LevelPackInfo", "PackName='EMPTY'"));
    EXPECT_FALSE(unlocked("LevelPackInfo", "PackName='P1'"));

    packIndex = -7;
    EXPECT_FALSE(GameSettings::unlockNextLevelPack(packIndex));
    EXPECT_EQ(packIndex, -7);
    GameSettings::currentStoryline = ST_TOLVEK;
    packId = -7;
    EXPECT_FALSE(GameSettings::canUnlockNextLevelPack(packId, 100));
    EXPECT_EQ(packId, -7);
}

// A level row counts 0 to 3 stars in every total, whatever a damaged or
// hostile row holds: one edited row neither opens packs nor fills a storyline.
TEST_F(GameSettingsProgressTest, DamagedStarRowsCountWithinTheirRange)
{
    GameSettings::currentStoryline = ST_POBBLE;
    // Only a1 holds stars: pack B opens at 3 counted stars, pack C at 5.
    ASSERT_TRUE(DatabaseManager::queryDatabase(0, "UPDATE LevelInfo SET Stars=0 WHERE ID<>1"));
    struct Case {
        const char* stars;
        int counted;
    };
    const Case cases[] = {{"2147483647", 3}, {"9223372036854775807", 3}, {"4", 3},   {"3", 3},
                          {"2", 2},          {"2.9", 2},                 {"-1", 0}, {"-2147483648", 0},
                          {"'many'", 0},     {"NULL", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        ASSERT_TRUE(DatabaseManager::queryDatabase(0, "UPDATE LevelPackInfo SET Unlocked=0 WHERE PackName IN ('B','C')"));
        ASSERT_TRUE(
            DatabaseManager::queryDatabase(0, std::string("UPDATE LevelInfo SET Stars=") + c.stars + " WHERE ID=1"));
        EXPECT_EQ(GameSettings::getStarCount(ST_POBBLE), c.counted);
        EXPECT_EQ(GameSettings::sumLevelStars("PackName = ?", Torvane::DatabaseValues{std::string("A")}), c.counted);
        DatabaseIterator row("Stars", "LevelInfo", "ID=1");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(GameSettings::countedStars(row.getLongAtIndex(0)), c.counted);

        // The first locked pack whose threshold is met: B, else the
        // levelless pack that asks for none.
        int packId = -7;
        EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(packId, 0));
        EXPECT_EQ(packId, c.counted >= 3 ? 2 : 5);
        int packIndex = -7;
        EXPECT_EQ(GameSettings::unlockNextLevelPack(packIndex), c.counted >= 3);
        EXPECT_EQ(unlocked("LevelPackInfo", "PackName='B'"), c.counted >= 3);
        EXPECT_FALSE(unlocked("LevelPackInfo", "PackName='C'"));
    }
    // Extra stars from a result still add up to the int range and no further.
    int packId = -7;
    EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(packId, 2147483647));
}

} // namespace
