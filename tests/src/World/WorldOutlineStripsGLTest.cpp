/*
 * Paints small terrain maps, walks their outlines and checks the vertices and cell marks that come
 * out. Each test loads an empty map, paints cells, computes the edges and only then walks the
 * strips, because the walk works from those edges. The flags choose the output: triangles go to
 * fill, the outline ribbon to edge, and collision marks into the grid cells themselves. The
 * expected positions are worked out from cell corners, so the tests depend on the grid's cell size
 * and on its y axis pointing up.
 */
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;

class WorldOutlineStripsGLTest : public WorldTestSupport::WorldFixture {
protected:
    // Walks every strip of the material over the whole grid.
    template <typename Policy = World::ConsiderSameDefault>
    void walk(int material, int flags, World::EdgeTypeFlag edgeType = World::ETF_SMOOTHING)
    {
        // Both buffers are emptied first, so the sizes checked afterwards belong to this walk
        // alone. The end cell is one past the last column and row.
        fill.clear();
        edge.clear();
        world->_processSmoothingStrips<Policy>(GridCell(0, 0), GridCell(world->mGrid->columns, world->mGrid->rows),
                                               material, edgeType, fill, edge, flags, World::CL_TERRAIN, -1);
    }

    // The outline positions of the last strip walked, read back from its
    // ribbon: 2 n + 2 vertices for n positions.
    std::vector<Vector2> positions() const
    {
        // A ribbon of 6 vertices gives 2 positions. Call this only after a walk that produced a
        // ribbon of a single strip: the count comes from the whole edge buffer, while the world
        // keeps the positions of the last strip.
        const size_t count = (edge.size() - 2) / 2;
        return std::vector<Vector2>(world->mStripPositions.begin(),
                                    world->mStripPositions.begin() + static_cast<std::ptrdiff_t>(count));
    }

    // A corner of a cell, where cx and cy are -1 or 1 for left or right and bottom or top. The 0.4
    // is half the side of a cell.
    Vector2 corner(int x, int y, float cx, float cy) const
    {
        return world->mGrid->getCellPos(GridCell(x, y)) + Vector2(0.4f * cx, 0.4f * cy);
    }

    std::vector<Torvane::PositionTextureVert> fill;
    std::vector<Torvane::PositionColorVert> edge;
};

void expectNear(const Vector2& actual, const Vector2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
}

TEST_F(WorldOutlineStripsGLTest, FlatSurfaceIsOneOpenStripWithoutTriangles)
{
    load(filled(80, 40, '.'));
    paint(filled(90, 36, 'D'), 0, 20);
    computeEdges();
    walk(RururuvoConstants::MT_DIRT, World::SF_TRIANGLES | World::SF_OUTLINE);
    EXPECT_TRUE(fill.empty());
    // Two positions give 2 * 2 + 2 = 6 vertices. The ends are the left side of column 0 and the
    // right side of column 89, so a flat run needs no points in between.
    ASSERT_EQ(edge.size(), 6u);
    const std::vector<Vector2> outline = positions();
    ASSERT_EQ(outline.size(), 2u);
    expectNear(outline[0], corner(0, 20, -1, 1));
    expectNear(outline[1], corner(89, 20, 1, 1));
    // The ribbon is the outline thickened by half the dirt width on each side.
    expectNear(edge[0].position, outline[0] + Vector2(0.0f, 0.45f));
    // Vertices 0 and 2 lie on opposite sides of the first position, 0.9 apart.
    expectNear(edge[2].position, outline[0] - Vector2(0.0f, 0.45f));
    EXPECT_EQ(edge[0].color, Torvane::Color(240, 177, 121, 255));
}

TEST_F(WorldOutlineStripsGLTest, SingleCellStaircaseGetsOneTriangleAndOneCornerPerStep)
{
    // Row y gets y + 21 cells: row 20 fills columns 0 to 40 and row 55, the last, fills 0 to 75.
    // That makes 35 steps of one cell each.
    load(filled(80, 40, '.'));
    // Dirt where x - y <= 20 below row 20: a flat top, then steps down to the right.
    for (int y = 20; y < 56; ++y)
        paint({std::string(static_cast<size_t>(y + 21), 'D')}, 0, y);
    computeEdges();
    walk(RururuvoConstants::MT_DIRT, World::SF_TRIANGLES | World::SF_OUTLINE);
    const int steps = 35;
    // A triangle takes five vertices in the buffer, so 35 steps give 175. The outline has the left
    // end plus one corner for each of the 36 rows, 37 positions in all.
    EXPECT_EQ(fill.size(), static_cast<size_t>(5 * steps));
    const std::vector<Vector2> outline = positions();
    ASSERT_EQ(outline.size(), static_cast<size_t>(steps + 2));
    expectNear(outline[0], corner(0, 20, -1, 1));
    for (int k = 0; k <= steps; ++k)
        expectNear(outline[static_cast<size_t>(k + 1)], corner(40 + k, 20 + k, 1, 1));
}

TEST_F(WorldOutlineStripsGLTest, ClosedIslandRibbonRunsRoundAndOverlapsItsStart)
{
    load(filled(80, 40, '.'));
    paint(filled(6, 6, 'D'), 40, 20);
    computeEdges();
    walk(RururuvoConstants::MT_DIRT, World::SF_TRIANGLES | World::SF_OUTLINE);
    const std::vector<Vector2> outline = positions();
    ASSERT_GE(outline.size(), 5u);
    // Points are compared exactly, so a position counts as repeated only if it comes back with the
    // very same coordinates.
    std::set<std::pair<float, float>> distinct;
    for (size_t i = 0; i < outline.size(); ++i) {
        distinct.insert({outline[i].x, outline[i].y});
        if (i > 0) {
            // The squared limit of 0.01 means neighbours are more than 0.1 apart, so the ribbon
            // has no segments of zero length.
            EXPECT_GT((outline[i] - outline[i - 1]).lengthSquared(), 0.01f) << i;
        }
        // Every position lies on the island's box or cuts its corners inside it.
        EXPECT_GE(outline[i].x, corner(40, 20, -1, 1).x - 1e-4);
        EXPECT_LE(outline[i].x, corner(45, 25, 1, -1).x + 1e-4);
    }
    // Once round, then the first points' positions again.
    EXPECT_LT(distinct.size(), outline.size());
    bool lastRepeatsAnEarlyOne = false;
    for (size_t i = 0; i < 6; ++i)
        lastRepeatsAnEarlyOne = lastRepeatsAnEarlyOne || outline.back() == outline[i];
    EXPECT_TRUE(lastRepeatsAnEarlyOne);
}

TEST_F(WorldOutlineStripsGLTest, RockStripsNeverMakeLongCuts)
{
    // A surface that rises by a three-cell cliff: dirt cuts the concave foot
    // with two triangles, rock (reach 1) with one.
    for (char kind : {'D', 'R'}) {
        SCOPED_TRACE(kind);
        load(filled(80, 40, '.'));
        // Rows 27 to 29 cover columns 40 to 89 and the rows below cover the full width, so the
        // cliff stands at column 40 with its foot on row 30.
        for (int y = 27; y < 56; ++y)
            paint({std::string(y < 30 ? 50 : 90, kind)}, y < 30 ? 40 : 0, y);
        computeEdges();
        walk(kind == 'D' ? RururuvoConstants::MT_DIRT : RururuvoConstants::MT_ROCK, World::SF_TRIANGLES);
        EXPECT_EQ(fill.size(), kind == 'D' ? 10u : 5u);
        EXPECT_TRUE(edge.empty());
    }
}

TEST_F(WorldOutlineStripsGLTest, CollisionStripsAddNoVerticesButSegments)
{
    World& w = load(filled(80, 40, '.'));
    paint(filled(6, 6, 'D'), 40, 20);
    computeEdges();
    walk<World::ConsiderSameAll>(RururuvoConstants::MT_DIRT, World::SF_COLLISION, World::ETF_COLLISION);
    EXPECT_TRUE(fill.empty());
    EXPECT_TRUE(edge.empty());
    // The four sides of the 6 x 6 island, columns 40 to 45 and rows 20 to 25. Corner cells are
    // checked twice, and the cell at (42, 22) stands for the inside, which must stay unmarked.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cell(40 + i, 20).collisionStatus, World::CS_EDGE) << i;
        EXPECT_EQ(cell(40 + i, 25).collisionStatus, World::CS_EDGE) << i;
        EXPECT_EQ(cell(40, 20 + i).collisionStatus, World::CS_EDGE) << i;
        EXPECT_EQ(cell(45, 20 + i).collisionStatus, World::CS_EDGE) << i;
    }
    EXPECT_NE(cell(42, 22).collisionStatus, World::CS_EDGE);
    EXPECT_EQ(w.mAlgaeDots.size(), 0u);
}

TEST_F(WorldOutlineStripsGLTest, StripLongerThanThePoolComesOutWhole)
{
    // 390 x 300 pixels under N = 400: 400 x 316 cells; an island with more
    // than 1200 edge cells.
    World& w = load(filled(390, 300, '.'), 400);
    // The island spans columns 20 to 379 and rows 20 to 289, so its rim has 2 * 360 + 2 * 270 - 4
    // = 1256 cells, more than the 1024 compared with below.
    paint(filled(360, 270, 'D'), 20, 20);
    computeEdges();
    walk<World::ConsiderSameAll>(RururuvoConstants::MT_DIRT, World::SF_COLLISION, World::ETF_COLLISION);
    EXPECT_GT(w.mStripNodePool.size(), 1024u);
    // Unmarked rim cells are added up and checked once, so a broken strip gives one failure with a
    // number instead of hundreds.
    int missing = 0;
    for (int x = 20; x < 380; ++x)
        missing += (cell(x, 20).collisionStatus != World::CS_EDGE) + (cell(x, 289).collisionStatus != World::CS_EDGE);
    for (int y = 20; y < 290; ++y)
        missing += (cell(20, y).collisionStatus != World::CS_EDGE) + (cell(379, y).collisionStatus != World::CS_EDGE);
    EXPECT_EQ(missing, 0);
}

} // namespace
