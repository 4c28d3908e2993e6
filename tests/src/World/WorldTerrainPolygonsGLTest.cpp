/*
 * Checks the terrain meshes a loaded World keeps for blocks of 32 x 32 cells, one fill and one
 * edge buffer per material. The tests load a level, paint cells straight into the grid and then
 * rebuild, either one block and material through the four-argument createPolygonsForGrid or the
 * blocks marked in mDirtyBlocks through the version without arguments. Results are read back from
 * the vertex counts in mFillBuffers and mEdgeBuffers, from the vertex vectors, or from GL itself.
 * Painting and flagging are separate steps, and the rebuild tests depend on that.
 */
#include "WorldFixture.h"

#include "Graphics/GLHeaders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Rururuvo::GridCell;
using Rururuvo::World;
using Torvane::Vector2;
using WorldTestSupport::filled;

class WorldTerrainPolygonsGLTest : public WorldTestSupport::WorldFixture {
protected:
    // Vertex counts of every buffer, keyed by (fill 0 / edge 1, block, material).
    std::map<std::vector<int>, uint32_t> counts() const
    {
        std::map<std::vector<int>, uint32_t> all;
        for (int kind = 0; kind < 2; ++kind) {
            const auto& buffers = kind == 0 ? *world->mFillBuffers : *world->mEdgeBuffers;
            for (int block = 0; block < buffers.width * buffers.height; ++block)
                for (const auto& entry : buffers.data[block])
                    all[{kind, block, entry.first}] = entry.second.vertexCount;
        }
        return all;
    }

    // Looks the material up with at(), so it needs an entry even for a material that has no cells
    // in the block; such an entry reads 0.
    uint32_t fillCount(int bx, int by, int material) const
    {
        return world->mFillBuffers->at(bx, by).at(material).vertexCount;
    }
};

TEST_F(WorldTerrainPolygonsGLTest, UniformBlockIsOneQuad)
{
    // 1024 dirt cells drawn one by one would take 6144 vertices. Merged into a single quad they
    // take two triangles, hence 6.
    World& w = load(filled(80, 120, 'D'));
    EXPECT_EQ(fillCount(0, 0, RururuvoConstants::MT_DIRT), 6u);
    EXPECT_EQ(w.mEdgeBuffers->at(0, 0).at(RururuvoConstants::MT_DIRT).vertexCount, 0u);
    EXPECT_EQ(fillCount(0, 0, RururuvoConstants::MT_ROCK), 0u);

    // The quad covers the block's 32 x 32 cells.
    std::vector<Torvane::PositionTextureVert> fill;
    std::vector<Torvane::PositionColorVert> edge;
    w.createPolygonsForGrid(fill, edge, GridCell(0, 0), RururuvoConstants::MT_DIRT);
    ASSERT_EQ(fill.size(), 6u);
    // getCellPos gives a cell's centre, so half a cell (0.4) is added to reach the outer corners.
    // World y falls as the row number grows, which is why the top takes +0.4 and the bottom -0.4.
    const Vector2 topLeft = w.mGrid->getCellPos(GridCell(0, 0)) + Vector2(-0.4f, 0.4f);
    const Vector2 bottomRight = w.mGrid->getCellPos(GridCell(31, 31)) + Vector2(0.4f, -0.4f);
    // Relies on the vertex order within a quad: the first vertex is the top left corner and the
    // last is the bottom right.
    EXPECT_NEAR(fill[0].position.x, topLeft.x, 1e-4);
    EXPECT_NEAR(fill[0].position.y, topLeft.y, 1e-4);
    EXPECT_NEAR(fill[5].position.x, bottomRight.x, 1e-4);
    EXPECT_NEAR(fill[5].position.y, bottomRight.y, 1e-4);
    // The texture repeats every N + 1 world units, from the grid's corner.
    EXPECT_NEAR(fill[5].texCoord.x, (bottomRight.x - topLeft.x) / 81.0f, 1e-4);
    // The quad is 32 * 0.8 = 25.6 units high, so both coordinates end near 25.6 / 81 = 0.316. The
    // minus turns the falling world y into a rising texture coordinate.
    EXPECT_NEAR(fill[5].texCoord.y, -(bottomRight.y - topLeft.y) / 81.0f, 1e-4);
}

TEST_F(WorldTerrainPolygonsGLTest, QuadsGrowRightThenDownInTurn)
{
    struct Case {
        const char* name;
        std::vector<std::string> shape;
        int width;
        int height;
    };
    // Traced for the wide L: 1x1 grows right to 2x1, down to 2x2, right to 3x2; the next row down
    // has a gap, so down is finished, and right goes on to 4x2. The staircase stops at 2x2 because
    // both directions then meet an empty cell.
    const Case cases[] = {
        {"wide L", {"DDDD", "DDDD", "DD..", "DD.."}, 4, 2},
        {"tall L", {"DD..", "DD..", "DDDD", "DDDD"}, 2, 4},
        {"staircase", {"DDD", "DD.", "D.."}, 2, 2},
        {"single cell", {"D.", ".."}, 1, 1},
        {"square stops at the block's end", {"DDDDDDDD", "DDDDDDDD"}, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World& w = load(filled(80, 40, '.'));
        paint(c.shape, 40, 20);
        Rururuvo::IndexGrid<int> visited(w.mGrid->columns, w.mGrid->rows);
        int width = 0;
        int height = 0;
        // The third argument is the start cell's flat index, column + columns * row. The last two
        // are exclusive ends, so from (40, 20) the quad can't pass 4 x 4 cells, whatever dirt lies
        // beyond.
        w._findLargestQuadFromStartingGridCell(visited, GridCell(40, 20), 40 + w.mGrid->columns * 20,
                                               RururuvoConstants::MT_DIRT, width, height, 44, 24);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The search just measures; it leaves the start cell unmarked.
        EXPECT_EQ(visited.at(40, 20), 0);
    }
}

TEST_F(WorldTerrainPolygonsGLTest, BusyBlockUploadsAllItsVertices)
{
    World& w = load(filled(80, 40, '.'));
    // No two dirt cells of a checkerboard share a side, so nothing merges: 512 cells give at least
    // 512 * 6 = 3072 vertices, more than the 1500 that mFillVerts starts with.
    std::vector<std::string> checkerboard;
    for (int y = 0; y < 32; ++y) {
        std::string row;
        for (int x = 0; x < 32; ++x)
            row += (x + y) % 2 ? '.' : 'D';
        checkerboard.push_back(row);
    }
    paint(checkerboard, 32, 0);
    computeEdges();
    // Emptied first, so that the size afterwards is the output of this one call and can be
    // compared with vertexCount.
    w.mFillVerts.clear();
    w.mEdgeVerts.clear();
    w.createPolygonsForGrid(w.mFillVerts, w.mEdgeVerts, GridCell(1, 0), RururuvoConstants::MT_DIRT);
    const World::VBOData& fill = w.mFillBuffers->at(1, 0).at(RururuvoConstants::MT_DIRT);
    EXPECT_GE(w.mFillVerts.size(), 512u * 6u);
    EXPECT_EQ(fill.vertexCount, w.mFillVerts.size());
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, fill.buffer);
    // vertexCount alone would still match if the GL buffer had stayed too small, so its real size
    // in bytes is asked for. It may be larger than needed.
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_GE(static_cast<size_t>(bytes), w.mFillVerts.size() * sizeof(Torvane::PositionTextureVert));
}

TEST_F(WorldTerrainPolygonsGLTest, RebuildTouchesOnlyTheFlaggedBlocks)
{
    // 90 x 136 cells of dirt: 3 x 5 blocks.
    World& w = load(filled(80, 120, 'D'));
    clearDirtyBlocks();
    // Rock bands in blocks (0, 0) and (1, 0), written without flags.
    const std::vector<std::string> bands = {"RRRRRR", "RRRRRR", "HHHHHH", "HHHHHH", "SSSSSS", "SSSSSS"};
    // Column 42 is column 10 of block (1, 0), so both blocks hold the same bands in the same place
    // and differ only in the flag set below.
    paint(bands, 10, 10);
    paint(bands, 42, 10);
    const auto before = counts();

    w.createPolygonsForGrid();
    EXPECT_EQ(counts(), before) << "a frame without digging rebuilds nothing";

    w.mDirtyBlocks->at(1, 0) = 1;
    w.createPolygonsForGrid();
    const auto after = counts();
    for (const auto& entry : after) {
        // Blocks are numbered row by row, so index 1 is block (1, 0).
        const int block = entry.first[1];
        if (block != 1) {
            EXPECT_EQ(entry.second, before.at(entry.first)) << entry.first[0] << " " << block << " " << entry.first[2];
        }
    }
    for (int material = 2; material <= 4; ++material) {
        EXPECT_GT(fillCount(1, 0, material), 0u) << material;
        // Block (0, 0) has the same bands in its cells but keeps its old mesh, since nothing
        // flagged it.
        EXPECT_EQ(fillCount(0, 0, material), 0u) << material;
    }
    EXPECT_GT(w.mEdgeBuffers->at(1, 0).at(RururuvoConstants::MT_ROCK).vertexCount, 0u);
    EXPECT_NE(fillCount(1, 0, RururuvoConstants::MT_DIRT), 6u);
}

TEST_F(WorldTerrainPolygonsGLTest, BlockFlaggedByTheCleanUpIsRebuiltInTheSameCall)
{
    World& w = load(filled(80, 120, 'D'));
    ASSERT_EQ(fillCount(2, 0, RururuvoConstants::MT_DIRT), 6u);
    clearDirtyBlocks();
    // Open the right of the top row of blocks, but for a lone dirt cell in
    // the first column of block (2, 0); only block (1, 0) is flagged.
    paint(filled(34, 32, '.'), 56, 0);
    paint({"D"}, 64, 5);
    w.mDirtyBlocks->at(1, 0) = 1;
    w.createPolygonsForGrid();
    EXPECT_EQ(material(64, 5), RururuvoConstants::MT_EMPTY);
    // The clean-up removed the lone cell after the call had begun. Without a rebuild of block (2,
    // 0) in that same call, the count would still be the 6 asserted above.
    EXPECT_EQ(fillCount(2, 0, RururuvoConstants::MT_DIRT), 0u);
    EXPECT_EQ(fillCount(0, 0, RururuvoConstants::MT_DIRT), 6u);
}

} // namespace
