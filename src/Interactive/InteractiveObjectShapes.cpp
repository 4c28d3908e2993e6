/*
 * Keeps world-space copies of an object's polygons and answers geometric questions about them:
 * containment, nearest edge, ray hits, overlap and particle collision. updateShapes sizes the
 * copies, and _updateGlobalShape refills them and the bounding box from the local shapes and the
 * world transform. The queries read the copies as they stand and do not refresh them, so a moved
 * object must be updated first. Particle collision builds on the nearest-edge search and passes
 * particles on to the vacuum force where that applies.
 */
#include "Interactive/InteractiveObject.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Math/VectorTools.h"

#include <cmath>

namespace Rururuvo {

// Scales first, then rotates, then moves: (1, 0) at scale 2, a quarter turn and position (5, 5)
// ends at (5, 7). The output must already have its size, since vertices beyond the shorter list
// are skipped.
void InteractiveObject::_transformVertices(const Polygon& local, const Torvane::Vector2& position, float angle,
                                           const Torvane::Vector2& scale, Polygon& out)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t k = 0; k < local.size() && k < out.size(); ++k) {
        const float x = scale.x * local[k].x;
        const float y = scale.y * local[k].y;
        out[k] = position + Torvane::Vector2(x * c - y * s, x * s + y * c);
    }
}

void InteractiveObject::_updateGlobalShape(bool force)
{
    if (!force && !mTransformDirty && !mWorldPosDirty && !mWorldScaleDirty && !mWorldAngleDirty)
        return;
    mTransformDirty = false;
    mAABB.clear();
    const Torvane::Vector2 position = getWorldPosition();
    const float angle = getWorldAngle();
    const Torvane::Vector2 scale = getWorldScale();
    for (size_t i = 0; i < mShapes.size() && i < mGlobalShapes.size(); ++i) {
        // The vacuum keeps the polygon of its last ray cast until the next one.
        const bool keepVacuum = static_cast<int>(i) == mVacuumShapeIndex && mVacuumOn && !force;
        if (!keepVacuum) {
            mGlobalShapes[i].resize(mShapes[i].size());
            _transformVertices(mShapes[i], position, angle, scale, mGlobalShapes[i]);
        }
        // A vacuum polygon that was kept still has to be counted, because the box was emptied
        // above.
        for (const Torvane::Vector2& v : mGlobalShapes[i])
            mAABB.expandToInclude(v);
    }
    // Only an object without shapes takes its box from its sprites, background ones included.
    if (!mShapes.empty())
        return;
    for (int list = 0; list < 2; ++list) {
        for (SpriteInfo& info : list == 0 ? mBackgroundSprites : mSprites) {
            const Torvane::Vector2 half = info.sprite->getCurrentSize() * info.sprite->getWorldScale() * 0.5f;
            const Torvane::Vector2 centre = info.sprite->getWorldPosition();
            mAABB.expandToInclude(centre - half);
            mAABB.expandToInclude(centre + half);
        }
    }
}

void InteractiveObject::updateShapes()
{
    // Has to run after the local shapes change in number. The forced update also puts the vacuum
    // back to its full, uncut polygon.
    mGlobalShapes.clear();
    for (const Polygon& shape : mShapes)
        mGlobalShapes.push_back(Polygon(shape.size(), Torvane::Vector2(0.0f, 0.0f)));
    _updateGlobalShape(true);
}

bool InteractiveObject::shapeContains(const Torvane::Vector2& p, int shapeIndex) const
{
    if (shapeIndex < 0 || shapeIndex >= static_cast<int>(mGlobalShapes.size()))
        return false;
    const Polygon& shape = mGlobalShapes[shapeIndex];
    // Counts how often the outline winds round the point, so either vertex order works. An edge
    // includes its lower end but not its upper one, which keeps a vertex level with the point from
    // counting twice. For the square (0,0), (1,0), (1,1), (0,1) and the point (0.5, 0.5), only the
    // right edge counts and the result is 1.
    int winding = 0;
    for (size_t i = 0; i < shape.size(); ++i) {
        const Torvane::Vector2& a = shape[i];
        const Torvane::Vector2& b = shape[(i + 1) % shape.size()];
        const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0f)
                ++winding;
        } else if (b.y <= p.y && side < 0.0f) {
            --winding;
        }
    }
    return winding != 0;
}

bool InteractiveObject::contains(const Torvane::Vector2& p, int& shapeIndex) const
{
    // Where shapes overlap, the lowest index is reported.
    for (size_t i = 0; i < mGlobalShapes.size(); ++i) {
        if (shapeContains(p, static_cast<int>(i))) {
            shapeIndex = static_cast<int>(i);
            return true;
        }
    }
    shapeIndex = -1;
    return false;
}

float InteractiveObject::getClosestPointOnEdge(const Torvane::Vector2& p, const Polygon& shape, int edge,
                                               Torvane::Vector2& point, Torvane::Vector2& normal, float& t) const
{
    // The outputs are set before the checks, so a bad edge index leaves zeros and not old values.
    point = Torvane::Vector2(0.0f, 0.0f);
    normal = Torvane::Vector2(0.0f, 0.0f);
    t = 0.0f;
    if (shape.empty() || edge < 0 || edge >= static_cast<int>(shape.size()))
        return NO_EDGE_DISTANCE;
    const Torvane::Vector2& a = shape[edge];
    const Torvane::Vector2& b = shape[(edge + 1) % shape.size()];
    Torvane::Vector2 dir = b - a;
    const float len = dir.length();
    // A zero-length edge keeps a zero direction, which makes s 0 and the answer its first end,
    // with a zero normal.
    if (len > MIN_LENGTH)
        dir = dir / len;
    // Lies to the left of the edge direction, so the vertex order decides which side it faces: (0,
    // 0) to (4, 0) gives (0, 1).
    normal = Torvane::Vector2(-dir.y, dir.x);
    const Torvane::Vector2 toP = p - a;
    const float s = dir.dot(toP);
    if (s <= 0.0f) {
        point = a;
        return toP.length();
    }
    if (s >= len) {
        point = b;
        t = 1.0f;
        return (p - b).length();
    }
    // The point projects inside the edge. For (1, 3) against (0, 0) to (4, 0), s is 1, t is 0.25,
    // the nearest point is (1, 0) and the distance is 3.
    point = a + dir * s;
    t = s / len;
    return std::fabs(dir.x * toP.y - dir.y * toP.x);
}

float InteractiveObject::getClosestPointOnEdge(const Torvane::Vector2& p, int shapeIndex, int edge,
                                               Torvane::Vector2& point, Torvane::Vector2& normal, float& t) const
{
    // Stands in for a bad shape index, so the overload above takes its early exit and zeroes the
    // outputs.
    static const Polygon kEmpty;
    const bool valid = shapeIndex >= 0 && shapeIndex < static_cast<int>(mGlobalShapes.size());
    return getClosestPointOnEdge(p, valid ? mGlobalShapes[shapeIndex] : kEmpty, edge, point, normal, t);
}

float InteractiveObject::getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                                Torvane::Vector2& normal, int& edge, float& t) const
{
    point = Torvane::Vector2(0.0f, 0.0f);
    normal = Torvane::Vector2(0.0f, 0.0f);
    edge = 0;
    t = 0.0f;
    float best = NO_EDGE_DISTANCE;
    if (shapeIndex < 0 || shapeIndex >= static_cast<int>(mGlobalShapes.size()))
        return best;
    const Polygon& shape = mGlobalShapes[shapeIndex];
    for (size_t i = 0; i < shape.size(); ++i) {
        Torvane::Vector2 edgePoint, edgeNormal;
        float edgeT = 0.0f;
        const float d = getClosestPointOnEdge(p, shape, static_cast<int>(i), edgePoint, edgeNormal, edgeT);
        // On a tie, as at a corner shared by two edges, the lower edge index keeps its place and
        // supplies the normal.
        if (d < best) {
            best = d;
            point = edgePoint;
            normal = edgeNormal;
            edge = static_cast<int>(i);
            t = edgeT;
        }
    }
    return best;
}

float InteractiveObject::getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                                Torvane::Vector2& normal, int& edge) const
{
    float t = 0.0f;
    return getClosestPointOnShape(p, shapeIndex, point, normal, edge, t);
}

float InteractiveObject::getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                                Torvane::Vector2& normal) const
{
    int edge = 0;
    float t = 0.0f;
    return getClosestPointOnShape(p, shapeIndex, point, normal, edge, t);
}

float InteractiveObject::getClosestPoint(const Torvane::Vector2& p, Torvane::Vector2& point,
                                         Torvane::Vector2& normal) const
{
    point = Torvane::Vector2(0.0f, 0.0f);
    normal = Torvane::Vector2(0.0f, 0.0f);
    float best = NO_EDGE_DISTANCE;
    // The vacuum polygon takes part here like the others, unlike in rayIntersect.
    for (size_t i = 0; i < mGlobalShapes.size(); ++i) {
        Torvane::Vector2 shapePoint, shapeNormal;
        const float d = getClosestPointOnShape(p, static_cast<int>(i), shapePoint, shapeNormal);
        if (d < best) {
            best = d;
            point = shapePoint;
            normal = shapeNormal;
        }
    }
    return best;
}

bool InteractiveObject::rayIntersect(const Torvane::Vector2& from, const Torvane::Vector2& to, float& distance,
                                     Torvane::Vector2& hitPoint)
{
    const float total = (to - from).length();
    // Without a hit the caller gets the far end and the full length. A crossing exactly at the far
    // end is no hit either, as it is not nearer than that.
    hitPoint = to;
    float best = total;
    bool hit = false;
    for (size_t i = 0; i < mGlobalShapes.size(); ++i) {
        // The vacuum is an area of force and must not stop a ray.
        if (static_cast<int>(i) == mVacuumShapeIndex)
            continue;
        const Polygon& shape = mGlobalShapes[i];
        for (size_t k = 0; k < shape.size(); ++k) {
            Torvane::Vector2 crossing;
            float u = 0.0f, v = 0.0f;
            if (!Torvane::VectorTools::lineIntersect(from, to, shape[k], shape[(k + 1) % shape.size()], crossing, u,
                                                     v))
                continue;
            // u is the fraction of the way along the ray: 0.3 on a ray of length 10 is a distance
            // of 3.
            if (u * total < best) {
                best = u * total;
                hitPoint = crossing;
                hit = true;
            }
        }
    }
    distance = best;
    return hit;
}

bool InteractiveObject::intersects(InteractiveObject* other)
{
    // Only the positions move the vertices here, never rotation or scale:
    // a coarse overlap test the callers rely on as it is.
    for (int side = 0; side < 2; ++side) {
        // Both directions are needed: when one object lies wholly inside the other, only the inner
        // one has vertices within the other.
        InteractiveObject* self = side == 0 ? this : other;
        InteractiveObject* against = side == 0 ? other : this;
        const Torvane::Vector2 offset = self->getWorldPosition();
        for (const Polygon& shape : self->mShapes) {
            for (const Torvane::Vector2& v : shape) {
                const Torvane::Vector2 p = v + offset;
                int index = -1;
                if (against->mAABB.contains(p) && against->contains(p, index))
                    return true;
            }
        }
    }
    return false;
}

void InteractiveObject::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                            bool& removeParticle)
{
    removeParticle = false;
    _handleCollision(fluids, particle, shapeIndex);
}

void InteractiveObject::_handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex)
{
    Torvane::FluidParticleSet* set = fluids ? fluids->getParticlesForFluid(particle.fluidType) : nullptr;
    if (!set || particle.index < 0 || particle.index >= static_cast<int>(set->mParticles.size()))
        return;
    auto& record = set->mParticles[particle.index];
    const bool vacuumWorks = mVacuumShapeIndex >= 0 && mVacuumShapeIndex < static_cast<int>(mGlobalShapes.size()) &&
                             mVacuumOn;
    // Touching the vacuum shape pulls or pushes the particle but never bounces it, and does
    // nothing while the vacuum is off.
    if (shapeIndex == mVacuumShapeIndex) {
        if (vacuumWorks)
            applyVacuumForce(&record);
        return;
    }
    // A particle can strike a solid shape while inside the vacuum, and then it gets both the force
    // and the bounce.
    if (vacuumWorks && shapeContains(record.mPos, mVacuumShapeIndex))
        applyVacuumForce(&record);
    Torvane::Vector2 point, normal;
    getClosestPointOnShape(record.mPos, shapeIndex, point, normal);
    // Speed is not read from a field but taken as the step from the old position, so it must be
    // worked out before mPos is overwritten.
    const Torvane::Vector2 v = record.mPos - record.mOldPos;
    record.mPos = point;
    const float into = v.dot(normal);
    // Already moving along the surface or with the normal: the particle is set on the edge and its
    // old position stays.
    if (into >= 0.0f)
        return;
    // Keeps the speed along the surface and 5% of the speed away from it. With normal (0, 1) and v
    // (3, -2), into is -2, reflected is (3, 2) and bounced is (3, 0.1).
    const Torvane::Vector2 reflected = v - normal * (2.0f * into);
    const Torvane::Vector2 tangent(-normal.y, normal.x);
    const Torvane::Vector2 bounced =
        tangent * reflected.dot(tangent) + normal * (0.05f * reflected.dot(normal));
    // Placing the old position one step behind makes bounced the particle's new speed.
    record.mOldPos = point - bounced;
}

} // namespace Rururuvo
