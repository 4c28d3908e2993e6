/*
 * Loads small levels whose objects and shape files are served from memory, then calls the World's
 * digging, touch and blast methods directly instead of running frames. Shape files have to be
 * added and object kinds registered before a level is loaded, because loading builds the objects
 * from them. The checks compare the World's own records, such as its cells and mIcyHots, with the
 * state of the objects.
 */
#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/IcyHot.h"
#include "Interactive/ObjectKinds.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The world's share of the trigger objects: algae under a hider, how much of
// a collectible digging has freed, and what a blast sets off.
namespace {

using Rururuvo::GridCell;
using Rururuvo::InteractiveObject;
using Torvane::Vector2;
using namespace WorldLevelSupport;

// Writes the corners of a square around the origin. The minus signs are put in as text, so half
// has to be positive.
std::string squareFile(float half)
{
    const std::string h = std::to_string(half);
    return "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes><Shape><Point pos=\"-" + h + " -" + h +
           "\"/><Point pos=\"" + h + " -" + h + "\"/><Point pos=\"" + h + " " + h + "\"/><Point pos=\"-" + h + " " +
           h + "\"/></Shape></Shapes></InteractiveObject>";
}

std::string cellAt(int x, int y)
{
    return "<GridLocation value=\"" + std::to_string(x) + "," + std::to_string(y) + "\"/>";
}

class WorldTriggerObjectsGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldTestSupport::WorldFixture::SetUp();
        // The registry is shared by the whole process, so it is emptied before the four kinds used
        // here are added.
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerAlgaeHiderKind();
        Rururuvo::registerBombKind();
        Rururuvo::registerCollectibleKind();
        Rururuvo::registerIcyHotKind();
    }
    void TearDown() override
    {
        WorldTestSupport::WorldFixture::TearDown();
        // Emptied last, after the base class has taken down the fixture that used the kinds.
        Rururuvo::ObjectKinds::reset();
    }

    Rururuvo::World& loadLevel(const std::vector<std::string>& rows, const std::string& objects)
    {
        serve(rows);
        files->add(kLevelFile, levelFile(objects));
        Rururuvo::World& w = startLoad(20);
        // The load must have finished, exactly once, before the objects can be looked up.
        EXPECT_EQ(loadedCalls, 1);
        return w;
    }

    // Returns null for an unknown name. The cast is unchecked, so T has to match the Type the
    // level gave that object.
    template <typename T>
    T* find(const char* name) const
    {
        for (InteractiveObject* o : world->mObjects)
            if (std::string(o->getName()) == name)
                return static_cast<T*>(o);
        return nullptr;
    }

    // Scans the whole grid, so a stray cell far from the object would also show up in the
    // comparison.
    std::set<GridCell> cellsOf(int materialKind) const
    {
        std::set<GridCell> out;
        for (int y = 0; y < world->mGrid->rows; ++y)
            for (int x = 0; x < world->mGrid->columns; ++x)
                if (material(x, y) == materialKind)
                    out.insert(GridCell(x, y));
        return out;
    }
};

TEST_F(WorldTriggerObjectsGLTest, AHiderIsCoveredWithExactlyItsCountOfAlgaeCells)
{
    struct Case {
        const char* name;
        float half;
        int count;
    };
    // A shape of nine cells offers more than it takes; one too small for a
    // cell grows outward from its centre.
    for (const Case& c : {Case{"large", 1.4f, 3}, Case{"tiny", 0.05f, 3}, Case{"none", 1.4f, 0}}) {
        SCOPED_TRACE(c.name);
        files->add("/Objects/hider.hs", squareFile(c.half));
        loadLevel(WorldTestSupport::filled(20, 20, '.'),
                  object("h", cellAt(10, 10),
                         property("Type", "algaehider") + property("Filename", "/Objects/hider.hs") +
                             property("AlgaeCount", std::to_string(c.count))));
        auto* hider = find<Rururuvo::AlgaeHider>("h");
        ASSERT_NE(hider, nullptr);
        // Putting the cells in a set removes repeats, so the size check below also proves that the
        // hider holds no cell twice.
        const std::set<GridCell> held(hider->mAlgaeCells.begin(), hider->mAlgaeCells.end());
        EXPECT_EQ(held.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(cellsOf(RururuvoConstants::MT_ALGAE), held);
        EXPECT_EQ(world->mAlgaeDots.size(), static_cast<size_t>(c.count));
        for (const GridCell& cell : held)
            EXPECT_LE(std::max(std::abs(cell.x - 10), std::abs(cell.y - 10)), 1);
    }
}

TEST_F(WorldTriggerObjectsGLTest, DiggingACollectibleFreeExposesItAndOnlyThenItTakesAFinger)
{
    files->add("/Objects/item.hs", squareFile(1.5f));
    loadLevel(WorldTestSupport::filled(20, 20, 'D'),
              object("c", cellAt(10, 10), property("Type", "collectible") + property("Filename", "/Objects/item.hs")));
    auto* item = find<Rururuvo::Collectible>("c");
    ASSERT_NE(item, nullptr);
    const Vector2 centre = item->getWorldPosition();
    const float cell = world->mGrid->absCellSize.x;
    InteractiveObject* owner = nullptr;

    // A dig elsewhere leaves it alone.
    world->_clearMaterialInCapsule(centre + Vector2(6 * cell, 0), centre + Vector2(6 * cell, 0), 0.6f * cell, {1},
                                   false, false);
    // A capsule with both ends at one point is a circle. Six cells away is 4.8 units, far outside
    // an item that ends at 1.5.
    EXPECT_EQ(item->mExposedState, Rururuvo::Collectible::ES_HIDDEN);

    const Vector2 corner = centre + Vector2(cell, cell);
    // A radius of 0.3 cells clears just the corner cell, one of the nine under the item, so it
    // counts as partly free and a finger at its centre still goes to the terrain.
    world->_clearMaterialInCapsule(corner, corner, 0.3f * cell, {1}, false, false);
    EXPECT_EQ(item->mExposedState, Rururuvo::Collectible::ES_PARTLY);
    EXPECT_EQ(world->_getTouchOwnerForPos(centre, owner), Rururuvo::World::OWNER_TERRAIN);

    // A radius of two cells reaches the corner cells, about 1.4 cells away, so nothing covers the
    // item any more.
    world->_clearMaterialInCapsule(centre, centre, 2.0f * cell, {1}, false, false);
    EXPECT_EQ(item->mExposedState, Rururuvo::Collectible::ES_EXPOSED);
    EXPECT_EQ(world->_getTouchOwnerForPos(centre, owner), Rururuvo::World::OWNER_OBJECT);
    EXPECT_EQ(owner, item);
}

TEST_F(WorldTriggerObjectsGLTest, ABlastChainsBombsInTwiceItsRadiusAndRemovesIcicleEmittersInIt)
{
    files->add("/Objects/box.hs", squareFile(0.5f));
    // Everything sits in row 10, so the distance between two objects is the difference of their
    // columns.
    auto entry = [](const char* name, int x, const char* type, const std::string& more = "") {
        return object(name, cellAt(x, 10),
                      property("Type", type) + property("Filename", "/Objects/box.hs") + more);
    };
    const std::string icicle = property("ObjectType", "icicle");
    loadLevel(WorldTestSupport::filled(30, 20, '.'),
              entry("source", 5, "bomb") + entry("nearBomb", 8, "bomb") + entry("farBomb", 12, "bomb") +
                  entry("nearIcicle", 7, "icyhot", icicle) + entry("farIcicle", 9, "icyhot", icicle));
    ASSERT_EQ(world->mIcyHots.size(), 2u);
    auto* source = find<Rururuvo::Bomb>("source");
    const float cell = world->mGrid->absCellSize.x;
    // Kill radius 3 cells, chain radius 6.
    world->_doKillRadius(source->getWorldPosition(), 3.0f * cell, 6.0f * cell, source);

    // The source is passed in as well and must not be lit by its own blast.
    EXPECT_EQ(source->mState, Rururuvo::Bomb::BOMB_IDLE);
    EXPECT_EQ(find<Rururuvo::Bomb>("nearBomb")->mState, Rururuvo::Bomb::BOMB_LIT);
    EXPECT_EQ(find<Rururuvo::Bomb>("farBomb")->mState, Rururuvo::Bomb::BOMB_IDLE);
    EXPECT_TRUE(find<InteractiveObject>("nearIcicle")->mRemoveMe);
    EXPECT_FALSE(find<InteractiveObject>("farIcicle")->mRemoveMe);
    // The emitter leaves mIcyHots at once, while the object itself is still in mObjects, merely
    // flagged with mRemoveMe.
    ASSERT_EQ(world->mIcyHots.size(), 1u);
    EXPECT_EQ(static_cast<InteractiveObject*>(world->mIcyHots[0]), find<InteractiveObject>("farIcicle"));
}

} // namespace
