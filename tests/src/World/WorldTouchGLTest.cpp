/*
 * Feeds touch events to a loaded World and checks who ends up with each finger. The handleTouch
 * calls only queue events; preUpdate works through the queue and records an owner per finger id in
 * mTouchOwners, either an object or the terrain. A finger owned by the terrain digs, and its
 * strokes count towards achievements. The FrameProbe objects write down the calls they get, so a
 * test can check both the owner and the exact order of down, moved, lost and up.
 */
#include "WorldFixture.h"
#include "WorldFrameProbe.h"

#include "Database/DatabaseManager.h"
#include "Interactive/Collectible.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;
using WorldTestSupport::FrameProbe;

constexpr float kDt = 1.0f / 60.0f;

class WorldTouchGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/world-touch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string path = mFolder + "/player.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                               " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                               " SortingGroup INTEGER, FacebookDescription TEXT);"
                               "INSERT INTO Achievements VALUES ('ACH_EFFICIENT_CUT', 0, '', '', 'a.png', 10, 0, 1, '');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The table is written through a separate connection, which is closed before
        // DatabaseManager opens the same file.
        sqlite3_close(db);
        Torvane::TextManager::reset();
        mAchievements = Torvane::AchievementManager::getInstancePtr();
        mAchievements->reset();
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(path));
        mAchievements->loadAchievements("Achievements");
    }

    void TearDown() override
    {
        mAchievements->reset();
        // The database is let go before its folder is deleted.
        Torvane::DatabaseManager::reset();
        Torvane::TextManager::reset();
        std::filesystem::remove_all(mFolder);
        WorldFixture::TearDown();
    }

    Vector2 centre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }

    // Appends to mObjects, so the order of the place calls is the list order that decides between
    // overlapping objects.
    FrameProbe* place(const Vector2& at, float half)
    {
        auto* probe = new FrameProbe(at, half);
        world->mObjects.push_back(probe);
        return probe;
    }

    // Dirt in a square of cells around the position.
    void dirtAround(const Vector2& at, int reach)
    {
        // Writes the material straight into the cells, without a rebuild. A reach of 1 gives 3 x 3
        // cells, a reach of 2 gives 5 x 5.
        const GridCell c = world->mGrid->getCellForPos(at);
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x)
                world->mMaterialGrid->at(x, y).material = RururuvoConstants::MT_DIRT;
    }

    int materialAt(const Vector2& at) const { return world->getMaterialForPosition(at); }

    float cutProgress() const { return mAchievements->mAchievementsByID.at("ACH_EFFICIENT_CUT")->percentComplete; }

    Torvane::AchievementManager* mAchievements = nullptr;
    std::string mFolder;
};

TEST_F(WorldTouchGLTest, TheOwnerOfAFingerIsTheObjectItHitsOrTheNearestWithinItsSlop)
{
    struct Placed {
        Vector2 offset;
        float half;
        bool lowPriority;
        // An exposed collectible that takes no touch of its own.
        bool inertCollectible = false;
    };
    // The owner is an index into objects, or -1 for the terrain. Offsets and the touch are world
    // units from the centre of cell (40, 20).
    struct Case {
        const char* name;
        std::vector<Placed> objects;
        bool dirt;
        Vector2 touch;
        int owner;
    };
    // Distances count from the outline, not the centre. With a half size of 1, a touch at 5 is 4
    // units away and still caught, while one at 6 is 5 units away and goes to the terrain. In the
    // first case the touch at 2.5 is inside the first object, and the second, spanning 3.5 to 5.5,
    // loses although it is well within the slop. In the last case both shapes contain the touch
    // and the collectible comes later in the list, yet the object under it wins.
    const Case cases[] = {
        {"a direct hit beats a nearer outline", {{Vector2(0, 0), 3.0f, false}, {Vector2(4.5f, 0), 1.0f, false}}, false,
         Vector2(2.5f, 0), 0},
        {"the later of two overlapping objects", {{Vector2(0, 0), 3.0f, false}, {Vector2(1, 0), 3.0f, false}}, false,
         Vector2(0, 0), 1},
        {"4 units from an outline", {{Vector2(0, 0), 1.0f, false}}, true, Vector2(5, 0), 0},
        {"5 units from an outline", {{Vector2(0, 0), 1.0f, false}}, true, Vector2(6, 0), -1},
        {"a low-priority object near dirt", {{Vector2(0, 0), 1.0f, true}}, true, Vector2(2, 0), -1},
        {"a low-priority object with no dirt near", {{Vector2(0, 0), 1.0f, true}}, false, Vector2(2, 0), 0},
        {"a hit on an inert collectible falls through to the object under it",
         {{Vector2(1, 0), 1.0f, false}, {Vector2(0, 0), 3.0f, false, true}}, false, Vector2(1, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        const Vector2 origin = centre(40, 20);
        std::vector<FrameProbe*> probes;
        for (const Placed& p : c.objects) {
            if (p.inertCollectible) {
                auto* item = new Rururuvo::Collectible(origin + p.offset, 0.0f, Vector2(1.0f, 1.0f));
                item->mShapes = {{Vector2(-p.half, -p.half), Vector2(-p.half, p.half), Vector2(p.half, p.half),
                                  Vector2(p.half, -p.half)}};
                item->updateShapes();
                // Exposed, so that being buried can't be the reason it refuses the finger;
                // mInteractive alone decides.
                item->mExposedState = Rururuvo::Collectible::ES_EXPOSED;
                item->mInteractive = false;
                w.mObjects.push_back(item);
                // A placeholder keeps probes in step with c.objects, so that c.owner indexes both.
                probes.push_back(nullptr);
                continue;
            }
            probes.push_back(place(origin + p.offset, p.half));
            probes.back()->lowPriority = p.lowPriority;
        }
        const Vector2 touch = origin + c.touch;
        if (c.dirt)
            dirtAround(touch, 1);
        w.handleTouchDown(3, touch);
        // The owner is chosen here, not when the event is queued.
        w.preUpdate(kDt);
        const World::TouchOwner& owner = w.mTouchOwners.at(3);
        if (c.owner < 0) {
            EXPECT_EQ(owner.ownerKind, World::OWNER_TERRAIN);
            EXPECT_EQ(owner.object, nullptr);
            EXPECT_EQ(materialAt(touch), RururuvoConstants::MT_EMPTY) << "the finger dug";
        } else {
            EXPECT_EQ(owner.ownerKind, World::OWNER_OBJECT);
            EXPECT_EQ(owner.object, probes[static_cast<size_t>(c.owner)]);
            EXPECT_EQ(probes[static_cast<size_t>(c.owner)]->calls, std::vector<std::string>{"down"});
            if (c.dirt) {
                // A finger that belongs to an object must leave the dirt beneath it alone.
                EXPECT_EQ(materialAt(touch), RururuvoConstants::MT_DIRT);
            }
        }
    }
}

TEST_F(WorldTouchGLTest, AnObjectThatLetsGoHandsTheFingerOnWithoutATouchDown)
{
    struct Case {
        const char* name;
        bool keep;
        bool ontoObject;
        int owner; // 0 the first object, 1 the one moved onto, -1 the terrain
    };
    const Case cases[] = {
        {"keeps the finger", true, true, 0},
        {"lets go over another object", false, true, 1},
        {"lets go over dirt", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        const Vector2 start = centre(20, 20);
        const Vector2 end = centre(60, 20);
        FrameProbe* first = place(start, 1.0f);
        first->keepTouch = c.keep;
        FrameProbe* other = c.ontoObject ? place(end, 1.0f) : nullptr;
        // The patch is centred 2 units past the point where the object lets go, because the dig
        // checked further down ends there.
        if (!c.ontoObject)
            dirtAround(end + Vector2(2.0f, 0.0f), 2);

        w.handleTouchDown(0, start);
        // Down and move are queued in the same frame, and one preUpdate handles both in order.
        w.handleTouchMoved(0, start, end);
        w.preUpdate(kDt);
        // The object gets the lost call even in the case where it keeps the finger: its answer to
        // that call, set by keepTouch, decides whether the finger moves on.
        EXPECT_EQ(first->calls, (std::vector<std::string>{"down", "moved", "lost"}));
        if (other) {
            // The new owner takes over in mid-touch and is not told of a down, so objects can't
            // rely on having seen one.
            EXPECT_TRUE(other->calls.empty());
        }
        const World::TouchOwner& owner = w.mTouchOwners.at(0);
        EXPECT_EQ(owner.object, c.owner == 0 ? first : (c.owner == 1 ? other : nullptr));
        EXPECT_EQ(owner.ownerKind, c.owner < 0 ? World::OWNER_TERRAIN : World::OWNER_OBJECT);

        if (c.owner < 0) {
            // The terrain's finger digs from its next move on.
            w.handleTouchMoved(0, end, end + Vector2(2.0f, 0.0f));
            w.preUpdate(kDt);
            EXPECT_EQ(materialAt(end + Vector2(2.0f, 0.0f)), RururuvoConstants::MT_EMPTY);
        }
    }
}

TEST_F(WorldTouchGLTest, AFingerIdUsedAgainWithoutItsUpReleasesTheOldOwnerFirst)
{
    World& w = load(filled(80, 40, '.'));
    FrameProbe* first = place(centre(20, 20), 1.0f);
    FrameProbe* second = place(centre(60, 20), 1.0f);
    w.handleTouchDown(0, centre(20, 20));
    w.preUpdate(kDt);
    // Finger 0 goes down again with no up in between. The old owner gets its up from this second
    // down; without it, the first object would go on believing it is held.
    w.handleTouchDown(0, centre(60, 20));
    w.preUpdate(kDt);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(second->calls, std::vector<std::string>{"down"});
    EXPECT_EQ(w.mTouchOwners.at(0).object, second);

    w.handleTouchUp(0, centre(60, 20));
    w.preUpdate(kDt);
    EXPECT_EQ(second->calls, (std::vector<std::string>{"down", "up"}));
    // Lifting the finger removes its entry, so the map holds just the fingers still down.
    EXPECT_TRUE(w.mTouchOwners.empty());
}

TEST_F(WorldTouchGLTest, AStrokeCountsWhenAFingerThatClearedDirtLifts)
{
    struct Case {
        const char* name;
        char ground;
        int strokes;
    };
    // Both touches go to the terrain, but a stroke needs dirt to have been cleared, so the one on
    // empty space counts for nothing.
    const Case cases[] = {{"a point dig on dirt", 'D', 1}, {"a touch on empty space", '.', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, c.ground));
        w.handleTouchDown(0, centre(40, 20));
        w.preUpdate(kDt);
        EXPECT_EQ(w.mDigStrokes, 0) << "counted on lift";
        w.handleTouchUp(0, centre(40, 20));
        w.preUpdate(kDt);
        EXPECT_EQ(w.mDigStrokes, c.strokes);
        // Lifting also frees the digging finger's slot, whether or not a stroke was counted.
        EXPECT_EQ(w.mDigFingerId, -1);
    }
}

TEST_F(WorldTouchGLTest, OnlyTwoFingersDiggingInOneFrameMakeTheEfficientCut)
{
    {
        // This part runs first, while the progress is still 0, since both parts share one
        // achievement manager. Three events from one finger must not be taken for several fingers.
        SCOPED_TRACE("one finger with many events");
        World& w = load(filled(80, 40, 'D'));
        w.handleTouchDown(0, centre(20, 20));
        w.handleTouchMoved(0, centre(20, 20), centre(25, 20));
        w.handleTouchMoved(0, centre(25, 20), centre(30, 20));
        w.preUpdate(kDt);
        EXPECT_EQ(w.mDigFingerId, 0);
        EXPECT_FLOAT_EQ(cutProgress(), 0.0f);
    }
    {
        SCOPED_TRACE("two fingers");
        World& w = load(filled(80, 40, 'D'));
        w.handleTouchDown(0, centre(20, 20));
        // Both downs are queued before the one preUpdate, so the two fingers dig in the same
        // frame.
        w.handleTouchDown(1, centre(60, 20));
        w.preUpdate(kDt);
        EXPECT_FLOAT_EQ(cutProgress(), 100.0f);
    }
}

TEST_F(WorldTouchGLTest, AnEventQueuedAfterTheFramesHandlingWaitsForTheNextFrame)
{
    World& w = load(filled(80, 40, 'D'));
    w.preUpdate(kDt);
    w.handleTouchDown(0, centre(40, 20));
    w.update(kDt);
    w.postUpdate(kDt);
    // The down came after this frame's preUpdate. Neither update nor postUpdate touches the queue,
    // so the cell is still dirt until the next preUpdate digs it and empties the queue.
    EXPECT_EQ(material(40, 20), RururuvoConstants::MT_DIRT);
    w.preUpdate(kDt);
    EXPECT_EQ(material(40, 20), RururuvoConstants::MT_EMPTY);
    EXPECT_TRUE(w.mTouchEvents.empty());
}

} // namespace
