/*
 * Checks what the level screen does when a collectible is picked up: where its picture appears,
 * which flags and timers are set, which analytics event goes out and what is written to the player
 * database. A test calls database() to build and open a small database file, then pickUp() to hand
 * the screen's callback the parameters a world would send. The results are read from the picture
 * label, the screen's fields, the recorded bus messages and the database row. database() has to
 * come before pickUp(), because the picture names and the sighted row are read from it.
 */
#include "src/Screens/Level/WaterTestHudFixture.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/Camera.h"
#include "Interactive/Collectible.h"
#include "Host/HostMessageIds.h"
#include "support/ScreensTestSupport.h"
#include "support/HeadlessGL.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Rururuvo::World;
using Torvane::Vector2;

std::string readFixture(const std::string& name)
{
    // A file that cannot be opened yields an empty string here, not an error.
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pick-up against a player database of its own: gallery item 3, the
// drumstick (food 1) and the 'FirstCollectibleSighted' row as each case needs.
class CollectiblePickupTest : public WaterTestHud::WaterTestHudBase<TestSupport::GLTest> {
protected:
    // The base fixture makes the screen, so the label, the camera and the message recorder are set
    // up after it.
    void SetUp() override
    {
        WaterTestHudBase::SetUp();
        picture = addLabel(12);
        picture->setBGTexture(texture("layout_default"));
        picture->mVisible = false;
        // A camera zoomed in by a focus move: 8 x 12 units around (10, 20).
        screen->mCamera->setPosition(Vector2(10.0f, 20.0f));
        screen->mCamera->setSize(Vector2(8.0f, 12.0f));
        bus = std::make_unique<ScreensTest::BusRecorder>();
    }

    void TearDown() override
    {
        // Taken down in the reverse order: the recorder goes before the base fixture, and the
        // database is closed before its file is deleted. mPath is empty when a test made no
        // database.
        bus.reset();
        Torvane::DatabaseManager::reset();
        if (!mPath.empty())
            std::remove(mPath.c_str());
        WaterTestHudBase::TearDown();
    }

    // sighted: -1 no row, else its EventValue.
    void database(int64_t sighted)
    {
        // The process id keeps test runs going on at the same time from sharing a file. Within one
        // run the path repeats, so an older file is removed first and the schema meets an empty
        // database.
        mPath = "/tmp/rururuvo-pickup-" + std::to_string(getpid()) + ".db";
        std::remove(mPath.c_str());
        // The sighted row is deleted before the optional insert, so the table ends up with no such
        // row for -1 and with the given value otherwise.
        std::string sql = readFixture("db/player_schema.sql") +
                          "INSERT INTO CollectibleInfo (ID, Unlocked, Basename) VALUES (3, 0, 'collectible_03');"
                          "INSERT INTO FoodInfo (ID, Basename) VALUES (1, 'food_drumstick');"
                          "DELETE FROM PlayerData WHERE EventName='FirstCollectibleSighted';";
        if (sighted >= 0)
            sql += "INSERT INTO PlayerData (EventName, EventValue) VALUES ('FirstCollectibleSighted', " +
                   std::to_string(sighted) + ");";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(mPath.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // An expectation rather than an assertion, so that a failing statement still reaches the
        // calls that free the message and close the handle. This connection is closed before the
        // manager opens the same file.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mPath));
    }

    void pickUp(int id, bool ghost, bool food)
    {
        // The item is centred on (12, 17) in world units and is 1 x 2 units large, which the
        // picture test turns into screen units.
        World::CollectibleCollectedParameters pickup{id, ghost, Vector2(12.0f, 17.0f), Vector2(1.0f, 2.0f), food};
        screen->_collectibleCallback(&pickup);
    }

    int64_t sightedValue()
    {
        // Gives -1 when there is no row, the same convention database() takes as its argument.
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName='FirstCollectibleSighted'");
        return row.next() ? row.getLongAtIndex(0) : -1;
    }

    std::string pictureName() { return picture->mBGTexture ? picture->mBGTexture->getFileName() : ""; }

    Torvane::Widget_Label* picture = nullptr;
    std::unique_ptr<ScreensTest::BusRecorder> bus;
    std::string mPath;
};

TEST_F(CollectiblePickupTest, PictureSitsOnTheItemAtItsOnScreenSizeAndStartsItsPop)
{
    database(1);
    pickUp(3, false, false);
    // x = 320 (12 - 10 + 4) / 8, y = 480 (20 + 6 - 17) / 12; size (1, 2) of (8, 12) units.
    EXPECT_EQ(picture->getLocalPosition(), Vector2(240.0f, 360.0f));
    // 320 * 1 / 8 = 40 wide and 480 * 2 / 12 = 80 high.
    EXPECT_EQ(picture->mBaseSize, Vector2(40.0f, 80.0f));
    EXPECT_EQ(screen->mCollectibleIconStartPos, Vector2(240.0f, 360.0f));
    EXPECT_EQ(screen->mCollectibleIconStartSize, Vector2(40.0f, 80.0f));
    EXPECT_FLOAT_EQ(screen->mCollectiblePopTimer, 0.5f);
    EXPECT_FLOAT_EQ(screen->mCollectibleFlyTimer, 1.0f);
    EXPECT_TRUE(picture->mVisible);
    EXPECT_EQ(picture->mBGColor, Torvane::Color::White);
    EXPECT_NE(pictureName().find("/Textures/collectible_03.png"), std::string::npos) << pictureName();
    EXPECT_EQ(screen->mCurrentCollectible, 3);
    EXPECT_TRUE(screen->mNewCollectible);
    EXPECT_TRUE(screen->mCollectibleFound);
}

TEST_F(CollectiblePickupTest, GhostShowsGreyAndLeavesTheFindAlone)
{
    database(1);
    pickUp(3, true, false);
    EXPECT_EQ(picture->mBGColor, Rururuvo::Collectible::GHOST_COLOR);
    EXPECT_FALSE(screen->mCollectibleFound);
    EXPECT_FALSE(screen->mNewCollectible);
    EXPECT_EQ(screen->mCurrentCollectible, 3) << "the results still name it";
    const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->mProperties["NewCollectible"].asInt(), 0);

    // The first pick-up shows that a ghost does not set the flag; setting it by hand shows that a
    // ghost does not clear it either.
    screen->mCollectibleFound = true;
    pickUp(3, true, false);
    EXPECT_TRUE(screen->mCollectibleFound) << "a ghost never clears an earlier find";
}

TEST_F(CollectiblePickupTest, AnalyticsFollowTheFirstSightedRow)
{
    struct Case {
        int64_t sighted;
        bool food;
        const char* key;
        int64_t rowAfter;
    };
    // With the row at 0, an ordinary item sends nothing, while food sends the first-collected
    // event and raises the row to 1. Without a row nothing is sent and none is created. 4294967296
    // is 2^32, whose low 32 bits are all zero, so a read cut to 32 bits would take it for 0 and
    // choose the wrong event.
    const Case cases[] = {
        {1, false, "CollectibleCollected", 1},
        {1, true, "CollectibleCollected", 1},
        {0, false, nullptr, 0},
        {0, true, "FirstCollectibleCollected", 1},
        {-1, true, nullptr, -1},
        // Set is any value but 0, read at full width.
        {4294967296LL, true, "CollectibleCollected", 4294967296LL},
        {8589934592LL, false, "CollectibleCollected", 8589934592LL},
    };
    for (const Case& c : cases) {
        database(c.sighted);
        // Emptied so that last() cannot return an event from an earlier case.
        bus->messages.clear();
        // The ids match the rows database() inserts: food 1 and gallery item 3.
        const int id = c.food ? 1 : 3;
        pickUp(id, false, c.food);
        const Torvane::Message* event = bus->last(Rururuvo::MID_LogAnalyticsEvent);
        const std::string label = std::to_string(c.sighted) + (c.food ? " food" : " item");
        if (!c.key) {
            EXPECT_EQ(event, nullptr) << label;
        } else {
            ASSERT_NE(event, nullptr) << label;
            EXPECT_EQ(event->mProperties["Event"].asString(), "MiscEvent") << label;
            EXPECT_EQ(event->mProperties[c.key].asInt(), id) << label;
            if (std::string(c.key) == "CollectibleCollected") {
                EXPECT_EQ(event->mProperties["TolvekCollectible"].asInt(), c.food ? 1 : 0) << label;
            }
        }
        EXPECT_EQ(sightedValue(), c.rowAfter) << label;
        // Closes the file before the next case deletes and rebuilds it under the same path.
        Torvane::DatabaseManager::reset();
    }
}

TEST_F(CollectiblePickupTest, FoodPictureComesFromFoodInfoAndAnUnknownIdKeepsTheLayoutsPicture)
{
    database(1);
    pickUp(1, false, true);
    EXPECT_NE(pictureName().find("/Textures/food_drumstick.png"), std::string::npos) << pictureName();
    EXPECT_TRUE(screen->mTolvekCollectible);

    // Puts the layout's picture back, since the drumstick from the first pick-up would hide
    // whether the unknown id changed anything. The id and the visibility are still updated when no
    // name is found.
    picture->setBGTexture(texture("layout_default"));
    pickUp(42, false, false);
    EXPECT_EQ(pictureName(), "layout_default");
    EXPECT_EQ(screen->mCurrentCollectible, 42);
    EXPECT_TRUE(picture->mVisible);
}

} // namespace
