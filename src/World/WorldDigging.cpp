/*
 * Edits and searches the terrain's material grid. Touch handlers only queue events; digging runs
 * through _clearMaterialInCapsule, which finds the cells near a stroke, throws debris and hands
 * each cell to _clearCell. That and the painting in _plopOntoGrid3x3 report changed cells to
 * _flagCellForRedraw, which marks the visual blocks to rebuild, so a new way of changing a
 * material must do the same. The remaining methods are const lookups that scan around a cell or
 * along a line and return the starting cell when nothing matches.
 */
#include "World/World.h"

#include "Interactive/InteractiveObject.h"
#include "Sound/SoundManager.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr int kBlockShift = RururuvoConstants::VIS_BLOCK_SHIFT_SIZE;
// Masks out a cell's position within its block, while the shift gives the block's index.
constexpr int kBlockMask = (1 << kBlockShift) - 1;
// A cell this near a block border also flags the neighbouring block: the
// outline strips reach across the border.
constexpr int kNearLowBorder = 10;
constexpr int kNearHighBorder = 22;

// rand() % 10001, the draw the debris formulas scale.
float draw10001()
{
    return static_cast<float>(Random::next() % 10001);
}

} // namespace

void World::handleTouchDown(int fingerID, const Vector2& position)
{
    // A press has no travel, so both positions of the event are the same point; a release is
    // stored likewise.
    mTouchEvents.push_back(TouchEvent{TET_DOWN, fingerID, position, position});
}

void World::handleTouchMoved(int fingerID, const Vector2& fromPosition, const Vector2& toPosition)
{
    mTouchEvents.push_back(TouchEvent{TET_MOVED, fingerID, fromPosition, toPosition});
}

void World::handleTouchUp(int fingerID, const Vector2& position)
{
    mTouchEvents.push_back(TouchEvent{TET_UP, fingerID, position, position});
}

std::vector<int> World::_clearMaterialInCapsule(const Vector2& from, const Vector2& to)
{
    // Fills in the standard touch radius and diggable materials, with debris and sounds on, and
    // leaves snapToCorners at its default.
    return _clearMaterialInCapsule(from, to, RururuvoConstants::TOUCH_RADIUS, mDiggableMaterials, true, true);
}

std::vector<int> World::_clearMaterialInCapsule(const Vector2& fromPosition, const Vector2& toPosition, float radius,
                                                std::vector<int> materials, bool showDebris, bool playSounds,
                                                bool snapToCorners)
{
    // Gathers each cleared material once, in the order it is first met, so callers learn what was
    // dug but not how much.
    std::vector<int> cleared;
    if (!mGrid || !mMaterialGrid)
        return cleared;

    Vector2 from = fromPosition;
    Vector2 to = toPosition;
    const Vector2 halfCell = mGrid->absCellSize * 0.5f;
    if (snapToCorners) {
        // Shifting by half a cell before the lookup and back afterwards puts the ends half a cell
        // off a cell position on both axes.
        from = mGrid->getCellPos(mGrid->getCellForPos(from + halfCell)) - halfCell;
        to = mGrid->getCellPos(mGrid->getCellForPos(to + halfCell)) - halfCell;
    }

    // A radius from content may be anything: the reach never goes past the
    // grid, and one that is not a number reaches nothing.
    const float cells = std::ceil(radius / std::max(mGrid->absCellSize.x, mGrid->absCellSize.y));
    // The limit is applied before the cast because converting a float beyond the range of int is
    // undefined. A radius of 2.5 with cells of side 1 reaches 3 cells.
    const int reach = cells > 0.0f ? static_cast<int>(std::min(cells, static_cast<float>(mGrid->columns + mGrid->rows)))
                                   : 0;
    const GridCell a = mGrid->getCellForPos(from);
    const GridCell b = mGrid->getCellForPos(to);
    // Clamping keeps the loops inside the grid. Should both ends lie further outside than the
    // reach, x0 passes x1 or y0 passes y1 and no cell is visited.
    const int x0 = std::max(0, std::min(a.x, b.x) - reach);
    const int x1 = std::min(mGrid->columns - 1, std::max(a.x, b.x) + reach);
    const int y0 = std::max(0, std::min(a.y, b.y) - reach);
    const int y1 = std::min(mGrid->rows - 1, std::max(a.y, b.y) + reach);

    Vector2 direction = to - from;
    const float length = direction.length();
    // A tap has no direction to normalise; t then stays at practically zero and the capsule
    // shrinks to a circle around the start.
    if (length > 1e-8f)
        direction /= length;
    const float strokeLengthSqr = (to - from).lengthSquared();

    bool clearedAny = false;
    bool hitRock = false;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            const Vector2 centre = mGrid->getCellPos(GridCell(x, y));
            const Vector2 offset = centre - from;
            // Finds the point of the stroke closest to the cell. For a stroke from (0, 0) to (4,
            // 0) and a cell at (6, 1), t is cut from 6 to 4, the remainder is (2, 1) with square
            // 5, and a radius of 2 leaves the cell alone because 5 is not below 4.
            const float t = std::max(std::min(direction.dot(offset), length), 0.0f);
            if ((offset - direction * t).lengthSquared() >= radius * radius)
                continue;
            const int material = _materialAt(x, y);
            if (std::find(materials.begin(), materials.end(), material) == materials.end())
                continue;
            if (std::find(cleared.begin(), cleared.end(), material) == cleared.end())
                cleared.push_back(material);
            // Debris depends on the material, so it is thrown before the cell is emptied.
            // Materials other than dirt and rock vanish without any.
            if (material == RururuvoConstants::MT_DIRT) {
                _throwDebris(centre, from, strokeLengthSqr, false, showDebris);
            } else if (isRock(material)) {
                _throwDebris(centre, from, strokeLengthSqr, true, showDebris);
                hitRock = true;
            }
            _clearCell(x, y);
            clearedAny = true;
        }
    }

    // Sounds need both flags. Clearing without rock plays a single sound for a tap and resumes the
    // dig sound for a stroke, while a stroke that clears nothing pauses it. Hitting rock leaves
    // mDigSound as it was and resumes the separate loop instead.
    if (playSounds && showDebris) {
        if (clearedAny && !hitRock) {
            if (from == to)
                Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(0, 1.0f, 1.0f);
            else if (mDigSound)
                mDigSound->resume();
        } else if (!clearedAny) {
            if (mDigSound && mDigSound->getState() == Torvane::SoundEffectInstance::SS_PLAYING)
                mDigSound->pause();
        }
        if (hitRock) {
            // Each further hit on rock sets the timer back to its full value.
            mDigLoopSoundTimer = 0.25f;
            if (mDigLoopSound)
                mDigLoopSound->resume();
        }
    }

    // The box spans the whole searched range, not just the capsule, and the check follows the
    // clearing so that it sees the emptied cells. It runs even if nothing was cleared.
    Torvane::AABB digBox;
    digBox.expandToInclude(mGrid->getCellPos(GridCell(x0, y0)));
    digBox.expandToInclude(mGrid->getCellPos(GridCell(x1, y1)));
    for (size_t i = 0; i < mObjects.size(); ++i)
        if (mObjects[i]->mObjectType == InteractiveObject::OT_COLLECTIBLE && mObjects[i]->mAABB.intersects(digBox))
            _collectibleIsRevealedCheck(mObjects[i]);
    return cleared;
}

void World::_throwDebris(const Vector2& centre, const Vector2& from, float strokeLengthSqr, bool rock, bool showDebris)
{
    // One in this many cells throws a piece; rock keeps 14.
    int chance = 14;
    if (!rock) {
        // Fast strokes throw dirt up to twice as often.
        const float k = (strokeLengthSqr - 100.0f) * 0.005f;
        // A squared stroke length up to 100 gives one in 10; 200 gives k = 0.5 and 7.5, cut to 7;
        // from 300 on it stays at 5.
        chance = k <= 0.0f ? 10 : static_cast<int>(10.0f - 5.0f * std::min(k, 1.0f));
    }
    if (Random::next() % chance != 0)
        return;

    Vector2 previous;
    float side;
    int texture;
    if (rock) {
        Vector2 away = centre - from;
        const float length = away.length();
        if (length > 1e-8f)
            away /= length;
        // One unit beyond the cell as seen from the stroke's start. If the two coincide, away
        // stays near zero and the previous position equals the centre.
        previous = centre + away;
        side = 3.0f + 0.00005f * draw10001();
        // Rock takes frames 17 to 22, dirt 0 to 16.
        texture = 17 + Random::next() % 6;
    } else {
        const float dx = -0.1f + 0.00002f * draw10001();
        const float dy = -0.075f + 0.000003f * draw10001();
        previous = centre + Vector2(dx, dy);
        side = 2.0f + 0.00005f * draw10001();
        texture = Random::next() % 17;
    }
    const float angle = static_cast<float>(Random::next() % 360) * kDegreesToRadians;
    const float lifetime = 0.25f + 0.000075f * draw10001();
    // Between 30 and 59 degrees, in radians, turned either way with even odds.
    float spin = static_cast<float>(30 + Random::next() % 30) * kDegreesToRadians;
    if ((Random::next() & 1) == 0)
        spin = -spin;

    // Tested after the draws on purpose of order: hidden debris uses up as many random numbers as
    // shown debris, so later draws do not depend on the flag.
    if (!showDebris || !mEffectParticles)
        return;
    int index = -1;
    mEffectParticles->addParticle(0.5f, centre, previous, angle, Vector2(side, side), Vector2(0, 0), Vector2(0, 0),
                                  lifetime, spin, texture, index);
}

void World::_clearCell(int x, int y)
{
    // The old material decides which decoration map to clean, so the dot is erased before the
    // material is overwritten. Collision and edge data are reset along with it, as an open cell
    // has no outline.
    MaterialInfo& info = mMaterialGrid->at(x, y);
    if (info.material == RururuvoConstants::MT_ALGAE)
        mAlgaeDots.erase(GridCell(x, y));
    else if (info.material == RururuvoConstants::MT_COAL)
        mCoalDots.erase(GridCell(x, y));
    info.material = RururuvoConstants::MT_EMPTY;
    info.collisionStatus = CS_OPEN;
    info.smoothingEdges = 0;
    info.outlineEdges = 0;
    info.collisionEdges = 0;
    _flagCellForRedraw(GridCell(x, y));
}

void World::_flagCellForRedraw(GridCell cell)
{
    if (!mDirtyBlocks)
        return;
    const int bx = cell.x >> kBlockShift;
    const int by = cell.y >> kBlockShift;
    const int inX = cell.x & kBlockMask;
    const int inY = cell.y & kBlockMask;
    // Decides per axis whether a neighbour is affected. A cell at 5 across and 25 down within its
    // block gives dx = -1 and dy = 1, so its own block, two side neighbours and the diagonal one
    // between them are flagged, as far as they exist.
    const int dx = inX <= kNearLowBorder ? -1 : (inX >= kNearHighBorder ? 1 : 0);
    const int dy = inY <= kNearLowBorder ? -1 : (inY >= kNearHighBorder ? 1 : 0);
    const bool sideX = dx != 0 && bx + dx >= 0 && bx + dx < mDirtyBlocks->width;
    const bool sideY = dy != 0 && by + dy >= 0 && by + dy < mDirtyBlocks->height;
    if (bx < 0 || by < 0 || bx >= mDirtyBlocks->width || by >= mDirtyBlocks->height)
        return;
    mDirtyBlocks->at(bx, by) = 1;
    if (sideX)
        mDirtyBlocks->at(bx + dx, by) = 1;
    if (sideY)
        mDirtyBlocks->at(bx, by + dy) = 1;
    if (sideX && sideY)
        mDirtyBlocks->at(bx + dx, by + dy) = 1;
}

// Paints a patch of up to nine cells and then bridges narrow gaps around it. Occupied cells keep
// their material, and painting sets the material and the redraw flag but leaves the cell's
// collision and edge fields as they are.
void World::_plopOntoGrid3x3(RururuvoConstants::MaterialType material, int x, int y)
{
    if (!mMaterialGrid || !_inGrid(x, y))
        return;
    const int columns = mGrid->columns;
    const int rows = mGrid->rows;
    auto paint = [&](int cx, int cy) {
        MaterialInfo& info = mMaterialGrid->at(cx, cy);
        if (info.material != RururuvoConstants::MT_EMPTY)
            return;
        info.material = static_cast<uint8_t>(material);
        _flagCellForRedraw(GridCell(cx, cy));
    };
    for (int cy = std::max(0, y - 1); cy <= std::min(rows - 1, y + 1); ++cy)
        for (int cx = std::max(0, x - 1); cx <= std::min(columns - 1, x + 1); ++cx)
            paint(cx, cy);

    // One-cell gaps between the patch and solid ground close.
    auto solid = [&](int dx, int dy) { return _materialAt(x + dx, y + dy) != RururuvoConstants::MT_EMPTY; };
    // Three cells of room keep the probe at distance three inside the grid; with 10 columns, x may
    // be at most 6 for the right side.
    const bool roomLeft = x >= 3;
    const bool roomRight = x < columns - 3;
    const bool roomUp = y >= 3;
    const bool roomDown = y < rows - 3;
    // For a patch centred on (10, 10), ground at (10, 7) fills the gap cell (10, 8).
    if (roomUp && solid(0, -3))
        paint(x, y - 2);
    if (roomDown && solid(0, 3))
        paint(x, y + 2);
    if (roomLeft && solid(-3, 0))
        paint(x - 2, y);
    if (roomRight && solid(3, 0))
        paint(x + 2, y);
    // Handles the four corners the same way by mirroring the offsets, each only where both of its
    // sides have room.
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            if (!(sx < 0 ? roomLeft : roomRight) || !(sy < 0 ? roomUp : roomDown))
                continue;
            if (solid(3 * sx, sy))
                paint(x + 2 * sx, y + sy);
            if (solid(3 * sx, 2 * sy) || solid(2 * sx, 3 * sy))
                paint(x + 2 * sx, y + 2 * sy);
            if (solid(sx, 3 * sy))
                paint(x + sx, y + 2 * sy);
        }
    }
}

RururuvoConstants::MaterialType World::getMaterialForPosition(const Vector2& position) const
{
    if (!mGrid || !mMaterialGrid)
        return RururuvoConstants::MT_EMPTY;
    const GridCell cell = mGrid->getCellForPos(position);
    return static_cast<RururuvoConstants::MaterialType>(_materialAt(cell.x, cell.y));
}

// Stops at the first match while scanning the square of cells around the position, corners
// included: a reach of 2 looks at up to 25 cells.
bool World::_isMaterialInCircle(const Vector2& position, float radius, int material) const
{
    if (!mGrid || !mMaterialGrid)
        return false;
    // A radius from content may be anything: the reach never goes past the
    // grid, and one that is not a number reaches nothing.
    const float cells = std::ceil(radius / std::max(mGrid->absCellSize.x, mGrid->absCellSize.y));
    const int reach = cells > 0.0f ? static_cast<int>(std::min(cells, static_cast<float>(mGrid->columns + mGrid->rows)))
                                   : 0;
    const GridCell cell = mGrid->getCellForPos(position);
    for (int x = std::max(0, cell.x - reach); x <= std::min(mGrid->columns - 1, cell.x + reach); ++x)
        for (int y = std::max(0, cell.y - reach); y <= std::min(mGrid->rows - 1, cell.y + reach); ++y)
            if (_materialAt(x, y) == material)
                return true;
    return false;
}

// Tests square rings from the inside out and returns the first match; the starting cell itself is
// not tested. Rows go by rising y, the end rows from the middle outwards with the right side
// first, so ties within a ring are settled by this order and not by straight distance. Ring 1
// tests (0, -1), (1, -1), (-1, -1), (1, 0), (-1, 0) and then the row at 1. Callers must have
// checked mMaterialGrid.
template <typename Matches>
GridCell World::_searchRings(const GridCell& cell, int rings, Matches matches) const
{
    auto test = [&](int x, int y) { return _inGrid(x, y) && matches(mMaterialGrid->at(x, y)); };
    for (int r = 1; r <= rings; ++r) {
        for (int y = cell.y - r; y <= cell.y + r; ++y) {
            if (y == cell.y - r || y == cell.y + r) {
                if (test(cell.x, y))
                    return GridCell(cell.x, y);
                for (int step = 1; step <= r; ++step) {
                    if (test(cell.x + step, y))
                        return GridCell(cell.x + step, y);
                    if (test(cell.x - step, y))
                        return GridCell(cell.x - step, y);
                }
            } else {
                if (test(cell.x + r, y))
                    return GridCell(cell.x + r, y);
                if (test(cell.x - r, y))
                    return GridCell(cell.x - r, y);
            }
        }
    }
    return cell;
}

GridCell World::_getClosestGridCell(const GridCell& cell, int radius, int material) const
{
    // The radius is exclusive: 3 searches rings 1 and 2, and anything below 2 leaves no ring to
    // search.
    const int limit = std::min(radius, RururuvoConstants::GRID_NEAREST_SEARCH_MAX_RADIUS);
    if (limit < 2 || !mMaterialGrid)
        return cell;
    return _searchRings(cell, limit - 1, [material](const MaterialInfo& info) { return info.material == material; });
}

GridCell World::_getClosestGridCellFromColStatus(const GridCell& cell, int radius, CollisionStatus status) const
{
    const int limit = std::min(radius, RururuvoConstants::GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS);
    if (limit < 2 || !mMaterialGrid)
        return cell;
    return _searchRings(cell, limit - 1,
                        [status](const MaterialInfo& info) { return info.collisionStatus == status; });
}

// Walks from one cell towards the other in steps of one cell length, the start included, and
// returns the first cell of the material. Equal ends return early, which also keeps the division
// by length below valid.
GridCell World::_getClosestGridCellAlongPath(const GridCell& from, const GridCell& to, int material) const
{
    if (from == to || !mMaterialGrid)
        return from;
    const Vector2 start(static_cast<float>(from.x), static_cast<float>(from.y));
    const Vector2 delta(static_cast<float>(to.x - from.x), static_cast<float>(to.y - from.y));
    const float length = delta.length();
    const int steps = std::min(static_cast<int>(length), RururuvoConstants::GRID_NEAREST_SEARCH_MAX_PATH_LENGTH);
    // Rounds halves upwards for either sign: 2.5 becomes 3 and -0.5 becomes 0, so the path falls
    // on cells the same way on both sides of zero.
    auto round = [](float value) {
        const float whole = std::floor(value);
        return static_cast<int>(whole) + (value - whole >= 0.5f ? 1 : 0);
    };
    for (int t = 0; t <= steps; ++t) {
        // A path of (2, 1) has length 2.24 and two steps; the last lands on (1.79, 0.89) and
        // rounds to the end cell.
        const Vector2 p = start + delta * (static_cast<float>(t) / length);
        const int x = round(p.x);
        const int y = round(p.y);
        if (_inGrid(x, y) && _materialAt(x, y) == material)
            return GridCell(x, y);
    }
    return from;
}

} // namespace Rururuvo
