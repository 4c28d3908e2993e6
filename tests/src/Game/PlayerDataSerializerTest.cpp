/*
 * Checks the text records and merge rules that carry player progress between the local database,
 * the static maps of PlayerDataSerializer and a remote copy. Local rows are read into the maps and
 * serialised as "key:value;" records; remote records are parsed, clamped, merged upwards into the
 * maps and written back to matching rows, which value() then reads. The maps are static and a
 * merge keeps the higher value, so cases that share a test and store something call resetAll()
 * first.
 */
#include "src/PlayerData/ProgressDatabaseTestSupport.h"

#include "Game/PlayerDataSerializer.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/MessageReceiver.h"

#include <gtest/gtest.h>

#include <vector>

using Rururuvo::PlayerDataSerializer;

namespace {

class PlayerDataSerializerTest : public TestSupport::ProgressDatabaseTest {};

TEST_F(PlayerDataSerializerTest, SerialisesRecordsInKeyOrder)
{
    // Inserted in reverse to show that the output follows the key and not the insertion.
    // Collectible keys are compared as numbers: 2 comes before 10, while as text "10" would come
    // first.
    PlayerDataSerializer::mLevelPackInfo["B"] = {false, false};
    PlayerDataSerializer::mLevelPackInfo["A"] = {true, true};
    PlayerDataSerializer::LevelInfo level;
    level.stars = 3;
    level.unlocked = 1;
    level.timesFinished = 2;
    level.bestScore = 1500;
    PlayerDataSerializer::mLevelInfo["K"] = level;
    PlayerDataSerializer::mCollectibleInfo[10] = {true, false};
    PlayerDataSerializer::mCollectibleInfo[2] = {false, true};
    PlayerDataSerializer::mTolvekChallengeInfo[1] = {true};
    PlayerDataSerializer::mAchievementInfo["ACH"] = {255};

    // A flag is one letter, upper case when set and lower case when clear, in a fixed position:
    // {true, true} gives "UP" and {false, false} gives "up".
    EXPECT_EQ(PlayerDataSerializer::serializeLevelPackInfo(), "A:UP;B:up;");
    // The last field is collectibleFound, which was not assigned above; its default of -1 means
    // that it travels as "-1" and not as an empty field.
    EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(), "K:3,U,2,1500,-1;");
    EXPECT_EQ(PlayerDataSerializer::serializeCollectibleInfo(), "2:uV;10:Uv;");
    EXPECT_EQ(PlayerDataSerializer::serializeTolvekChallengeInfo(), "1:C;");
    EXPECT_EQ(PlayerDataSerializer::serializeAchievementInfo(), "ACH:255;");
    EXPECT_EQ(PlayerDataSerializer::serializeTolvekFoodInfo(), "");
}

TEST_F(PlayerDataSerializerTest, LocalTablesFillTheMapsWithMysteryKeysApart)
{
    // True because the maps were empty and the tables brought something new. L1 exists in both P1
    // and M1, so the row in M1 gets the key "_m_L1"; under a shared key the two rows would merge
    // into one record. That key sorts last because '_' comes after the capital letters.
    EXPECT_TRUE(PlayerDataSerializer::initAndMergeLocalInfo());
    EXPECT_EQ(PlayerDataSerializer::serializeLevelPackInfo(), "M1:up;P1:Up;");
    // The loading screen's row never travels; the mystery twin keeps its own key.
    EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(),
              "Gone:0,u,0,0,-1;L1:1,U,1,500,-1;L2:0,u,0,0,-1;O'Brien:0,u,0,0,-1;_m_L1:0,u,0,0,-1;");
    // Progress travels on a scale of 0 to 255: the row's 50 percent is 127.5 on it, cut down to
    // 127.
    EXPECT_EQ(PlayerDataSerializer::serializeAchievementInfo(), "ACH_HALF:127;ACH_NONE:0;");
    EXPECT_EQ(PlayerDataSerializer::serializeCollectibleInfo(), "0:Uv;1:uv;");
    EXPECT_EQ(PlayerDataSerializer::serializeTolvekChallengeInfo(), "0:c;1:C;");
    EXPECT_EQ(PlayerDataSerializer::serializeTolvekFoodInfo(), "3:UV;4:uv;");
    // A second read of unchanged tables changes nothing.
    EXPECT_FALSE(PlayerDataSerializer::initAndMergeLocalLevelInfo());
    EXPECT_FALSE(PlayerDataSerializer::initAndMergeLocalAchievementInfo());
}

TEST_F(PlayerDataSerializerTest, LevelMergeRaisesOnlyWhatGrew)
{
    PlayerDataSerializer::LevelInfo stored;
    stored.stars = 3;
    stored.unlocked = 1;
    stored.timesFinished = 7;
    stored.bestScore = 800;
    stored.collectibleFound = 4;
    PlayerDataSerializer::mLevelInfo["K"] = stored;

    // Fields are merged one by one, each keeping the larger value: stars 3 against 2, finishes 7
    // against 5, best score 800 against 900, collectible 4 against -1. The score alone grew, which
    // is enough for a true result.
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeLevelInfo("K:2,U,5,900,-1;"));
    EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(), "K:3,U,7,900,4;");

    // Four fields read as a zero record: nothing for a known key...
    EXPECT_FALSE(PlayerDataSerializer::deserializeAndMergeLevelInfo("K:3,U,1,100;"));
    EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(), "K:3,U,7,900,4;");
    // ... and that zero record for a new one.
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeLevelInfo("N:3,U,1,100;"));
    EXPECT_EQ(PlayerDataSerializer::mLevelInfo["N"].stars, 0);
    EXPECT_EQ(PlayerDataSerializer::mLevelInfo["N"].collectibleFound, -1);
}

TEST_F(PlayerDataSerializerTest, MalformedOrHostileRecordsAreSkippedOrClamped)
{
    for (const char* text : {"", ";;;", "A", "A:", ":::;", "A:B:C;"}) {
        SCOPED_TRACE(text);
        // The same text goes to all six parsers. A false result means that none of the maps
        // changed, so the cases need no reset between them.
        EXPECT_FALSE(PlayerDataSerializer::mergeRemoteInfo(text, text, text, text, text, text));
        EXPECT_TRUE(PlayerDataSerializer::mLevelInfo.empty());
        EXPECT_TRUE(PlayerDataSerializer::mLevelPackInfo.empty());
    }

    struct Case {
        const char* record;
        const char* stored;
    };
    // Stars are held to 0..3, counts to 0..2147483647 and the collectible to -1 or more. Numbers
    // follow the C prefixes, so "0x2" is 2 and "010" is octal 8; parsing stops at the first
    // character that does not fit, so "1e3" is 1, while "abc" and an empty field are 0. The unlock
    // field goes by its first letter, and fields after the fifth are ignored.
    const Case cases[] = {
        {"X:9,U,1,1,1;", "X:3,U,1,1,1;"},
        {"X:-5,u,-5,-5,-5;", "X:0,u,0,0,-1;"},
        {"X:0x2,U,010,99999999999,7;", "X:2,U,8,2147483647,7;"},
        {"X:abc,Ux,1e3,,2;", "X:0,U,1,0,2;"},
        {"X:1,U,1,1,1,extra,fields;", "X:1,U,1,1,1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // All cases use the key X. Without the reset the 3 stars of the first case would outlive
        // the lower values of the next ones.
        PlayerDataSerializer::resetAll();
        PlayerDataSerializer::deserializeAndMergeLevelInfo(c.record);
        EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(), c.stored);
    }

    // Progress is clamped to 0..255 and takes hexadecimal as well: 0x10 is 16.
    PlayerDataSerializer::deserializeAndMergeAchievementInfo("A:-1;B:300;C:0x10;");
    EXPECT_EQ(PlayerDataSerializer::serializeAchievementInfo(), "A:0;B:255;C:16;");
}

TEST_F(PlayerDataSerializerTest, RemoteLevelsWriteBackOnlyRaisedValuesToMatchingRows)
{
    // No local table was read before this merge, so the map does not know the row's 500. That the
    // score survives a record of 400 shows that the write compares with the row itself.
    PlayerDataSerializer::deserializeAndMergeLevelInfo("L1:3,U,4,400,2;");
    // Best score 500 in the row stays; everything that rose is written; the
    // mystery twin is not touched by a plain key.
    EXPECT_EQ(value("Stars||','||TimesFinished||','||BestScore||','||CollectibleFound", "LevelInfo",
                    "Name='L1' AND PackName='P1'"),
              "3,4,500,2");
    EXPECT_EQ(value("Stars||','||Unlocked", "LevelInfo", "Name='L1' AND PackName='M1'"), "0,0");

    // The prefix sends the write to the row in M1. The 2 stars must not reach the row of the same
    // name in P1, which keeps the 3 written above.
    PlayerDataSerializer::deserializeAndMergeLevelInfo("_m_L1:2,U,1,10,-1;");
    EXPECT_EQ(value("Stars||','||Unlocked", "LevelInfo", "Name='L1' AND PackName='M1'"), "2,1");
    EXPECT_EQ(value("Stars", "LevelInfo", "Name='L1' AND PackName='P1'"), "3");

    // A level its pack does not offer is not unlocked from outside.
    PlayerDataSerializer::deserializeAndMergeLevelInfo("Gone:3,U,1,10,-1;");
    EXPECT_EQ(value("Stars||','||Unlocked", "LevelInfo", "Name='Gone'"), "0,0");

    // A quote in a key is a value, not SQL.
    PlayerDataSerializer::deserializeAndMergeLevelInfo("O'Brien:1,U,1,10,-1;");
    EXPECT_EQ(value("Stars||','||Unlocked", "LevelInfo", "Name='O''Brien'"), "1,1");
    // Pasted into the condition as it stands, this key would read PackName='P1' OR '1'='1' and
    // match all rows; M1 still not played shows that it was compared as one plain name.
    PlayerDataSerializer::deserializeAndMergeLevelPackInfo("P1' OR '1'='1:UP;");
    EXPECT_EQ(value("HasPlayed", "LevelPackInfo", "PackName='M1'"), "0");
}

TEST_F(PlayerDataSerializerTest, MysteryPrefixDecoding)
{
    struct Case {
        const char* key;
        const char* name;
        int mask;
    };
    // 16 is bit 4 alone and 14 is bits 1 to 3, so the two masks never overlap and a key addresses
    // either the mystery rows or the others. A bare "_m_" has no name after the prefix and is
    // therefore taken as an ordinary name.
    const Case cases[] = {{"_m_N", "N", 16}, {"N", "N", 14}, {"_m_", "_m_", 14}, {"_m", "_m", 14}};
    for (const Case& c : cases) {
        int mask = 0;
        EXPECT_EQ(PlayerDataSerializer::decodeLevelAndStorylineBitmaskFromKey(c.key, mask), c.name) << c.key;
        EXPECT_EQ(mask, c.mask) << c.key;
    }
    // The reverse direction: storyline 3, which getStorylineForPack() gives for M1, adds the
    // prefix. The -1 it gives for an unknown pack leaves the name as it is.
    EXPECT_EQ(PlayerDataSerializer::levelAndStorylineToKey("N", 3), "_m_N");
    EXPECT_EQ(PlayerDataSerializer::levelAndStorylineToKey("N", -1), "N");
    EXPECT_EQ(PlayerDataSerializer::getStorylineForPack("M1"), 3);
    EXPECT_EQ(PlayerDataSerializer::getStorylineForPack("none"), -1);
}

TEST_F(PlayerDataSerializerTest, FlagRecordsWriteOnlyTheMissingFlags)
{
    // Fills the map first, so that the merge starts from P1 as unlocked and has just the played
    // flag to add.
    PlayerDataSerializer::initAndMergeLocalLevelPackInfo();
    // P1 is unlocked and not played; "uP" keeps unlocked and adds played.
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeLevelPackInfo("P1:uP;"));
    EXPECT_EQ(PlayerDataSerializer::serializeLevelPackInfo(), "M1:up;P1:UP;");
    EXPECT_EQ(value("Unlocked||HasPlayed", "LevelPackInfo", "PackName='P1'"), "11");

    // Two records in one text. The second letter of "0:uu" is not a V and so sets nothing, and the
    // clear unlock flag does not take back what row 0 already has: it stays "10".
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeCollectibleInfo("1:UV;0:uu;"));
    EXPECT_EQ(value("Unlocked||HasViewed", "CollectibleInfo", "ID=1"), "11");
    EXPECT_EQ(value("Unlocked||HasViewed", "CollectibleInfo", "ID=0"), "10");
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeTolvekChallengeInfo("0:C;"));
    EXPECT_EQ(value("Completed", "TolvekChallengeInfo", "ID=0"), "1");
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeTolvekFoodInfo("4:uV;"));
    EXPECT_EQ(value("Unlocked||HasViewed", "FoodInfo", "ID=4"), "01");
    // Known flags merged again: no change.
    EXPECT_FALSE(PlayerDataSerializer::deserializeAndMergeTolvekFoodInfo("4:uV;"));
}

// Local rows travel as the game counts them: a value past 32 bits is neither
// wrapped to nothing nor to a negative, whatever the column.
TEST_F(PlayerDataSerializerTest, LocalValuesPastThirtyTwoBitsTravelAsTheGameCountsThem)
{
    // An UPDATE that puts the values into the table, the function that serialises that table, and
    // the record its text must contain.
    struct Case {
        const char* stored;
        std::string (*serialise)();
        const char* sent;
    };
    // 4294967296 is 2^32, whose low 32 bits are all zero, so cutting it to 32 bits would turn a
    // set flag into a clear one; the same holds for its negative. 4294967298 stars would be cut to
    // 2 but count as the maximum of 3, and a score of 2147483648 would turn negative but is held
    // at 2147483647.
    const Case cases[] = {
        {"UPDATE LevelInfo SET Unlocked = 4294967296 WHERE Name = 'L2'", PlayerDataSerializer::serializeLevelInfo,
         "L2:0,U,0,0,-1;"},
        {"UPDATE LevelInfo SET Unlocked = -4294967296 WHERE Name = 'L2'", PlayerDataSerializer::serializeLevelInfo,
         "L2:0,U,0,0,-1;"},
        {"UPDATE LevelInfo SET Stars = 4294967298, TimesFinished = 4294967296, BestScore = 2147483648, "
         "CollectibleFound = 4294967297 WHERE Name = 'L2'",
         PlayerDataSerializer::serializeLevelInfo, "L2:3,u,2147483647,2147483647,2147483647;"},
        {"UPDATE LevelPackInfo SET Unlocked = 4294967296, HasPlayed = 8589934592 WHERE PackName = 'M1'",
         PlayerDataSerializer::serializeLevelPackInfo, "M1:UP;"},
        {"UPDATE CollectibleInfo SET Unlocked = 4294967296, HasViewed = -4294967296 WHERE ID = 1",
         PlayerDataSerializer::serializeCollectibleInfo, "1:UV;"},
        {"UPDATE FoodInfo SET Unlocked = 4294967296, HasViewed = 4294967296 WHERE ID = 4",
         PlayerDataSerializer::serializeTolvekFoodInfo, "4:UV;"},
        {"UPDATE TolvekChallengeInfo SET Completed = 4294967296 WHERE ID = 0",
         PlayerDataSerializer::serializeTolvekChallengeInfo, "0:C;"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A fresh database under a new file name for each case, so that the UPDATE of one case is
        // not seen by the next. The old one is closed first, so that firstEntryInMap() below finds
        // the new one.
        Torvane::DatabaseManager::closeDatabase();
        const std::string path =
            createDatabase("case" + std::to_string(n++) + ".db", TestSupport::readFixtureText("cloud/progress.sql"));
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(Torvane::DatabaseManager::firstEntryInMap(), c.stored));
        // The maps outlive the database. A flag raised by the case before would still be in them
        // and could satisfy the check below.
        PlayerDataSerializer::resetAll();
        PlayerDataSerializer::initAndMergeLocalInfo();
        EXPECT_NE(c.serialise().find(c.sent), std::string::npos) << c.serialise();
    }
}

// A cloud record raises only what the game counts lower: stars held past
// 32 bits are three, not a negative a single star would beat, and stars
// that wrap to three are none.
TEST_F(PlayerDataSerializerTest, RemoteStarsAreWrittenBackAgainstTheStarsTheGameCounts)
{
    struct Case {
        const char* stored;
        const char* record;
        const char* kept;
    };
    // Cut to 32 bits, 2147483648 is negative and 4294967297 is 1, so the records with 1 and 2
    // stars would wrongly beat them; both count as 3 and stay. -4294967293 would be cut to 3 but
    // counts as 0, so the 2 stars are written.
    const Case cases[] = {
        {"2147483648", "L1:1,U,1,10,-1;", "2147483648"},
        {"4294967297", "L1:2,U,1,10,-1;", "4294967297"},
        {"-4294967293", "L1:2,U,1,10,-1;", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(
            Torvane::DatabaseManager::firstEntryInMap(),
            std::string("UPDATE LevelInfo SET Stars = ") + c.stored + " WHERE Name = 'L1' AND PackName = 'P1'"));
        // The cases share one row and one key. With the 2 stars of the second case still in the
        // map, the third record would bring nothing new.
        PlayerDataSerializer::resetAll();
        PlayerDataSerializer::deserializeAndMergeLevelInfo(c.record);
        EXPECT_EQ(value("Stars", "LevelInfo", "Name='L1' AND PackName='P1'"), c.kept);
    }
}

// Collects the percentage from messages with ID 0. It registers for all message classes, so other
// messages arrive here too and have to be filtered out by ID.
class AchievementReports : public Torvane::MessageReceiver {
public:
    AchievementReports() : MessageReceiver(Torvane::MC_ALL) {}
    bool messageRx(const Torvane::Message& message) override
    {
        if (message.mID == 0)
            percents.push_back(message.mProperties["ach_percent"].asFloat());
        return false;
    }
    std::vector<float> percents;
};

TEST_F(PlayerDataSerializerTest, RemoteAchievementProgressIsWrittenAtMostFullAndReported)
{
    Torvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    // Created after the achievements are loaded and before the first merge, so it hears whatever
    // the merges send.
    AchievementReports reports;
    PlayerDataSerializer::initAndMergeLocalAchievementInfo();
    EXPECT_EQ(PlayerDataSerializer::mAchievementInfo["ACH_HALF"].progress, 127);

    // 100 is below the 127 already held, so the row keeps its 50.0 and no report goes out.
    EXPECT_FALSE(PlayerDataSerializer::deserializeAndMergeAchievementInfo("ACH_HALF:100;"));
    EXPECT_EQ(value("PercentComplete", "Achievements", "ID='ACH_HALF'"), "50.0");
    EXPECT_TRUE(reports.percents.empty());

    // 255 is the top of the scale and is written as 100.0 percent; one raised achievement gives
    // exactly one report.
    EXPECT_TRUE(PlayerDataSerializer::deserializeAndMergeAchievementInfo("ACH_HALF:255;"));
    EXPECT_EQ(value("PercentComplete", "Achievements", "ID='ACH_HALF'"), "100.0");
    ASSERT_EQ(reports.percents.size(), 1u);
    EXPECT_FLOAT_EQ(reports.percents[0], 100.0f);
}

TEST_F(PlayerDataSerializerTest, MergeRemoteInfoRunsEveryMerge)
{
    // The texts go in the order packs, levels, achievements, collectibles, challenges, food, and
    // the checks below look at one row in each table. An achievement value of 51 is 51 * 100 / 255
    // = 20 percent.
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteInfo("P1:UP;", "L2:1,U,1,1,-1;", "ACH_NONE:51;", "1:Uv;", "0:C;",
                                                      "4:Uv;"));
    EXPECT_EQ(value("HasPlayed", "LevelPackInfo", "PackName='P1'"), "1");
    EXPECT_EQ(value("Unlocked", "LevelInfo", "Name='L2'"), "1");
    EXPECT_EQ(value("CAST(PercentComplete AS INTEGER)", "Achievements", "ID='ACH_NONE'"), "20");
    EXPECT_EQ(value("Unlocked", "CollectibleInfo", "ID=1"), "1");
    EXPECT_EQ(value("Completed", "TolvekChallengeInfo", "ID=0"), "1");
    EXPECT_EQ(value("Unlocked", "FoodInfo", "ID=4"), "1");
}

} // namespace
