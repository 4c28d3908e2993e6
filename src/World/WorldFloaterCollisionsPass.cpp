/*
 * Runs the collision passes for the world's objects. The terrain pass bounces each soft body's
 * points off the material grid's line segments, then pushes its edges off terrain points that
 * ended up inside it. The pair pass sends soft bodies to the floater collision handlers and lets
 * teleport star seeds light bombs and remove icy hots. Point motion is the difference between mPos
 * and mOldPos, so changing one without the other changes speed. A separate helper pops balloons
 * caught in a blast.
 */
#include "World/World.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Floater.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::Vector2;

namespace {

constexpr float kDiagonal = 0.70710677f;

// The casts to Floater further down rely on this test, so a type accepted here must derive from
// Floater.
bool isSoftBody(const InteractiveObject* object)
{
    return object->mObjectType == InteractiveObject::OT_FLOATER ||
           object->mObjectType == InteractiveObject::OT_WATERBALLOON;
}

// The outline bounce of the fluids with both parts of the reflected step
// halved; true when the point was moved onto the line.
bool bounceSoftPoint(Torvane::Particle& point, const World::MaterialInfo& segment)
{
    const Vector2 a = segment.segmentStart;
    const Vector2 b = segment.segmentEnd;
    // The normal is the direction from a to b turned 90 degrees: (0, 0) to (10, 0) gives (0, 1).
    // Swapping the segment's ends would push points out on the other side.
    Vector2 n(a.y - b.y, b.x - a.x);
    const float length = (b - a).length();
    if (length > 1e-8f)
        n /= length;
    const Vector2 along(-n.y, n.x);
    const Vector2 p = point.mPos;
    // This distance is signed, so a point any depth behind the line is also brought out in front
    // of it.
    if ((p - a).dot(n) >= RururuvoConstants::PARTICLE_COLLISION_RADIUS)
        return false;
    const Vector2 v = p - point.mOldPos;
    const Vector2 placed = a + n * RururuvoConstants::PARTICLE_COLLISION_RADIUS + along * (p - a).dot(along);
    Vector2 kept = v;
    // A point already moving away keeps its whole step. Otherwise, with n (0, 1), a step of (4,
    // -2) reflects to (4, 2) and is halved to (2, 1).
    if (v.dot(n) <= 0.0f) {
        const Vector2 reflected = v - n * (2.0f * v.dot(n));
        kept = n * (0.5f * reflected.dot(n)) + along * (0.5f * reflected.dot(along));
    }
    point.mPos = placed;
    point.mOldPos = placed - kept;
    return true;
}

// The direction an algae cell's legacy wall faces, from its edge-shape code.
Vector2 algaeWallFacing(int code, const Vector2& centre, const Vector2& objectPosition)
{
    // Codes 1, 2, 4 and 8 face +y, +x, -y and -x. Sums of two neighbours give the diagonal, as 3 =
    // 1 + 2 does, while the opposite pairs 5 and 10 choose the side the object is on.
    switch (code) {
    case 1: return Vector2(0.0f, 1.0f);
    case 2: return Vector2(1.0f, 0.0f);
    case 3: return Vector2(kDiagonal, kDiagonal);
    case 4: return Vector2(0.0f, -1.0f);
    case 5: return objectPosition.y <= centre.y ? Vector2(0.0f, -1.0f) : Vector2(0.0f, 1.0f);
    case 6: return Vector2(kDiagonal, -kDiagonal);
    case 8: return Vector2(-1.0f, 0.0f);
    case 9: return Vector2(-kDiagonal, kDiagonal);
    case 10: return centre.x <= objectPosition.x ? Vector2(1.0f, 0.0f) : Vector2(-1.0f, 0.0f);
    case 12: return Vector2(-kDiagonal, -kDiagonal);
    default: break;
    }
    Vector2 w = objectPosition - centre;
    const float length = w.length();
    if (length > 1e-8f)
        w /= length;
    const Vector2 base = code == 7 ? Vector2(1.0f, 0.0f)
                         : code == 13 ? Vector2(-1.0f, 0.0f)
                         : code == 14 ? Vector2(0.0f, -1.0f)
                                      : Vector2(0.0f, 1.0f);
    // The wall turns toward the object when that is within 90 degrees of the base direction. For
    // code 7, an object toward (0.6, 0.8) gives that direction, and one toward (-1, 0) gives (1,
    // 0).
    return base.dot(w) > 0.0f ? w : base;
}

} // namespace

void World::_resolveSoftBodiesAgainstTerrain()
{
    if (!mGrid || !mMaterialGrid)
        return;
    for (InteractiveObject* object : mObjects) {
        if (!isSoftBody(object))
            continue;
        auto* floater = static_cast<Floater*>(object);
        // A body wholly outside the world is removed if its position is past the left or right
        // side. One above or below is only skipped, except in a bonus level that is not a mystery
        // level, where it is removed too.
        if (!object->mAABB.intersects(mWorldBounds)) {
            const float x = object->getWorldPosition().x;
            if (x < mWorldBounds.Min.x || x > mWorldBounds.Max.x || (mBonusLevel && !mMysteryLevel))
                object->mRemoveMe = true;
            continue;
        }
        if (!floater->mPointMasses)
            continue;
        const bool balloon = object->mObjectType == InteractiveObject::OT_WATERBALLOON;
        bool popOnCoal = false;
        std::vector<Torvane::Particle>& points = floater->mPointMasses->mParticles;
        const size_t live = std::min(points.size(), static_cast<size_t>(floater->mPointMasses->mNumParticles));
        for (size_t i = 0; i < live; ++i) {
            Torvane::Particle& point = points[i];
            if (!mWorldBounds.contains(point.mPos))
                continue;
            const GridCell cell = mGrid->getCellForPos(point.mPos);
            MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
            const bool algae = info.material == RururuvoConstants::MT_ALGAE;
            if (info.material == RururuvoConstants::MT_COAL) {
                // The pop is only noted here and carried out after both loops, so they do not go
                // on working with a popped balloon.
                popOnCoal = popOnCoal || balloon;
                continue;
            }
            if (info.collisionStatus != CS_EDGE && info.collisionStatus != CS_INSIDE && !algae)
                continue;
            const MaterialInfo* segment = &info;
            if (algae && mLegacyBalloonAlgaeCollisions) {
                const Vector2 centre = mGrid->getCellPos(cell);
                const Vector2 u = algaeWallFacing(info.outlineEdges, centre, object->getWorldPosition());
                const float h = std::fabs(mGrid->cellSize.x) * 0.5f;
                // The order of the ends makes bounceSoftPoint's normal equal u. With a cell 8 wide
                // and u (1, 0), they lie at (4, 2) and (4, -2) from the centre. The segment is
                // stored in the grid cell itself, not in a copy.
                info.segmentStart = centre + u * h + Vector2(-u.y, u.x) * (0.5f * h);
                info.segmentEnd = centre + u * h + Vector2(u.y, -u.x) * (0.5f * h);
            } else if (info.collisionStatus == CS_INSIDE) {
                // Inside solid material the cell has no surface to use, so the cell the point came
                // from decides which line it meets.
                const GridCell from = mGrid->getCellForPos(point.mOldPos);
                const MaterialInfo& previous = mMaterialGrid->at(from.x, from.y);
                if (previous.collisionStatus == CS_EDGE) {
                    segment = &previous;
                } else if (previous.collisionStatus == CS_OPEN) {
                    // Coming straight from an open cell, the point goes back to where it was and
                    // loses its step.
                    point.mPos = point.mOldPos;
                    continue;
                } else if (previous.closestEdgeIndex >= 0 &&
                           previous.closestEdgeIndex < mGrid->columns * mGrid->rows) {
                    // closestEdgeIndex counts cells row by row: with 20 columns, 45 is column 5,
                    // row 2.
                    segment = &mMaterialGrid->at(previous.closestEdgeIndex % mGrid->columns,
                                                 previous.closestEdgeIndex / mGrid->columns);
                } else {
                    const Vector2 old = point.mPos;
                    // Moves the point back one step and keeps its speed: position 12 with old
                    // position 10 becomes 10 with 8.
                    point.mPos = point.mOldPos;
                    point.mOldPos = point.mOldPos * 2.0f - old;
                }
            }
            if (bounceSoftPoint(point, *segment))
                floater->_updateGlobalShape(false);
        }

        const int count = static_cast<int>(points.size());
        // Row numbers rise as y falls, so the box's Max.y gives the first row and Min.y the last.
        const GridCell from = mGrid->getCellForPos(Vector2(object->mAABB.Min.x, object->mAABB.Max.y));
        const GridCell to = mGrid->getCellForPos(Vector2(object->mAABB.Max.x, object->mAABB.Min.y));
        for (int y = from.y; y <= to.y; ++y) {
            for (int x = from.x; x <= to.x; ++x) {
                const MaterialInfo& info = mMaterialGrid->at(x, y);
                Vector2 tests[2];
                int tested = 0;
                // The point loop misses terrain that pokes in between two body points. Algae and
                // coal cells are tested by their centre, edge cells by both ends of their segment.
                if (info.material == RururuvoConstants::MT_ALGAE || info.material == RururuvoConstants::MT_COAL) {
                    tests[tested++] = mGrid->getCellPos(GridCell(x, y));
                } else if (info.collisionStatus == CS_EDGE) {
                    tests[tested++] = info.segmentStart;
                    tests[tested++] = info.segmentEnd;
                }
                for (int k = 0; k < tested; ++k) {
                    int shape = -1;
                    if (!object->contains(tests[k], shape))
                        continue;
                    Vector2 closest, normal;
                    int edge = 0;
                    float t = 0.0f;
                    const float depth = object->getClosestPointOnShape(tests[k], shape, closest, normal, edge, t);
                    if (edge >= count)
                        continue;
                    // The two shares add up to the full depth: depth 4 with t 0.25 moves the ends
                    // by 1 and 3. mOldPos stays put, so the push also adds to their speed.
                    points[static_cast<size_t>(edge)].mPos -= normal * (depth * t);
                    points[static_cast<size_t>((edge + 1) % count)].mPos -= normal * (depth * (1.0f - t));
                    floater->_updateGlobalShape(false);
                }
            }
        }
        if (popOnCoal)
            static_cast<WaterBalloon*>(floater)->doPop(WaterBalloon::WBCR_TERRAIN);
    }
}

void World::_resolveObjectPairs()
{
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* a = mObjects[i];
        if (isSoftBody(a)) {
            auto* floater = static_cast<Floater*>(a);
            for (size_t j = 0; j < mObjects.size(); ++j) {
                InteractiveObject* b = mObjects[j];
                if (j == i || !floater->shouldCollideWithInteractiveObject(b))
                    continue;
                if (isSoftBody(b)) {
                    // Each soft pair is handled once, at the higher index: 2 and 5 meet when i is
                    // 5. Both argument orders are then run, since one call tests only one body's
                    // points.
                    if (i < j || !a->mAABB.intersects(b->mAABB))
                        continue;
                    _handleFloaterVsFloaterCollision(floater, static_cast<Floater*>(b));
                    _handleFloaterVsFloaterCollision(static_cast<Floater*>(b), floater);
                } else if (a->mAABB.intersects(b->mAABB)) {
                    _handleFloaterVsObjectCollision(floater, b);
                }
            }
        } else if (a->mObjectType == InteractiveObject::OT_STARSEED &&
                   static_cast<StarSeed*>(a)->mStarType == StarSeed::STARTYPE_TELEPORT) {
            const auto* duck = static_cast<StarSeed*>(a);
            // The waypoint index is checked at both ends before use, so an index outside the list
            // counts as not in flight. Only icy hots depend on this; bombs are lit either way.
            const bool inFlight = duck->mWaypointIndex >= 0 &&
                                  duck->mWaypointIndex < static_cast<int>(duck->mWaypoints.size()) &&
                                  duck->mWaypoints[static_cast<size_t>(duck->mWaypointIndex)].mMoveTime > 0.0f;
            for (size_t j = 0; j < mObjects.size(); ++j) {
                InteractiveObject* b = mObjects[j];
                if (j == i)
                    continue;
                if (b->mObjectType == InteractiveObject::OT_BOMB && a->intersects(b)) {
                    const ObjectKind* kind = _kindOf(b);
                    if (kind && kind->setToExplode)
                        kind->setToExplode(b, true);
                } else if (b->mObjectType == InteractiveObject::OT_ICYHOT && inFlight && !b->mRemoveMe &&
                           a->intersects(b)) {
                    // The object stays in mObjects with its flag set, which keeps the indices of
                    // both loops valid, but its mIcyHots entry goes at once.
                    b->mRemoveMe = true;
                    mIcyHots.erase(std::remove_if(mIcyHots.begin(), mIcyHots.end(),
                                                  [b](const IcyHot* entry) {
                                                      // Comparing raw addresses relies on the
                                                      // InteractiveObject part lying at the very start of
                                                      // an IcyHot.
                                                      return static_cast<const void*>(entry) ==
                                                             static_cast<const void*>(b);
                                                  }),
                                   mIcyHots.end());
                }
            }
        }
    }
}

void World::_killRadiusPopBalloon(InteractiveObject* object, float distance, float killRadius)
{
    // The type test must come before the cast. A balloon exactly at killRadius survives, and one
    // already marked for removal is not popped again.
    if (object->mObjectType == InteractiveObject::OT_WATERBALLOON && distance < killRadius && !object->mRemoveMe)
        static_cast<WaterBalloon*>(object)->doPop(WaterBalloon::WBCR_EXPLOSION);
}

} // namespace Rururuvo
