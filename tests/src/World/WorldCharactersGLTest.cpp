/*
 * Loads small levels built from text, and one level file, and checks which character and food the
 * world sets up: Pobble in the room of an ordinary level, Tolvek and his food where the goal
 * pipe's preset names him. The level pack and index are static settings, and characters, object
 * kinds and the food database sit behind shared managers, so the tests set or reset what they
 * depend on before they load. One test goes past loading and feeds animation events to the world
 * by hand to see the food eaten.
 */
#include "WorldLevelFixture.h"

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

// Characters come from the shipped rigs; Tolvek's food from a small player
// database.
namespace {

using namespace WorldLevelSupport;
using Rururuvo::GameSettings;
using Rururuvo::World;
using Torvane::Vector2;

class WorldCharactersGLTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        WorldLevelFixture::SetUp();
        registerTestKinds();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    }

    // Undoes the set-up in reverse: the manager is reset before the file it opened is deleted, and
    // the base fixture goes last.
    void TearDown() override
    {
        Torvane::DatabaseManager::reset();
        if (!mDatabase.empty())
            std::remove(mDatabase.c_str());
        WorldLevelFixture::TearDown();
    }

    // The argument is a ready SQL list with its quotes, such as 'pear', 'fish', and goes unchanged
    // into the IN clause. A list that matches no name leaves all three rows locked.
    void openFoodDatabase(const char* unlocked)
    {
        // One file per test process: the tests of this suite run side by side.
        mDatabase = testing::TempDir() + "world_food_" + std::to_string(getpid()) + ".db";
        // The food test calls this once for each case with the same path. If the old file stayed,
        // CREATE TABLE would fail on the existing table.
        std::remove(mDatabase.c_str());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(mDatabase.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE TABLE FoodInfo (ID INTEGER PRIMARY KEY, Basename TEXT, "
                                            "ObjectName TEXT, Unlocked INTEGER);"
                                            "INSERT INTO FoodInfo VALUES (1, 'food_drumstick', 'drumstick', 0),"
                                            " (2, 'food_pear', 'pear', 0), (3, 'food_fish', 'fish', 0);") +
                                "UPDATE FoodInfo SET Unlocked = 1 WHERE ObjectName IN (" + unlocked + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The handle that wrote the rows is closed before the manager opens the same file.
        sqlite3_close(db);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mDatabase));
    }

    // A Tolvek level: its goal pipe names Tolvek's preset.
    World& loadTolvekLevel(const std::string& extra = room(10, 20))
    {
        // The goal link ends at POBBLE_SPOUT, the shower head that comes with a room, which the
        // default text supplies. A level without a room has to link to some other spout.
        return loadLevel(extra + object("pipe", "",
                                        property("Type", "spout") + property("Goal", "1") +
                                            property("GoalPreset", "Tolvek") +
                                            property("ConnectedSpout0", "POBBLE_SPOUT")));
    }

    // Path of the database file; stays empty in tests that open none, and TearDown then has
    // nothing to delete.
    std::string mDatabase;
};

TEST_F(WorldCharactersGLTest, PobbleStandsInTheRoomOfOrdinaryLevels)
{
    struct Case {
        const char* name;
        std::string level;
        int pack;
        int level_;
        const char* scene;
    };
    // Added to a level that does have a room, so a missing character is down to the bonus flag and
    // not to the room.
    const std::string bonus = "<Properties>" + property("BonusLevel", "1") + "</Properties>";
    // The scene FirstLevel is expected for pack 0, level 0 alone; the first level of pack 1
    // already gets GeneralLevel. A null scene means that no character may appear.
    for (const Case& c : {Case{"first level", room(10, 20), 0, 0, "FirstLevel"},
                          Case{"second level", room(10, 20), 0, 1, "GeneralLevel"},
                          Case{"second pack", room(10, 20), 1, 0, "GeneralLevel"},
                          Case{"no room", "", 0, 1, nullptr}, Case{"bonus", room(10, 20) + bonus, 0, 1, nullptr}}) {
        // Without this the lookup by ID further down could find the actor of the case before.
        Torvane::CharacterManager::reset();
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level_;
        World& w = loadLevel(c.level);
        EXPECT_EQ(loadedCalls, 1) << c.name;
        if (!c.scene) {
            EXPECT_EQ(w.mCharacter, nullptr) << c.name;
            continue;
        }
        Torvane::SkeletonActor* pobble = Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(0);
        ASSERT_TRUE(pobble) << c.name;
        EXPECT_EQ(w.mCharacter, pobble) << c.name;
        // Pobble stands 5 units below the (10, 20) given to room().
        EXPECT_EQ(pobble->getPosition(), Vector2(10, 15)) << c.name;
        EXPECT_EQ(pobble->getScale(), Vector2(0.1f, 0.1f)) << c.name;
        EXPECT_EQ(pobble->getCurrentScene(), pobble->getSceneBits().at(c.scene)) << c.name;
        EXPECT_NE(pobble->getCurrentAnimationName(), "") << c.name << ": an animation of the group \"Idle\" plays";
    }
}

TEST_F(WorldCharactersGLTest, TolvekGetsFoodFromTheUnlockedRows)
{
    struct Case {
        const char* name;
        const char* unlocked;
        int level;
        std::vector<std::string> files;
    };
    // The first level hands out the drumstick although its row is locked. Later levels draw on the
    // unlocked rows, and with none unlocked there is no food at all.
    for (const Case& c : {Case{"first level", "''", 0, {"/Objects/drumstick.hs"}},
                          Case{"unlocked", "'pear', 'fish'", 3, {"/Objects/pear.hs", "/Objects/fish.hs"}},
                          Case{"nothing unlocked", "''", 3, {}}}) {
        // The manager lets go of the previous case's database before the file at that path is
        // removed and written anew.
        Torvane::DatabaseManager::reset();
        openFoodDatabase(c.unlocked);
        GameSettings::currentLevelPackIndex = 0;
        GameSettings::currentLevelIndex = c.level;
        World& w = loadTolvekLevel();
        EXPECT_EQ(w.mCharacterName, "Tolvek") << c.name;
        EXPECT_EQ(as(named("POBBLE_SPOUT"))->entryFile, "/Objects/shower_head_tolvek.hs") << c.name;
        const InteractiveObject* food = named("TOLVEK_FOOD");
        if (c.files.empty()) {
            EXPECT_FALSE(food) << c.name;
            EXPECT_EQ(w.mTolvekFood, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(food) << c.name;
        EXPECT_EQ(w.mTolvekFood, food) << c.name;
        EXPECT_EQ(food->mObjectType, InteractiveObject::OT_ALGAEHIDER) << c.name;
        // With two rows unlocked either food may be served, so the test accepts any file of the
        // list.
        EXPECT_NE(std::find(c.files.begin(), c.files.end(), as(food)->entryFile), c.files.end()) << c.name;
        // The food lies 5 units right of and 4.85 below the room's (10, 20).
        EXPECT_EQ(food->getLocalPosition(), Vector2(15, 15.15f)) << c.name;
        EXPECT_EQ(w.mCharacter, Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1)) << c.name;
    }
}

TEST_F(WorldCharactersGLTest, TolvekWithoutARoomStillGetsHisFood)
{
    openFoodDatabase("'pear'");
    // The goal link ends at a relay, as there is no shower head to end at.
    World& w = loadLevel(object("pipe", "",
                                property("Type", "spout") + property("Goal", "1") + property("GoalPreset", "Tolvek") +
                                    property("ConnectedSpout0", "relay")) +
                         object("relay", "", property("Type", "spout")));
    EXPECT_EQ(w.mCharacterName, "Tolvek");
    ASSERT_TRUE(w.mTolvekFood);
    // The same offset of (5, -4.85) as in a room, here counted from (-1, -1): -1 + 5 = 4 and -1 -
    // 4.85 = -5.85.
    EXPECT_EQ(w.mTolvekFood->getLocalPosition(), Vector2(4, -5.85f));
    EXPECT_EQ(w.mCharacter, nullptr);
}

TEST_F(WorldCharactersGLTest, TheChompTakesTheFoodOnMarkerZeroOnly)
{
    // Forgets the kinds registered in SetUp and brings back spouts alone, so that the food has no
    // algae hider kind to be made from.
    Rururuvo::ObjectKinds::reset();
    Rururuvo::ObjectKind spout = testKind(InteractiveObject::OT_SPOUT, &events);
    Rururuvo::ObjectKinds::registerKind("spout", spout);
    openFoodDatabase("'pear'");
    World& w = loadTolvekLevel();
    InteractiveObject* food = w.mTolvekFood;
    ASSERT_TRUE(food);
    EXPECT_EQ(food->mObjectType, InteractiveObject::OT_PLAIN) << "without algae hiders the food is a plain object";
    ASSERT_TRUE(w.mEffectParticles);
    const int before = w.mEffectParticles->mNumParticles;

    // Two events that must leave the food alone: a marker with another index, and the end of the
    // animation.
    for (const Torvane::AnimationEventParameters& other :
         {Torvane::AnimationEventParameters{nullptr, 1, Torvane::AET_MARKER},
          Torvane::AnimationEventParameters{nullptr, -1, Torvane::AET_FINISHED}}) {
        // The callback takes a pointer to a non-const event, so the loop's const element is copied
        // first.
        Torvane::AnimationEventParameters event = other;
        w._tolvekChompAnimationCallback(&event);
    }
    EXPECT_FALSE(food->mRemoveMe);
    EXPECT_EQ(w.mEffectParticles->mNumParticles, before);

    Torvane::AnimationEventParameters chomp{nullptr, 0, Torvane::AET_MARKER};
    w._tolvekChompAnimationCallback(&chomp);
    // The callback marks the food but does not delete it. No frame runs in this test, so the
    // pointer can still be read here.
    EXPECT_TRUE(food->mRemoveMe) << "the frame deletes it";
    EXPECT_EQ(w.mTolvekFood, nullptr);
    EXPECT_EQ(w.mEffectParticles->mNumParticles, before + 5);
    // By now mTolvekFood is null, so a second chomp must add no further particles to the five of
    // the first.
    w._tolvekChompAnimationCallback(&chomp);
    EXPECT_EQ(w.mEffectParticles->mNumParticles, before + 5) << "nothing left to eat";
}

TEST_F(WorldCharactersGLTest, TheTestLevelLoadsItsPlatesRoomAndPobble)
{
    // With no kinds registered the level yields its two plates and nothing else.
    Rururuvo::ObjectKinds::reset();
    world.reset(new World(0.8f, 80));
    world->loadLevel("/Levels/test.png", Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback()));
    World& w = *world;
    ASSERT_EQ(w.mObjects.size(), 2u) << "no spout kind yet, so no shower head";
    InteractiveObject* a = named("plate_a");
    InteractiveObject* b = named("plate_b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(a->mShapes.size(), 1u);
    EXPECT_EQ(a->mSprites.size(), 1u);
    EXPECT_TRUE(a->mFluidsCollide);
    // (-1, -1) stands for no room, so any other value shows that the level's room was read.
    EXPECT_NE(w.mRoomPosition, Vector2(-1, -1));
    EXPECT_TRUE(w.mCharacter);
    EXPECT_EQ(w.mPendingLoads, 0);
}

} // namespace
