/*
 * Cleans up the material grid block by block and derives from it what collision needs.
 * calculateCollisionForGrid first removes slivers, sealed pockets and narrow tunnels, then stores
 * edge masks in the cells; createCollisionForGrid runs the smoothing strips over a block, dirt
 * first and algae second. _considerOutlineForCollision keeps one segment per edge cell, and
 * _calculateClosestEdgeCellsForVisBlock links inside cells to such an edge cell, so it needs the
 * edge statuses to be in place. They share the cell records of mMaterialGrid.
 */
#include "World/World.h"
#include "World/GridSteps.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Vector2;

namespace {

constexpr int kBlockShift = RururuvoConstants::VIS_BLOCK_SHIFT_SIZE;

// Neighbourhood codes of the corner shapes of pass 1.
constexpr int kCodeUpLeft = 11;
// A sum of weights from mNeighbourBits: 2 + 4 + 16 means that just the cells above, above right
// and to the right are filled.
constexpr int kCodeUpRight = 22;
constexpr int kCodeDownLeft = 104;
constexpr int kCodeDownRight = 208;

bool isOpenForTunnels(int material)
{
    return material == RururuvoConstants::MT_EMPTY || material == RururuvoConstants::MT_ALGAE;
}

struct Neighbour {
    int dx;
    int dy;
    int bit;
};

// Up, down, left, right: the order every 4-neighbour test walks.
constexpr Neighbour kFourNeighbours[4] = {
    {0, -1, World::DIR_UP}, {0, 1, World::DIR_DOWN}, {-1, 0, World::DIR_LEFT}, {1, 0, World::DIR_RIGHT}};

// Where along the segment (0 at start, 1 at end) its point nearest to p lies.
float closestParameter(const Vector2& start, const Vector2& end, const Vector2& p)
{
    // Projects p on the segment: from (0, 0) to (4, 0) with p at (1, 3) the dot product is 4, the
    // squared length 16 and the result 0.25. Points beyond either end clamp to 0 or 1, and a
    // segment without length gives 0 instead of a division by zero.
    const Vector2 segment = end - start;
    const float lengthSqr = segment.lengthSquared();
    if (lengthSqr <= 0.0f)
        return 0.0f;
    return std::clamp(segment.dot(p - start) / lengthSqr, 0.0f, 1.0f);
}

} // namespace

void World::calculateCollisionForGrid(GridCell block)
{
    const int side = 1 << kBlockShift;
    const GridCell from(block.x * side, block.y * side);
    // This is one past the block's last cell, yet _calculateCollisionGrid treats its end as
    // inclusive, so the scan also covers the first row and column of the next blocks. With a side
    // of 8, block 0 scans 0 to 8.
    const GridCell to(std::min((block.x + 1) * side, mGrid->columns), std::min((block.y + 1) * side, mGrid->rows));
    _calculateCollisionGrid(from, to);
}

void World::createCollisionForGrid(std::vector<Torvane::PositionTextureVert>& fillVerts,
                                   std::vector<Torvane::PositionColorVert>& edgeVerts, GridCell block)
{
    const int side = 1 << kBlockShift;
    const GridCell from(block.x * side, block.y * side);
    const GridCell to(std::min((block.x + 1) * side, mGrid->columns), std::min((block.y + 1) * side, mGrid->rows));
    _processSmoothingStrips<ConsiderSameAll>(from, to, RururuvoConstants::MT_DIRT, ETF_COLLISION, fillVerts, edgeVerts,
                                             SF_COLLISION, CL_TERRAIN, -1);
    // Algae cells get outline bits but no collision bits in _getGridEdgeValue, hence ETF_OUTLINE
    // in place of ETF_COLLISION.
    _processSmoothingStrips<ConsiderSameAlgae>(from, to, RururuvoConstants::MT_ALGAE, ETF_OUTLINE, fillVerts,
                                               edgeVerts, SF_COLLISION, CL_ALGAE, -1);
}

void World::_calculateCollisionGrid(GridCell from, GridCell to)
{
    const int columns = mGrid->columns;
    const int rows = mGrid->rows;
    from = GridCell(std::max(0, from.x), std::max(0, from.y));
    to = GridCell(std::min(columns - 1, to.x), std::min(rows - 1, to.y));

    // Cells outside the grid count as empty. The centre has weight 0, so the cell's own material
    // does not matter.
    auto code = [&](int x, int y) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (_inGrid(x + dx, y + dy) && _materialAt(x + dx, y + dy) != RururuvoConstants::MT_EMPTY)
                    sum += static_cast<int>(mNeighbourBits[static_cast<size_t>((dy + 1) * 3 + dx + 1)]);
        return sum;
    };
    // Has no bounds check of its own, so callers test the coordinates first, as the corner cases
    // do.
    auto solidAt = [&](int x, int y) { return isSolid(_materialAt(x, y)); };
    auto hasNeighbourOf = [&](int x, int y, int material) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && _inGrid(x + dx, y + dy) && _materialAt(x + dx, y + dy) == material)
                    return true;
        return false;
    };

    // Pass 1: clean-up. Clearing a cell steps the scan back so that its
    // neighbours are looked at again.
    for (int x = from.x; x <= to.x; ++x) {
        for (int y = from.y; y <= to.y; ++y) {
            const int material = _materialAt(x, y);
            // Changes the loops' own counters: after a clear at (10, 10) they stand at (8, 8), and
            // ++y goes on with (8, 9). The scan may thereby run back before from. It still ends,
            // since a step back needs a filled cell to have been cleared.
            auto stepBack = [&]() {
                if (x >= 2)
                    x -= 2;
                if (y >= 2)
                    y -= 2;
            };
            if (isSolid(material)) {
                if (x == 0 || y == 0 || x == columns - 1 || y == rows - 1)
                    continue;
                const int c = code(x, y);
                bool clear = false;
                // Relies on the order of the material values: a solid material above
                // MT_ROCK_SHADOW skips the corner and rock rules and faces only the mask set.
                if (material <= RururuvoConstants::MT_ROCK_SHADOW) {
                    switch (c) {
                    case kCodeUpLeft:
                        // The corner goes only when the mass reaches a further cell up or left, so
                        // this case leaves the lower right corner of a bare 2 x 2 block alone.
                        clear = x >= 2 && y >= 2 && (solidAt(x, y - 2) || solidAt(x - 2, y));
                        break;
                    case kCodeUpRight:
                        clear = x < columns - 2 && y >= 2 && (solidAt(x + 2, y) || solidAt(x, y - 2));
                        break;
                    case kCodeDownLeft:
                        clear = x >= 2 && y < rows - 2 && (solidAt(x - 2, y) || solidAt(x, y + 2));
                        break;
                    case kCodeDownRight:
                        clear = true;
                        // An isolated 2 x 2 block of dirt goes at once.
                        if (material == RururuvoConstants::MT_DIRT && y < rows - 2 && x < columns - 2 &&
                            code(x + 1, y) == kCodeDownLeft && code(x, y + 1) == kCodeUpRight &&
                            code(x + 1, y + 1) == kCodeUpLeft) {
                            _clearCell(x + 1, y);
                            _clearCell(x, y + 1);
                            _clearCell(x + 1, y + 1);
                        }
                        break;
                    default:
                        break;
                    }
                    if (isRock(material) && _getGridEdgeValueSameRockOutline(GridCell(x, y), columns, rows) == 0)
                        clear = true;
                }
                // Applies to every solid material. For example 24 is 8 + 16, filled only left and
                // right, so a bar one cell thick is broken up.
                if (mEdgeMaskSet.count(c))
                    clear = true;
                if (clear) {
                    // The clear comes first because stepBack changes x and y, and the wrong cell
                    // would go.
                    _clearCell(x, y);
                    stepBack();
                }
            } else if (material == RururuvoConstants::MT_ALGAE || material == RururuvoConstants::MT_COAL) {
                if (!hasNeighbourOf(x, y, material))
                    _clearCell(x, y);
            } else if (material == RururuvoConstants::MT_EMPTY) {
                int open = 0;
                int openBits = 0;
                int direction = 0;
                for (const Neighbour& n : kFourNeighbours) {
                    if (_inGrid(x + n.dx, y + n.dy) && isOpenForTunnels(_materialAt(x + n.dx, y + n.dy))) {
                        ++open;
                        openBits |= n.bit;
                        direction = n.bit;
                    }
                }
                if (open == 0) {
                    // A sealed pocket opens its dirt.
                    bool any = false;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (_inGrid(x + dx, y + dy) && _materialAt(x + dx, y + dy) == RururuvoConstants::MT_DIRT) {
                                _clearCell(x + dx, y + dy);
                                any = true;
                            }
                        }
                    }
                    // Only a real change may step back: a pocket walled in by rock alone would
                    // otherwise be scanned for ever.
                    if (any)
                        stepBack();
                    continue;
                }
                // Two opposite openings make a corridor, walked up or left; two at a corner, or
                // more than two, are no tunnel. A single opening is a dead end, walked towards its
                // open side.
                if (open == 2) {
                    if (openBits == (DIR_UP | DIR_DOWN))
                        direction = DIR_UP;
                    else if (openBits == (DIR_LEFT | DIR_RIGHT))
                        direction = DIR_LEFT;
                    else
                        continue;
                } else if (open != 1) {
                    continue;
                }
                GridCell walker(x, y);
                const Direction walk = static_cast<Direction>(direction);
                while (_expandTunnel(walker, walk, columns, rows)) {
                    walker = stepInDirection(walker, direction);
                    // Tested before the next _expandTunnel reads the cell, so the walker is not
                    // used outside the grid. The upper limits are exclusive here, unlike in the
                    // scan.
                    if (walker.x < from.x || walker.y < from.y || walker.x >= to.x || walker.y >= to.y)
                        break;
                }
            }
        }
    }

    // Pass 2: edge masks.
    for (int x = from.x; x <= to.x; ++x) {
        for (int y = from.y; y <= to.y; ++y) {
            // Needs a pass of its own because the clean-up can still change the neighbours of a
            // cell it has passed. Both layer bits stay set until _considerOutlineForCollision puts
            // in the layer of a segment.
            mMaterialGrid->at(x, y).collisionLayer = CL_TERRAIN | CL_ALGAE;
            _getGridEdgeValue(GridCell(x, y), columns, rows);
        }
    }
}

void World::_getGridEdgeValue(const GridCell& cell, int columns, int rows)
{
    MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
    const int material = info.material;
    int smoothing = 0;
    int outline = 0;
    int collision = 0;
    for (const Neighbour& n : kFourNeighbours) {
        const int x = cell.x + n.dx;
        const int y = cell.y + n.dy;
        // A side facing out of the grid gets no bit in any mask, so no edge runs along the border.
        if (x < 0 || y < 0 || x >= columns || y >= rows)
            continue;
        const int other = _materialAt(x, y);
        const bool open = !isSolid(other);
        switch (material) {
        case RururuvoConstants::MT_DIRT:
            smoothing |= open ? n.bit : 0;
            outline |= open ? n.bit : 0;
            collision |= open ? n.bit : 0;
            break;
        case RururuvoConstants::MT_ROCK:
        case RururuvoConstants::MT_ROCK_HIGHLIGHT:
        case RururuvoConstants::MT_ROCK_SHADOW:
            // Rock with dirt above and empty space to the right gets smoothing and outline bits
            // for both sides but a collision bit only for the right. A neighbour of another rock
            // shade gives a smoothing bit alone.
            smoothing |= other != material ? n.bit : 0;
            outline |= open || other == RururuvoConstants::MT_DIRT ? n.bit : 0;
            collision |= open ? n.bit : 0;
            break;
        case RururuvoConstants::MT_ALGAE:
        case RururuvoConstants::MT_COAL:
            outline |= other == RururuvoConstants::MT_EMPTY ? n.bit : 0;
            break;
        case RururuvoConstants::MT_ROOM_MARKER:
            smoothing |= other != material ? n.bit : 0;
            outline |= other != material ? n.bit : 0;
            collision |= open ? n.bit : 0;
            break;
        default:
            break;
        }
    }
    info.smoothingEdges = static_cast<uint8_t>(smoothing);
    info.outlineEdges = static_cast<uint8_t>(outline);
    info.collisionEdges = static_cast<uint8_t>(collision);
}

int World::_getGridEdgeValueSameRockOutline(const GridCell& cell, int columns, int rows) const
{
    const bool rock = isRock(_materialAt(cell.x, cell.y));
    int bits = 0;
    for (const Neighbour& n : kFourNeighbours) {
        const int x = cell.x + n.dx;
        const int y = cell.y + n.dy;
        if (x >= 0 && y >= 0 && x < columns && y < rows && isRock(_materialAt(x, y)) == rock)
            bits |= n.bit;
    }
    return bits;
}

bool World::_expandTunnel(const GridCell& cell, const Direction& direction, int columns, int rows)
{
    if (isSolid(_materialAt(cell.x, cell.y)))
        return false;
    GridCell sideA;
    GridCell sideB;
    switch (direction) {
    case DIR_UP:
        sideA = GridCell(cell.x - 1, cell.y);
        sideB = GridCell(cell.x + 1, cell.y);
        break;
    case DIR_RIGHT:
        sideA = GridCell(cell.x, cell.y - 1);
        sideB = GridCell(cell.x, cell.y + 1);
        break;
    case DIR_DOWN:
        sideA = GridCell(cell.x + 1, cell.y);
        sideB = GridCell(cell.x - 1, cell.y);
        break;
    default:
        sideA = GridCell(cell.x, cell.y + 1);
        sideB = GridCell(cell.x, cell.y - 1);
        break;
    }
    auto exists = [&](const GridCell& c) { return c.x >= 0 && c.y >= 0 && c.x < columns && c.y < rows; };
    // Recorded before any clearing, because the result tells whether both sides were solid on
    // arrival. Going up from (5, 5), A is (4, 5) and B is (6, 5); with dirt on both, only A is
    // cleared. Between two rocks nothing is cleared, but the walk goes on.
    const bool solidA = exists(sideA) && isSolid(_materialAt(sideA.x, sideA.y));
    const bool solidB = exists(sideB) && isSolid(_materialAt(sideB.x, sideB.y));
    if (solidA && _materialAt(sideA.x, sideA.y) == RururuvoConstants::MT_DIRT)
        _clearCell(sideA.x, sideA.y);
    else if (solidB && _materialAt(sideB.x, sideB.y) == RururuvoConstants::MT_DIRT)
        _clearCell(sideB.x, sideB.y);
    return solidA && solidB;
}

void World::_considerOutlineForCollision(GridCell cell, const Vector2& start, const Vector2& end, CollisionLayer layer)
{
    MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
    if (info.collisionStatus == CS_EDGE) {
        const Vector2 centre = mGrid->getCellPos(cell);
        // Measures how far from the middle of the segment the point nearest the cell centre lies.
        // A stored 0.1 scores 0.4, an offered 0.6 scores 0.1 and replaces it; a tie keeps the
        // stored one.
        const float stored = std::fabs(0.5f - closestParameter(info.segmentStart, info.segmentEnd, centre));
        const float offered = std::fabs(0.5f - closestParameter(start, end, centre));
        if (!(offered < stored))
            return;
    }
    info.collisionStatus = CS_EDGE;
    info.segmentStart = start;
    info.segmentEnd = end;
    info.collisionLayer = static_cast<uint8_t>(layer);
}

void World::_calculateClosestEdgeCellsForVisBlock(GridCell block)
{
    const int side = 1 << kBlockShift;
    const int x1 = std::min(mGrid->columns, (block.x + 1) * side);
    const int y1 = std::min(mGrid->rows, (block.y + 1) * side);
    for (int y = block.y * side; y < y1; ++y) {
        for (int x = block.x * side; x < x1; ++x) {
            MaterialInfo& info = mMaterialGrid->at(x, y);
            if (info.collisionStatus != CS_INSIDE)
                continue;
            const GridCell found = _getClosestGridCellFromColStatus(GridCell(x, y), 2, CS_EDGE);
            // Getting the cell itself back means none was found. With 40 columns, (3, 2) becomes 3
            // + 40 * 2 = 83.
            info.closestEdgeIndex = found == GridCell(x, y) ? -1 : found.x + mGrid->columns * found.y;
        }
    }
}

} // namespace Rururuvo
