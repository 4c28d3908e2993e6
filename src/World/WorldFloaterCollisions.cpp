/*
 * Separates soft bodies from rigid objects and from one another. Against an object there are two
 * passes: floater points inside the object are moved to its surface, then object vertices inside
 * the floater push back the nearest edge that faces them. Between two floaters, points of the
 * first are resolved against edges of the second. Motion is held as the difference between mPos
 * and mOldPos, so a rigid bounce writes both. Contact with an object can also pop a balloon, light
 * a bomb or press a momentary switch.
 */
#include "World/World.h"

#include "Interactive/Floater.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/SoftContact.h"
#include "Interactive/WaterBalloon.h"

namespace Rururuvo {

using Torvane::Vector2;

namespace {

// The step a rigid contact leaves a moved point with: the relative step
// reflected off the normal, scaled by the floater's world settings.
Vector2 bouncedStep(const Floater& floater, const Vector2& v, const Vector2& n)
{
    const Vector2 r = v - n * (2.0f * v.dot(n));
    const Vector2 t(-n.y, n.x);
    const float k = floater.mCollisionElasticityWorld * r.dot(n) + floater.mCollisionFrictionWorld * r.dot(t);
    return r * k;
}

bool popsOn(const Floater* floater, const InteractiveObject* object)
{
    return floater->mObjectType == InteractiveObject::OT_WATERBALLOON && object->mPopsBalloons;
}

} // namespace

void World::_handleFloaterVsObjectCollision(Floater* floater, InteractiveObject* object)
{
    if (!floater || !object || !floater->mPointMasses)
        return;
    // Both boxes are copies taken on entry, so the quick box tests use these bounds even after
    // points have moved.
    const Torvane::AABB objectBox = object->mAABB;
    const Torvane::AABB floaterBox = floater->mAABB;
    const ObjectKind* kind = _kindOf(object);
    const bool bomb = object->mObjectType == InteractiveObject::OT_BOMB;
    // This can be true only with a non-null kind, which is why press uses kind without testing it
    // again.
    const bool momentary = object->mObjectType == InteractiveObject::OT_SWITCH && kind && kind->isMomentarySwitch &&
                           kind->isMomentarySwitch(object);
    const Vector2 objectStep = object->mVelocity * SOFT_CONTACT_STEP;
    auto lightBomb = [&]() {
        if (bomb && kind && kind->setToExplode)
            kind->setToExplode(object, false);
    };
    auto press = [&](const Vector2& point) {
        if (momentary && kind->triggerMomentary)
            kind->triggerMomentary(object, point);
    };

    std::vector<Torvane::Particle>& points = floater->mPointMasses->mParticles;
    for (Torvane::Particle& p : points) {
        int shape = -1;
        if (!objectBox.contains(p.mPos) || !object->contains(p.mPos, shape))
            continue;
        // The pop comes before the bomb and switch steps and ends the call, so a popping balloon
        // neither lights nor presses the object.
        if (popsOn(floater, object)) {
            static_cast<WaterBalloon*>(floater)->doPop(WaterBalloon::WBCR_OBJECT);
            return;
        }
        lightBomb();
        Vector2 closest, normal;
        object->getClosestPointOnShape(p.mPos, shape, closest, normal);
        // A negative mVacuumShapeIndex means there is no vacuum shape. Points inside the vacuum
        // shape are not moved to the surface: they get the vacuum force while it is on and keep
        // their place while it is off.
        if (object->mVacuumShapeIndex < 0 || object->mVacuumShapeIndex != shape) {
            const Vector2 v = (p.mPos - p.mOldPos) - objectStep;
            p.mPos = closest;
            p.mOldPos = closest - bouncedStep(*floater, v, normal);
        } else if (object->mVacuumOn) {
            object->applyVacuumForce(&p);
        }
        floater->_updateGlobalShape(false);
        press(closest);
    }

    const int edges = static_cast<int>(points.size());
    // The point pass misses a corner that pokes in between two floater points, so the object's
    // vertices are tested against the floater as well.
    for (size_t j = 0; j < object->mGlobalShapes.size(); ++j) {
        if (static_cast<int>(j) == object->mVacuumShapeIndex)
            continue;
        for (size_t k = 0; k < object->mGlobalShapes[j].size(); ++k) {
            const Vector2 q = object->mGlobalShapes[j][k];
            int shape = -1;
            if (!floaterBox.contains(q) || !floater->contains(q, shape))
                continue;
            if (popsOn(floater, object)) {
                static_cast<WaterBalloon*>(floater)->doPop(WaterBalloon::WBCR_OBJECT);
                return;
            }
            lightBomb();
            const Vector2 vertexNormal =
                object->getShapePointNormal(static_cast<unsigned int>(j), static_cast<unsigned int>(k));
            float best = 10000.0f;
            int edge = -1;
            Vector2 normal, closest;
            for (int m = 0; m < edges; ++m) {
                Vector2 edgePoint, edgeNormal;
                float t = 0.0f;
                const float d = floater->getClosestPointOnEdge(q, shape, m, edgePoint, edgeNormal, t);
                // Only an edge whose normal opposes the vertex normal qualifies. For a vertex
                // normal of (0, 1), an edge normal of (0, -1) gives -1 and is accepted, while (0,
                // 1) gives 1 and is passed over even if it is closer.
                if (d < best && edgeNormal.dot(vertexNormal) < 0.0f) {
                    best = d;
                    normal = edgeNormal;
                    closest = edgePoint;
                    edge = m;
                }
            }
            // No edge faces the vertex: it waits for a frame that has one.
            if (edge < 0)
                continue;
            Torvane::Particle& a = points[static_cast<size_t>(edge)];
            // The outline is closed: with 12 points, edge 11 joins point 11 to point 0.
            Torvane::Particle& b = points[static_cast<size_t>((edge + 1) % edges)];
            const Vector2 v = ((a.mPos - a.mOldPos) + (b.mPos - b.mOldPos)) * 0.5f - objectStep;
            const Vector2 step = bouncedStep(*floater, v, normal);
            // Both ends shift by the full depth and share one step, so the edge moves without
            // turning. mPos has to change first because mOldPos is derived from it.
            a.mPos -= normal * best;
            b.mPos -= normal * best;
            a.mOldPos = a.mPos - step;
            b.mOldPos = b.mPos - step;
            floater->_updateGlobalShape(false);
            press(closest);
        }
    }
}

// Works one way only: a's points are tested against b's outline, using a's elasticity and
// friction. Full contact needs a second call with the arguments swapped.
void World::_handleFloaterVsFloaterCollision(Floater* a, Floater* b)
{
    if (!a || !b || !a->mPointMasses || !b->mPointMasses)
        return;
    const Torvane::AABB box = b->mAABB;
    std::vector<Torvane::Particle>& edgePoints = b->mPointMasses->mParticles;
    const int edges = static_cast<int>(edgePoints.size());
    for (Torvane::Particle& p : a->mPointMasses->mParticles) {
        int shape = -1;
        if (!box.contains(p.mPos) || !b->contains(p.mPos, shape))
            continue;
        Vector2 closest, normal;
        int edge = 0;
        float t = 0.0f;
        const float depth = b->getClosestPointOnShape(p.mPos, shape, closest, normal, edge, t);
        // Keeps edge inside b's point list before it is used as an index.
        if (edge >= edges)
            continue;
        SoftContact::resolve(p.mPos, p.mOldPos, p.mMass, edgePoints[static_cast<size_t>(edge)],
                             edgePoints[static_cast<size_t>((edge + 1) % edges)], depth, normal, t,
                             a->mCollisionElasticityWorld, a->mCollisionFrictionWorld);
    }
}

} // namespace Rururuvo
