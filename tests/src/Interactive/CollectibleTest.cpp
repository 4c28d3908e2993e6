/*
 * Checks how a collectible reacts to being exposed, how it is reported, faded and removed, and how
 * a row in the player database turns it into a ghost. The fixture's make() loads an item whose
 * callback writes into reports; a test then drives it with setExposed() and update() and reads
 * reports and the sprite colours. Ghost tests must open their database before they load the item,
 * because the look is already in place when loading returns. The last two tests also use World,
 * one of them through the shared ObjectKinds registry.
 */
#include "Interactive/Collectible.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "KindTestSupport.h"
#include "Torvane/Database/TempDatabase.h"
#include "Utilities/Random.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KindTestSupport::Anim;
using Rururuvo::Collectible;
using Torvane::Vector2;

class CollectibleTest : public TestSupport::TempDatabaseTest {
protected:
    void SetUp() override
    {
        TestSupport::TempDatabaseTest::SetUp();
        // Fixed so that whatever the item draws from Random repeats from run to run.
        Torvane::Random::seed(7);
        files.reset(new KindTestSupport::Files());
        files->add("/Sprites/item.sprite", KindTestSupport::spriteFile({Anim{"test", 1, 1.0f, "loop"}}));
    }
    void TearDown() override
    {
        files.reset();
        TestSupport::TempDatabaseTest::TearDown();
    }

    // Builds an item at the origin with two sprites from the same file, both sent to
    // mBackgroundSprites by the true argument. The keys in level take effect during the load, so a
    // test that wants a ghost has to pass CollectibleID here and not set it afterwards.
    std::unique_ptr<Collectible> make(const Torvane::PropertyList& level = Torvane::PropertyList())
    {
        std::unique_ptr<Collectible> item(new Collectible(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        item->mCallback = reports.callback();
        files->load(*item,
                    "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" +
                        KindTestSupport::spriteEntry("/Sprites/item.sprite", "0 0", true) +
                        KindTestSupport::spriteEntry("/Sprites/item.sprite", "0.5 0", true) + "</Sprites>",
                    level);
        return item;
    }

    std::unique_ptr<KindTestSupport::Files> files;
    // Lives in the fixture, so it outlasts the items, which are locals of the tests and report
    // into it.
    KindTestSupport::Reports<Collectible::CollectibleCallbackParameters> reports;
};

// Exposure is a state that update() looks at, not an event: the first update finds ES_PARTLY,
// which has replaced ES_EXPOSED, and reports nothing. Once reported, the item ignores further
// changes and fades for one second, about 60 updates of 1/60 s.
TEST_F(CollectibleTest, CollectedOnceOnTheFirstUpdateThatFindsItExposedThenFadesAndGoes)
{
    std::unique_ptr<Collectible> item = make();
    item->setExposed(Collectible::ES_EXPOSED);
    item->setExposed(Collectible::ES_PARTLY);
    item->update(1.0f / 60.0f);
    EXPECT_TRUE(reports.records.empty());

    item->setExposed(Collectible::ES_EXPOSED);
    item->setExposed(Collectible::ES_EXPOSED);
    item->update(1.0f / 60.0f);
    ASSERT_EQ(reports.records.size(), 1u);
    EXPECT_EQ(reports.records[0].collectible, item.get());
    item->setExposed(Collectible::ES_PARTLY);
    item->setExposed(Collectible::ES_EXPOSED);
    int frames = 0;
    // The cap of 200 ends the loop if mRemoveMe is not set; the frame count then fails instead of
    // the test hanging.
    while (!item->mRemoveMe && frames < 200) {
        item->update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(reports.records.size(), 1u);
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(item->mBackgroundSprites[1].sprite->mColor, Torvane::Color(0, 0, 0, 0));
}

// TolvekMode picks the table: 0 looks the item up in CollectibleInfo, 1 in FoodInfo. A non-zero
// Unlocked makes a ghost, and a missing row counts as new.
TEST_F(CollectibleTest, AnItemFoundBeforeIsAGhostOfItsOwnTableAndFadesFromItsGreyLook)
{
    const std::string path =
        createDatabase("player.db", "CREATE TABLE CollectibleInfo (ID INTEGER, Unlocked INTEGER);"
                                    "CREATE TABLE FoodInfo (ID INTEGER, Unlocked INTEGER);"
                                    "INSERT INTO CollectibleInfo VALUES (3, 1), (4, 0);"
                                    "INSERT INTO FoodInfo VALUES (4, 1);");
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    struct Case {
        int tolvek;
        int id;
        bool ghost;
    };
    // Item 4 is found as food but not as a collectible, and item 3 has a row in CollectibleInfo
    // alone, so a lookup in the wrong table flips the result. Item 9 has no row in either.
    for (const Case& c : {Case{0, 4, false}, Case{1, 4, true}, Case{0, 3, true}, Case{1, 3, false},
                          Case{0, 9, false}}) {
        SCOPED_TRACE(testing::Message() << "tolvek " << c.tolvek << " id " << c.id);
        Torvane::PropertyList level;
        level.setValueForKey("TolvekMode", Torvane::Property(c.tolvek));
        level.setValueForKey("CollectibleID", Torvane::Property(c.id));
        std::unique_ptr<Collectible> item = make(level);
        EXPECT_EQ(item->isGhost(), c.ghost);
        EXPECT_EQ(item->mTolvekMode, c.tolvek == 1);
        if (!c.ghost)
            continue;
        EXPECT_EQ(item->mBackgroundSprites[0].sprite->mColor, Collectible::GHOST_COLOR);
        item->setExposed(Collectible::ES_EXPOSED);
        // The first of these updates collects the item and the second runs the fade for no time,
        // so the grey must survive the change of state without a jump to white.
        item->update(0.0f);
        item->update(0.0f);
        EXPECT_EQ(item->mBackgroundSprites[0].sprite->mColor, Collectible::GHOST_COLOR);
        // Halfway through the fade it is still grey: half the alpha left, a
        // quarter of the colour.
        item->update(0.5f);
        EXPECT_EQ(item->mBackgroundSprites[0].sprite->mColor, Torvane::Color(31, 31, 31, 63));
    }
}

// Found is any stored value but 0, at full width: a 32-bit read takes
// 2^32 for 0 and leaves the item looking new.
TEST_F(CollectibleTest, AnItemFoundUnderAValuePastThirtyTwoBitsIsStillAGhost)
{
    // The low 32 bits of 2^32, -2^32 and 2^33 (8589934592) are all zero. 2^31 and 2^63 - 1 turn
    // negative when cut to a signed 32-bit number, which a check for greater than zero would miss.
    // Item 5 holds a real zero in both tables as the control.
    const std::string path =
        createDatabase("player.db", "CREATE TABLE CollectibleInfo (ID INTEGER, Unlocked INTEGER);"
                                    "CREATE TABLE FoodInfo (ID INTEGER, Unlocked INTEGER);"
                                    "INSERT INTO CollectibleInfo VALUES (1, 4294967296), (2, -4294967296), "
                                    "(3, 2147483648), (4, 9223372036854775807), (5, 0);"
                                    "INSERT INTO FoodInfo VALUES (1, 8589934592), (5, 0);");
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    struct Case {
        int tolvek;
        int id;
        bool ghost;
    };
    for (const Case& c : {Case{0, 1, true}, Case{0, 2, true}, Case{0, 3, true}, Case{0, 4, true},
                          Case{0, 5, false}, Case{1, 1, true}, Case{1, 5, false}}) {
        SCOPED_TRACE(testing::Message() << "tolvek " << c.tolvek << " id " << c.id);
        Torvane::PropertyList level;
        level.setValueForKey("TolvekMode", Torvane::Property(c.tolvek));
        level.setValueForKey("CollectibleID", Torvane::Property(c.id));
        std::unique_ptr<Collectible> item = make(level);
        EXPECT_EQ(item->isGhost(), c.ghost);
        const Torvane::Color look = c.ghost ? Collectible::GHOST_COLOR : Torvane::Color::White;
        EXPECT_EQ(item->mBackgroundSprites[0].sprite->mColor, look);
        EXPECT_EQ(item->mBackgroundSprites[1].sprite->mColor, look);
    }
}

// The shipped object file names item 0; a level names its own item after it.
// Whether the file's item was found before must not decide the level's.
TEST_F(CollectibleTest, TheGhostLookFollowsTheItemTheLevelNamesNotTheObjectFilesDefault)
{
    const std::string path = createDatabase("player.db", "CREATE TABLE CollectibleInfo (ID INTEGER, Unlocked INTEGER);"
                                                         "INSERT INTO CollectibleInfo VALUES (0, 1), (2, 0), (5, 1);");
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
    struct Case {
        int fileItem;
        int levelItem;
        bool ghost;
    };
    // In the first two cases just one of the two items is found, once the file's and once the
    // level's, so a look taken from the wrong one shows. In the third both are found, and
    // mAlphaScale must still be 0.5.
    for (const Case& c : {Case{0, 2, false}, Case{2, 0, true}, Case{0, 5, true}, Case{2, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "file names " << c.fileItem << ", the level " << c.levelItem);
        Torvane::PropertyList level;
        level.setValueForKey("CollectibleID", Torvane::Property(c.levelItem));
        std::unique_ptr<Collectible> item(new Collectible(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        item->mCallback = reports.callback();
        files->load(*item,
                    "<Shapes>" + KindTestSupport::squareShape(1.0f) + "</Shapes><Sprites>" +
                        KindTestSupport::spriteEntry("/Sprites/item.sprite", "0 0", true) +
                        KindTestSupport::spriteEntry("/Sprites/item.sprite", "0.5 0", true) +
                        "</Sprites><DefaultProperties><Property name=\"CollectibleID\" value=\"" +
                        std::to_string(c.fileItem) + "\"/></DefaultProperties>",
                    level);
        EXPECT_EQ(item->mCollectibleID, c.levelItem);
        EXPECT_EQ(item->isGhost(), c.ghost);
        const Torvane::Color look = c.ghost ? Collectible::GHOST_COLOR : Torvane::Color::White;
        EXPECT_EQ(item->mBackgroundSprites[0].sprite->mColor, look);
        EXPECT_EQ(item->mBackgroundSprites[1].sprite->mColor, look);
        EXPECT_FLOAT_EQ(item->mAlphaScale, c.ghost ? 0.5f : 1.0f);
    }
}

TEST_F(CollectibleTest, FluidPassesThroughUntouched)
{
    std::unique_ptr<Collectible> item = make();
    Rururuvo::Fluids fluids(16, Torvane::AABB(Vector2(-10, -10), Vector2(10, 10)));
    // Position and previous position differ, so the particle is moving and a collision response
    // would show in one of them.
    const int index = fluids.addParticle(1, 1.0f, Vector2(0.2f, 0.1f), Vector2(0.2f, 0.3f), 20.0f, 0.0f);
    ASSERT_GE(index, 0);
    // Starts as true so that the call has to clear it; a flag left alone would fail.
    bool remove = true;
    item->particleHasCollided(&fluids, Rururuvo::ParticleDescription(1, index, 1), 0, remove);
    EXPECT_FALSE(remove);
    const Torvane::FluidParticle& particle = fluids.getParticlesForFluid(1)->mParticles[static_cast<size_t>(index)];
    EXPECT_EQ(particle.mPos, Vector2(0.2f, 0.1f));
    EXPECT_EQ(particle.mOldPos, Vector2(0.2f, 0.3f));
}

TEST_F(CollectibleTest, SpinIsAnAmountPerFrameAndAChallengeLevelPlacesNoCollectible)
{
    std::unique_ptr<Collectible> item = make();
    const float spin = std::fabs(item->mSpin);
    EXPECT_GE(spin, 0.01f);
    EXPECT_LE(spin, 0.0150005f);
    // Two updates of very different length, 1 s and 1 ms, add the same angle. The sum is 2 x
    // mSpin, where a rate per second would give 1.001 x mSpin.
    item->update(1.0f);
    item->update(0.001f);
    EXPECT_NEAR(std::fabs(item->mBackgroundSprites[0].sprite->getLocalAngle()), 2.0f * spin, 1e-6f);

    // The registry is shared state, so it is emptied before and after to keep this registration
    // apart from other tests.
    Rururuvo::ObjectKinds::reset();
    Rururuvo::registerCollectibleKind();
    Rururuvo::World world(0.8f, 80);
    Rururuvo::LevelObjectEntry entry{"c", "/Objects/collectible.hs", Vector2(1, 1), 0.0f, Vector2(1, 1), {}};
    const Rururuvo::ObjectKind* kind = Rururuvo::ObjectKinds::find("collectible");
    ASSERT_NE(kind, nullptr);
    world.mChallengeMode = true;
    EXPECT_EQ(kind->create(world, entry), nullptr);
    world.mChallengeMode = false;
    std::unique_ptr<Rururuvo::InteractiveObject> made(kind->create(world, entry));
    EXPECT_NE(made, nullptr);
    Rururuvo::ObjectKinds::reset();
}

// Calls World's handler directly, without an update of the item. The item's mTolvekMode arrives as
// isFood, and isGhost is false because this test opens no player database.
TEST_F(CollectibleTest, WorldPassesAPickUpToTheLevelScreensListenerWithTheItemsPlaceAndSize)
{
    Rururuvo::World world(0.8f, 80);
    std::unique_ptr<Collectible> item = make();
    item->setLocalPosition(Vector2(3.0f, 4.0f));
    item->mCollectibleID = 9;
    item->mTolvekMode = true;
    Collectible::CollectibleCallbackParameters report{item.get()};

    // Without a listener only the sparkle is due.
    world._collectibleCollected(&report);
    EXPECT_EQ(world.mCollectiblePoofCountdown, 2);

    KindTestSupport::Reports<Rururuvo::World::CollectibleCollectedParameters> pickups;
    world.mCollectibleCallback = pickups.callback();
    world._collectibleCollected(&report);
    ASSERT_EQ(pickups.records.size(), 1u);
    const Rururuvo::World::CollectibleCollectedParameters& pickup = pickups.records[0];
    EXPECT_EQ(pickup.collectibleID, 9);
    EXPECT_FALSE(pickup.isGhost);
    EXPECT_TRUE(pickup.isFood);
    EXPECT_EQ(pickup.position, item->getWorldPosition());
    EXPECT_EQ(world.mCollectiblePoofPosition, item->getWorldPosition());
    EXPECT_EQ(pickup.spriteSize, item->getSpriteWorldSize());
    EXPECT_GT(pickup.spriteSize.x, 0.0f);
}

} // namespace
