/*
 * Checks what loading objects does to the terrain, when the load reports completion, and what
 * moves along with the room. The tests load a level over a known terrain and read single cells
 * back through material() and materialAt(). Platinum objects serve as the counter case: they are
 * dropped in normal play and must leave the terrain untouched.
 */
#include "WorldLevelFixture.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace WorldLevelSupport;
using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;

class WorldLevelLoadGLTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        WorldLevelFixture::SetUp();
        registerTestKinds();
        // A drain pipe by its file name, and a square of 3 x 3 cells at the
        // cell size that fills its shape into the terrain.
        files->add("/Objects/basic_drain.hs", kPlate);
        // The square is 3 units wide; at an object scale of 0.8 that is 2.4, or three cells of
        // 0.8.
        files->add("/Objects/filler.hs", R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1.5 -1.5"/><Point pos="-1.5 1.5"/><Point pos="1.5 1.5"/><Point pos="1.5 -1.5"/></Shape></Shapes>
<DefaultProperties><Property name="ClearMaterialGrid" value="1"/></DefaultProperties></InteractiveObject>)");
    }

    Vector2 cellCentre(int x, int y) const { return world->mGrid->getCellPos(GridCell(x, y)); }
    // Goes from a world position to the cell that contains it, so a hole can be checked at a
    // computed point.
    int materialAt(const Vector2& p) const
    {
        const GridCell c = world->mGrid->getCellForPos(p);
        return material(c.x, c.y);
    }
};

TEST_F(WorldLevelLoadGLTest, LoadedObjectsCutTheirHolesOnlyWhenTheyBelong)
{
    // Objects at cell (20, 15), angle 0: the hole lies straight up from it,
    // lengths × |scale| away (|scale| = 0.8 × √2).
    const float unit = 0.8f * std::sqrt(2.0f);
    struct Case {
        const char* name;
        std::string properties;
        float lengths;
        bool cut;
    };
    const std::string drain = property("Type", "spout") + property("Filename", "/Objects/basic_drain.hs");
    const std::string flip = property("Type", "switch") + property("Filename", "/Objects/plate.hs");
    // Each cutting case has a neighbour that differs in one condition: the hook's answer, the
    // platinum drop or the type. The duck shows that neither the drain's file name nor the CutHole
    // key is enough.
    for (const Case& c : {Case{"drain pipe", drain + property("CutHole", "1"), 2, true},
                          Case{"drain without its hole", drain, 2, false},
                          Case{"platinum drain in normal play", drain + property("CutHole", "1") +
                                                                    property("PlatinumType", "platinum"), 2, false},
                          Case{"duck named like a drain", property("Type", "star") +
                                                              property("Filename", "/Objects/basic_drain.hs") +
                                                              property("CutHole", "1"), 2, false},
                          Case{"flip switch", flip + property("Flip", "1"), 5, true},
                          Case{"other switch", flip, 5, false}}) {
        // Solid dirt everywhere, so an empty cell can come from nothing but a hole.
        World& w = loadLevel(object("o", "<GridLocation value=\"20,15\"/>", c.properties),
                             WorldTestSupport::filled(40, 30, 'D'));
        const Vector2 hole = cellCentre(20, 15) + Vector2(0.0f, c.lengths * unit);
        EXPECT_EQ(materialAt(hole) == RururuvoConstants::MT_EMPTY, c.cut) << c.name;
        // The object's own cell is emptied just by the drain's hole. The flip switch's hole is too
        // far up to reach it, so dirt (1) is expected there even when it cuts.
        EXPECT_EQ(material(20, 15), c.cut && c.lengths == 2 ? 0 : 1) << c.name << ": radius 4 reaches the pipe";
        EXPECT_EQ(w.mPendingLoads, 0) << c.name;
    }
}

TEST_F(WorldLevelLoadGLTest, ClearMaterialGridFillsTheShapeWithRoomCells)
{
    std::vector<std::string> rows = WorldTestSupport::filled(40, 30, 'D');
    // Lone cells would be cleaned away with the terrain, so rock and algae
    // come in pairs reaching past the shape; cell x reads pixel x - 5.
    rows[14].replace(13, 2, "RR");
    // Pixels 13 and 14 are cells 18 and 19, pixels 16 and 17 are cells 21 and 22. The filler at
    // (20, 15) covers columns 19 to 21 and rows 14 to 16, so one column of each pair is
    // overwritten and the other must survive.
    rows[15].replace(13, 2, "RR");
    rows[16].replace(16, 2, "AA");
    rows[17].replace(16, 2, "AA");
    for (bool platinum : {false, true}) {
        World& w = loadLevel(object("", "<GridLocation value=\"20,15\"/>",
                                    property("Filename", "/Objects/filler.hs") +
                                        (platinum ? property("PlatinumType", "platinum") : std::string())),
                             rows);
        int filled = 0;
        // Scans one cell beyond the shape on every side, so a fill that is too large gives more
        // than 9.
        for (int y = 13; y <= 17; ++y)
            for (int x = 18; x <= 22; ++x)
                filled += material(x, y) == RururuvoConstants::MT_ROOM_MARKER;
        EXPECT_EQ(filled, platinum ? 0 : 9) << "3 x 3 cells, rock and algae overwritten";
        EXPECT_EQ(material(22, 15), RururuvoConstants::MT_DIRT);
        EXPECT_EQ(w.mAlgaeDots.count(GridCell(21, 16)), platinum ? 1u : 0u) << "the algae dot goes with its cell";
        EXPECT_EQ(w.mAlgaeDots.count(GridCell(22, 16)), 1u);
        EXPECT_EQ(material(18, 14), RururuvoConstants::MT_ROCK);
        EXPECT_EQ(cell(20, 15).algaeGrowth, 0);
    }
}

TEST_F(WorldLevelLoadGLTest, TheLevelCompletesOnceWhateverItsObjectsDo)
{
    struct Case {
        const char* name;
        std::string body;
    };
    // Covers a level with nothing to wait for, two objects that could each report completion, and
    // two files that cannot be loaded. A failed object must still be counted off, or the level
    // would never finish.
    for (const Case& c : {Case{"no objects", ""},
                          Case{"immediate", object("a", "", property("Filename", "/Objects/plate.hs")) +
                                                object("b", "", property("Filename", "/Objects/plate.hs"))},
                          Case{"missing file", object("a", "", property("Filename", "/Objects/none.hs"))},
                          Case{"refused file", object("a", "", property("Filename", "/Objects/../x.hs"))}}) {
        World& w = loadLevel(c.body);
        EXPECT_EQ(loadedCalls, 1) << c.name;
        EXPECT_EQ(w.mPendingLoads, 0) << c.name;
    }
}

TEST_F(WorldLevelLoadGLTest, SetRoomPositionMovesTheShowerHeadAndTheCharacter)
{
    World& w = loadLevel(room(10, 20) + object("pipe", "", property("Type", "spout")));
    ASSERT_TRUE(named("POBBLE_SPOUT"));
    ASSERT_TRUE(w.mCharacter);
    w.setRoomPosition(Vector2(1, 2));
    EXPECT_EQ(w.mRoomPosition, Vector2(1, 2));
    // The offsets from the room are kept: (1 - 4, 2 + 8) for the head and (1, 2 - 5) for the
    // character. The pipe belongs to the level, not to the room, and stays.
    EXPECT_EQ(named("POBBLE_SPOUT")->getLocalPosition(), Vector2(-3, 10));
    EXPECT_EQ(w.mCharacter->getPosition(), Vector2(1, -3));
    EXPECT_EQ(named("pipe")->getLocalPosition(), Vector2(0, 0));
}

} // namespace
