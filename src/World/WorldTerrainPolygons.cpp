/*
 * Turns the terrain's cell grid into collision data and GL vertex buffers, one square block of
 * cells at a time. A rebuild takes a list of blocks, refreshes their collision statuses, then
 * fills the shared vertex vectors for each block and material: merged rectangles first, smoothing
 * strips after them, then the upload. Either the whole grid or just the flagged blocks take this
 * path, which ends by invalidating the terrain layer over the rebuilt blocks. The grids must exist
 * and a GL context must be current.
 */
#include "World/World.h"

#include "Graphics/GLHeaders.h"

#include <algorithm>

namespace Rururuvo {

using RururuvoConstants::MaterialType;
using Torvane::Vector2;

namespace {

constexpr int kBlockShift = RururuvoConstants::VIS_BLOCK_SHIFT_SIZE;
constexpr int kBlockSide = 1 << kBlockShift;
// The strips of a block reach this far into the blocks right of and below
// it, so that edges crossing a border are whole in both.
constexpr int kStripOverlap = 5;

const std::vector<MaterialType> kDrawnMaterials = {RururuvoConstants::MT_DIRT, RururuvoConstants::MT_ROCK,
                                                   RururuvoConstants::MT_ROCK_HIGHLIGHT,
                                                   RururuvoConstants::MT_ROCK_SHADOW};

// Marks the blocks being rebuilt; digging sets 1 again on one it touches.
constexpr int kRebuilding = 2;

} // namespace

void World::rebuildPolygonsForGrid()
{
    createPolygonsForGrid(kDrawnMaterials);
}

void World::createPolygonsForGrid(const std::vector<MaterialType>& materials)
{
    if (!mDirtyBlocks)
        return;
    std::vector<int> blocks(static_cast<size_t>(mDirtyBlocks->width * mDirtyBlocks->height));
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<int>(i);
    _rebuildBlocks(blocks, materials);
}

void World::createPolygonsForGrid()
{
    if (!mDirtyBlocks)
        return;
    // The clean-up of one block may clear cells of another and flag it; such
    // a block is rebuilt in the same call, not left stale.
    const int count = mDirtyBlocks->width * mDirtyBlocks->height;
    std::vector<int> pending;
    // A block is marked kRebuilding before its rebuild so that a flag raised during the rebuild is
    // not lost. If blocks 3 and 4 are pending and the work on 3 clears a cell of 4, block 4 goes
    // from 2 back to 1, and the next round rebuilds it alone. The loop ends once a scan finds no
    // 1.
    for (;;) {
        pending.clear();
        for (int i = 0; i < count; ++i) {
            if (mDirtyBlocks->data[i] == 1) {
                mDirtyBlocks->data[i] = kRebuilding;
                pending.push_back(i);
            }
        }
        if (pending.empty())
            break;
        _rebuildBlocks(pending, kDrawnMaterials);
    }
    for (int i = 0; i < count; ++i)
        if (mDirtyBlocks->data[i] == kRebuilding)
            mDirtyBlocks->data[i] = 1;
}

void World::_rebuildBlocks(const std::vector<int>& blocks, const std::vector<MaterialType>& materials)
{
    if (!mMaterialGrid)
        return;
    const int width = mDirtyBlocks->width;
    auto blockCell = [width](int i) { return GridCell(i % width, i / width); };
    mFillVerts.clear();
    mEdgeVerts.clear();
    // Each stage runs over the whole list before the next begins, so every listed block has fresh
    // statuses by the time the first is calculated. In one merged loop, a block late in the list
    // would still hold its old statuses while an earlier neighbour was being worked out.
    for (int i : blocks)
        _resetCollisionStatus(i);
    for (int i : blocks)
        calculateCollisionForGrid(blockCell(i));
    for (int i : blocks)
        createCollisionForGrid(mFillVerts, mEdgeVerts, blockCell(i));
    for (int i : blocks) {
        for (MaterialType material : materials) {
            // Both vectors are shared by all materials; without the clearing, a buffer would also
            // receive the vertices of the material before.
            mFillVerts.clear();
            mEdgeVerts.clear();
            createPolygonsForGrid(mFillVerts, mEdgeVerts, blockCell(i), material);
        }
        _calculateClosestEdgeCellsForVisBlock(blockCell(i));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (blocks.size() >= static_cast<size_t>(mDirtyBlocks->width * mDirtyBlocks->height)) {
        mTerrainLayer.invalidateAll();
    } else {
        for (int i : blocks)
            mTerrainLayer.invalidate(_blockDrawBox(i));
    }
}

// Rows run downward while world y runs upward, so row offsets are subtracted from origin.y and the
// top comes from the smaller row. With 10-unit cells and the origin at x = -800, block column 0
// starts at -800 - 6 * 10 = -860, outside the grid.
Torvane::AABB World::_blockDrawBox(int block) const
{
    if (!mGrid || !mDirtyBlocks)
        return Torvane::AABB();
    // A block's strips reach kStripOverlap cells into its neighbours; one
    // cell more covers the outline's width.
    constexpr int kReach = kStripOverlap + 1;
    const int bx = block % mDirtyBlocks->width;
    const int by = block / mDirtyBlocks->width;
    const Vector2 cell = mGrid->absCellSize;
    const float left = mGrid->origin.x + cell.x * static_cast<float>(kBlockSide * bx - kReach);
    const float right = mGrid->origin.x + cell.x * static_cast<float>(kBlockSide * (bx + 1) + kReach);
    const float top = mGrid->origin.y - cell.y * static_cast<float>(kBlockSide * by - kReach);
    const float bottom = mGrid->origin.y - cell.y * static_cast<float>(kBlockSide * (by + 1) + kReach);
    return Torvane::AABB(Vector2(left, bottom), Vector2(right, top));
}

// Puts the cells back to the state the loader gives them, which wipes what an earlier collision
// pass stored. Blocks in the last column or row are cut at the grid's edge.
void World::_resetCollisionStatus(int block)
{
    const int bx = block % mDirtyBlocks->width;
    const int by = block / mDirtyBlocks->width;
    const int x1 = std::min(mGrid->columns, kBlockSide * (bx + 1));
    const int y1 = std::min(mGrid->rows, kBlockSide * (by + 1));
    for (int y = kBlockSide * by; y < y1; ++y) {
        for (int x = kBlockSide * bx; x < x1; ++x) {
            MaterialInfo& info = mMaterialGrid->at(x, y);
            info.collisionStatus = info.material != RururuvoConstants::MT_EMPTY ? CS_INSIDE : CS_OPEN;
        }
    }
}

template <typename Vertex>
void World::_uploadVertices(VBOData& buffer, const std::vector<Vertex>& vertices, int defaultCapacity)
{
    // Set before the early return, so a block that has lost all its vertices counts zero even
    // though its buffer still holds the old bytes.
    buffer.vertexCount = static_cast<uint32_t>(vertices.size());
    if (vertices.empty())
        return;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex));
    glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer);
    GLint allocated = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &allocated);
    // A busy block keeps all its vertices: its buffer grows to hold them.
    if (bytes > allocated)
        glBufferData(GL_ARRAY_BUFFER, std::max<GLsizeiptr>(bytes, defaultCapacity * sizeof(Vertex)), vertices.data(),
                     GL_DYNAMIC_DRAW);
    else
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
}

void World::createPolygonsForGrid(std::vector<Torvane::PositionTextureVert>& fillVerts,
                                  std::vector<Torvane::PositionColorVert>& edgeVerts, GridCell block,
                                  MaterialType material)
{
    const int x0 = kBlockSide * block.x;
    const int y0 = kBlockSide * block.y;
    const int x1 = std::min(mGrid->columns, x0 + kBlockSide);
    const int y1 = std::min(mGrid->rows, y0 + kBlockSide);
    const int index = block.x + mFillBuffers->width * block.y;
    std::map<int, VBOData>& fillBuffers = mFillBuffers->data[index];
    std::map<int, VBOData>& edgeBuffers = mEdgeBuffers->data[index];
    // Material 1 has its texture at index 0, so material must be at least 1 here. A material past
    // the table gets a null texture, for which _createPolyWithGridCells uses the range 0 to 1.
    const Torvane::SharedPtr<Torvane::Texture> texture = static_cast<size_t>(material) <= mGroundTextures.size()
                                                             ? mGroundTextures[static_cast<size_t>(material - 1)]
                                                             : Torvane::SharedPtr<Torvane::Texture>();

    // The strip id grid serves as scratch space: 1 marks a cell already covered by a rectangle. It
    // is wiped for each material, so marks from an earlier one cannot hide cells.
    IndexGrid<int>& visited = *mStripIdGrid;
    std::fill(visited.data, visited.data + visited.width * visited.height, 0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1;) {
            if (_materialAt(x, y) != material || visited.at(x, y) != 0) {
                ++x;
                continue;
            }
            int width = 1;
            int height = 1;
            // Growth does not mark the starting cell itself. The scan steps past the rectangle's
            // width and later rows lie below it, so that cell is not met again; the rectangle's
            // lower rows are skipped through visited.
            _findLargestQuadFromStartingGridCell(visited, GridCell(x, y), x + mGrid->columns * y, material, width,
                                                 height, x1, y1);
            _createPolyWithGridCells(texture, fillVerts, GridCell(x, y), GridCell(x + width - 1, y + height - 1));
            x += width;
        }
    }

    const GridCell from(x0, y0);
    const GridCell to(std::min(mGrid->columns, x1 + kStripOverlap), std::min(mGrid->rows, y1 + kStripOverlap));
    // Dirt gets its triangles and outline from one walk. Rock needs a second walk for the outline,
    // because that one joins cells by another rule, ConsiderSameRockOutline. Other materials get
    // triangles only.
    if (material == RururuvoConstants::MT_DIRT) {
        const auto edge = edgeBuffers.find(material);
        if (edge == edgeBuffers.end())
            return;
        _processSmoothingStrips<ConsiderSameDefault>(from, to, material, ETF_SMOOTHING, fillVerts, edgeVerts,
                                                     SF_TRIANGLES | SF_OUTLINE, CL_TERRAIN, -1);
        _uploadVertices(edge->second, edgeVerts, RururuvoConstants::MATERIAL_EDGE_MAX_VERTS);
    } else {
        _processSmoothingStrips<ConsiderSameDefault>(from, to, material, ETF_SMOOTHING, fillVerts, edgeVerts,
                                                     SF_TRIANGLES, CL_TERRAIN, -1);
        const auto edge = edgeBuffers.find(material);
        if (material == RururuvoConstants::MT_ROCK && edge != edgeBuffers.end()) {
            _processSmoothingStrips<ConsiderSameRockOutline>(from, to, RururuvoConstants::MT_ROCK, ETF_OUTLINE,
                                                             fillVerts, edgeVerts, SF_OUTLINE, CL_TERRAIN, -1);
            _uploadVertices(edge->second, edgeVerts, RururuvoConstants::MATERIAL_EDGE_MAX_VERTS);
        }
    }
    const auto fill = fillBuffers.find(material);
    if (fill != fillBuffers.end())
        _uploadVertices(fill->second, fillVerts, RururuvoConstants::MATERIAL_FILL_MAX_VERTS);
}

// Grows a rectangle from one cell by turns, a column right and then a row down. In a free area 3
// wide and 2 high it goes 1x1, 2x1, 2x2, 3x2. A direction that fails once stays closed, since the
// blocking cell would also lie in any longer column or row tried there. The exclusive ends keep it
// within the block.
void World::_findLargestQuadFromStartingGridCell(IndexGrid<int>& visited, const GridCell& start, int startIndex,
                                                 int material, int& width, int& height, int endX, int endY)
{
    width = 1;
    height = 1;
    bool canGrowRight = true;
    bool canGrowDown = true;
    bool grew = true;
    while (grew) {
        grew = false;
        if (canGrowRight) {
            canGrowRight = _searchRightWithHeight(visited, start, startIndex, material, height, width, endX);
            grew = canGrowRight;
        }
        if (canGrowDown) {
            canGrowDown = _searchDownWithWidth(visited, start, startIndex, material, width, height, endY);
            grew = grew || canGrowDown;
        }
    }
}

// Adds one column if all its cells have the material and are free. The check finishes before the
// first mark is set, so a refused column leaves visited as it was.
bool World::_searchRightWithHeight(IndexGrid<int>& visited, const GridCell& start, int, int material, int height,
                                   int& width, int endX)
{
    const int x = start.x + width;
    if (x >= endX)
        return false;
    for (int y = start.y; y < start.y + height; ++y)
        if (_materialAt(x, y) != material || visited.at(x, y) != 0)
            return false;
    for (int y = start.y; y < start.y + height; ++y)
        visited.at(x, y) = 1;
    ++width;
    return true;
}

bool World::_searchDownWithWidth(IndexGrid<int>& visited, const GridCell& start, int, int material, int width,
                                 int& height, int endY)
{
    const int y = start.y + height;
    if (y >= endY)
        return false;
    for (int x = start.x; x < start.x + width; ++x)
        if (_materialAt(x, y) != material || visited.at(x, y) != 0)
            return false;
    for (int x = start.x; x < start.x + width; ++x)
        visited.at(x, y) = 1;
    ++height;
    return true;
}

void World::_createPolyWithGridCells(Torvane::SharedPtr<Torvane::Texture> texture,
                                     std::vector<Torvane::PositionTextureVert>& verts, const GridCell& topLeft,
                                     const GridCell& bottomRight)
{
    const Vector2 cell = mGrid->absCellSize;
    const Vector2 first = mGrid->getCellPos(topLeft);
    const Vector2 lastCell = mGrid->getCellPos(bottomRight);
    // getCellPos gives a cell's centre, so half a cell is added on each side: cells centred at 5
    // and 25 with a side of 10 span 0 to 30.
    const float left = first.x - cell.x / 2;
    const float top = first.y + cell.y / 2;
    const float right = lastCell.x + cell.x / 2;
    const float bottom = lastCell.y - cell.y / 2;
    const Vector2 uvMin = texture ? texture->minUV_ : Vector2(0.0f, 0.0f);
    const Vector2 uvMax = texture ? texture->maxUV_ : Vector2(1.0f, 1.0f);
    const Vector2 gridTopLeft = mGrid->origin;
    // Texture coordinates are measured from the grid's origin, not from the rectangle, so the
    // pattern runs on unbroken across neighbouring rectangles. With a range of 0 to 1 and a scale
    // of 0.01, a corner 250 units right of the origin gets u = 2.5.
    auto vertex = [&](float x, float y) {
        const Vector2 uv(uvMin.x + (uvMax.x - uvMin.x) * (x - gridTopLeft.x) * mParallaxScale.x,
                         uvMin.y + (uvMax.y - uvMin.y) * (y - gridTopLeft.y) * mParallaxScale.y);
        verts.push_back(Torvane::PositionTextureVert{Vector2(x, y), uv});
    };
    // The first and last corners are doubled so that rectangles can follow one another in a single
    // triangle strip: the repeated points make zero-area triangles between them. Six vertices per
    // rectangle also keep the winding the same for all.
    vertex(left, top);
    vertex(left, top);
    vertex(left, bottom);
    vertex(right, top);
    vertex(right, bottom);
    vertex(right, bottom);
}

} // namespace Rururuvo
