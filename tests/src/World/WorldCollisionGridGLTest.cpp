/*
 * Checks how a world turns its cell materials into collision data: which small or thin shapes the
 * clean-up removes or widens, which outline segment a cell keeps when two compete, and how cells
 * of loaded terrain are marked as edge, inside or open. The clean-up tests load a level of one
 * material, paint a small picture into it, run the clean-up over the whole grid and read the
 * materials back. Pictures are written in palette characters, so most expectations can be compared
 * as text.
 */
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;

class WorldCollisionGridGLTest : public WorldTestSupport::WorldFixture {
protected:
    // The materials of a window of cells as palette characters, row by row.
    std::vector<std::string> window(int left, int top, int width, int height) const
    {
        std::vector<std::string> rows;
        for (int y = top; y < top + height; ++y) {
            // A material value is an index into kPaletteChars, which gives back the characters
            // that paint() takes.
            std::string row;
            for (int x = left; x < left + width; ++x)
                row += WorldTestSupport::kPaletteChars[material(x, y)];
            rows.push_back(row);
        }
        return rows;
    }

    void cleanUpWholeGrid()
    {
        // Both corners belong to the range, hence the - 1 on columns and rows.
        world->_calculateCollisionGrid(GridCell(0, 0), GridCell(world->mGrid->columns - 1, world->mGrid->rows - 1));
    }
};

TEST_F(WorldCollisionGridGLTest, CleanUpRemovesShapesFluidsAndOutlinesCannotHandle)
{
    struct Case {
        const char* name;
        char ground;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // The ground character fills the level around the picture, and the pocket cases depend on it:
    // one open cell in solid dirt grows to 3 x 3, while a ring of rock around it stays as it is.
    // Algae and coal survive when a cell of their own kind touches them, as the two C cells one
    // above the other do.
    const Case cases[] = {
        {"lone dirt", '.', {"...", ".D.", "..."}, {"...", "...", "..."}},
        {"lone rock", '.', {"...", ".R.", "..."}, {"...", "...", "..."}},
        {"isolated 2 x 2 dirt", '.', {"....", ".DD.", ".DD.", "...."}, {"....", "....", "....", "...."}},
        {"isolated 2 x 2 rock", '.', {"....", ".RR.", ".RR.", "...."}, {"....", "....", "....", "...."}},
        {"lone algae and coal", '.', {".....", ".A.C.", "....."}, {".....", ".....", "....."}},
        {"algae and coal in pairs stay", '.', {".....", ".AAC.", "...C."}, {".....", ".AAC.", "...C."}},
        {"rock touching rock stays", 'D', {"DDDDD", "DRRRD", "DDDDD"}, {"DDDDD", "DRRRD", "DDDDD"}},
        {"sealed pocket opens its dirt", 'D', {"DDDDD", "DDDDD", "DD.DD", "DDDDD", "DDDDD"},
         {"DDDDD", "D...D", "D...D", "D...D", "DDDDD"}},
        {"sealed pocket keeps its rock", 'D', {"DDDDD", "DRRRD", "DR.RD", "DRRRD", "DDDDD"},
         {"DDDDD", "DRRRD", "DR.RD", "DRRRD", "DDDDD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(filled(80, 40, c.ground));
        paint(c.before, 40, 20);
        cleanUpWholeGrid();
        EXPECT_EQ(window(40, 20, static_cast<int>(c.before[0].size()), static_cast<int>(c.before.size())), c.after);
        // Clearing the cells is not enough here: the lists of algae and coal dots must end up
        // empty as well.
        if (std::string(c.name) == "lone algae and coal") {
            EXPECT_TRUE(world->mAlgaeDots.empty());
            EXPECT_TRUE(world->mCoalDots.empty());
        }
    }
}

TEST_F(WorldCollisionGridGLTest, GridBorderCellsAreNeverCleared)
{
    // An 80 x 40 level gives a grid of 90 columns and 56 rows, so columns 0 and 89 and rows 0 and
    // 55 are its border. The same lone cells would be cleared further inside.
    World& w = load(filled(80, 40, '.'));
    paint({"D"}, 0, 10);
    paint({"R"}, 89, 20);
    paint({"D"}, 30, 0);
    paint({"R"}, 30, 55);
    cleanUpWholeGrid();
    EXPECT_EQ(material(0, 10), RururuvoConstants::MT_DIRT);
    EXPECT_EQ(material(89, 20), RururuvoConstants::MT_ROCK);
    EXPECT_EQ(material(30, 0), RururuvoConstants::MT_DIRT);
    EXPECT_EQ(material(30, 55), RururuvoConstants::MT_ROCK);
    EXPECT_EQ(w.mGrid->rows, 56);
}

TEST_F(WorldCollisionGridGLTest, DeadEndTunnelWidensOnOneSide)
{
    // A one-cell tunnel hanging from an open cave below: the scan meets its
    // dead end first and walks down it. Side A (right of the tunnel when
    // walking down) goes where it is dirt, else side B.
    for (char sideA : {'D', 'R'}) {
        SCOPED_TRACE(sideA);
        load(filled(80, 40, 'D'));
        // The cave takes rows 30 to 32 over the full width, and the tunnel in column 45 runs from
        // row 22 to row 29, where it meets the cave.
        paint(filled(90, 3, '.'), 0, 30);
        paint(filled(1, 8, '.'), 45, 22);
        if (sideA == 'R')
            paint(filled(1, 8, 'R'), 46, 22);
        cleanUpWholeGrid();
        // Dirt on side A opens column 46 and leaves 44 alone; rock there stays, and column 44
        // opens instead. The two rows next to the cave are not checked.
        for (int y = 22; y <= 27; ++y) {
            EXPECT_EQ(material(45, y), 0) << y;
            EXPECT_EQ(material(46, y), sideA == 'D' ? 0 : RururuvoConstants::MT_ROCK) << y;
            EXPECT_EQ(material(44, y), sideA == 'D' ? RururuvoConstants::MT_DIRT : 0) << y;
        }
        // The tunnel grows sideways and not in length: the cell above its dead end stays dirt.
        EXPECT_EQ(material(45, 21), RururuvoConstants::MT_DIRT);
    }
}

TEST_F(WorldCollisionGridGLTest, ACellKeepsTheSegmentPassingNearerItsMiddle)
{
    struct Case {
        const char* name;
        Vector2 newStart;
        Vector2 newEnd;
        bool replaces;
    };
    // Stored: its nearest point to the centre lies at 5/6 of its length.
    const Vector2 storedStart(-1.0f, 0.3f);
    const Vector2 storedEnd(0.2f, 0.3f);
    // What counts is where along a segment its nearest point lies, not how far it is from the
    // centre. The first case has it at 1/2 and beats 5/6. The reversed segment has it at 1/6, just
    // as far from the middle, and a tie keeps the stored one. The last passes closer, at 0.1
    // instead of 0.3, but has it at 2.0/2.1, about 0.95, and loses.
    const Case cases[] = {
        {"through the middle", Vector2(-0.5f, -0.3f), Vector2(0.5f, -0.3f), true},
        {"the same segment reversed (a tie)", storedEnd, storedStart, false},
        {"nearer its end", Vector2(-2.0f, 0.1f), Vector2(0.1f, 0.1f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        const GridCell target(40, 20);
        const Vector2 centre = w.mGrid->getCellPos(target);
        w._considerOutlineForCollision(target, centre + storedStart, centre + storedEnd, World::CL_TERRAIN);
        EXPECT_EQ(cell(40, 20).collisionStatus, World::CS_EDGE);
        // The second segment comes with another layer, so the check below shows that the layer
        // changes together with the segment or not at all.
        w._considerOutlineForCollision(target, centre + c.newStart, centre + c.newEnd, World::CL_ALGAE);
        const World::MaterialInfo& info = cell(40, 20);
        EXPECT_EQ(info.segmentStart, centre + (c.replaces ? c.newStart : storedStart));
        EXPECT_EQ(info.segmentEnd, centre + (c.replaces ? c.newEnd : storedEnd));
        EXPECT_EQ(info.collisionLayer, c.replaces ? World::CL_ALGAE : World::CL_TERRAIN);
    }
}

TEST_F(WorldCollisionGridGLTest, LoadedTerrainHasSegmentsAlongItsEdgesAndInteriorLinks)
{
    // Dirt below row 20, open above.
    std::vector<std::string> rows = filled(80, 40, 'D');
    for (int y = 0; y < 20; ++y)
        rows[static_cast<size_t>(y)] = std::string(80, '.');
    World& w = load(rows);
    const int columns = w.mGrid->columns;
    // The first and last columns are left out, as they belong to the grid's border.
    for (int x = 1; x < columns - 1; ++x) {
        const World::MaterialInfo& surface = cell(x, 20);
        EXPECT_EQ(surface.collisionStatus, World::CS_EDGE) << x;
        EXPECT_EQ(surface.collisionEdges, World::DIR_UP) << x;
        // The segment runs along the cells' top edge.
        EXPECT_NEAR(surface.segmentStart.y, w.mGrid->getCellPos(GridCell(x, 20)).y + 0.4f, 1e-4) << x;
        EXPECT_NEAR(surface.segmentEnd.y, surface.segmentStart.y, 1e-4) << x;
        // The row below links up to a segment cell; deeper rows find none.
        EXPECT_EQ(cell(x, 21).collisionStatus, World::CS_INSIDE);
        const int link = cell(x, 21).closestEdgeIndex;
        // Links are flat cell indices, column plus columns times row: with 90 columns, cell (10,
        // 21) links to 10 + 90 * 20 = 1810, the surface cell right above it. A cell that finds no
        // edge nearby holds -1.
        EXPECT_EQ(link, x + columns * 20) << x;
        EXPECT_EQ(cell(x, 30).closestEdgeIndex, -1) << x;
    }
    EXPECT_EQ(cell(10, 10).collisionStatus, World::CS_OPEN);
}

} // namespace
