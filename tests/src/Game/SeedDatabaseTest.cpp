#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;

namespace {

// The shipped seed database, read through the engine's database layer the way
// the game reads its user copy. A copy is opened so the test never touches the
// committed file.
class SeedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/seed-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string copy = mFolder + "/tillow-Lite.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", copy);
        ASSERT_TRUE(DatabaseManager::openDatabase(copy));
    }

    void TearDown() override
    {
        DatabaseManager::reset();
        std::filesystem::remove_all(mFolder);
    }

    std::string mFolder;
};

TEST_F(SeedDatabaseTest, AnswersTheVersionQuery)
{
    DatabaseIterator it("Value", "Settings", "Name='DatabaseVersion'");
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getIntAtIndex(0), 1);
    EXPECT_FALSE(it.next());
}

TEST_F(SeedDatabaseTest, FirstStartRowsAskForAnInstallIdAndTheAgeGate)
{
    struct Case {
        const char* event;
        int value;
    };
    const Case cases[] = {{"GUID", -1}, {"EDOB", 0}, {"PreferredLanguage", -1}};
    for (const Case& c : cases) {
        DatabaseIterator it("EventValue", "PlayerData", std::string("EventName='") + c.event + "'");
        ASSERT_TRUE(it.next()) << c.event;
        EXPECT_EQ(it.getIntAtIndex(0), c.value) << c.event;
    }
    EXPECT_EQ(DatabaseManager::numResults("Name", "Settings", "Name='PreferredLanguage'"), 0);
}

TEST_F(SeedDatabaseTest, FirstPackOpensOnItsFirstLevelInIdOrder)
{
    DatabaseIterator pack("ID, Unlocked, StarsRequired", "LevelPackInfo", "PackName='LP_ONE'");
    ASSERT_TRUE(pack.next());
    EXPECT_EQ(pack.getIntAtIndex(0), 2);
    EXPECT_TRUE(pack.getBoolAtIndex(1));
    EXPECT_EQ(pack.getIntAtIndex(2), 0);

    // Rows read without ORDER BY must come in ID order.
    DatabaseIterator levels("SELECT ID, Unlocked FROM LevelInfo WHERE PackName='LP_ONE'");
    int previous = 0;
    bool first = true;
    while (levels.next()) {
        EXPECT_GT(levels.getIntAtIndex(0), previous);
        EXPECT_EQ(levels.getBoolAtIndex(1), first);
        previous = levels.getIntAtIndex(0);
        first = false;
    }
    EXPECT_FALSE(first) << "LP_ONE has no levels";
}

} // namespace
