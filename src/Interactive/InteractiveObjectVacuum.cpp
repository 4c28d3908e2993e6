/*
 * Builds and runs a fan-shaped area that pulls particles in or blows them away. Reading the
 * properties only marks the area as wanted; _buildVaccuum then appends the fan to both shape lists
 * and stores its real index. While it is on, _updateVacuum recasts the rays at intervals, cutting
 * the world-space polygon short at obstacles while the local fan stays whole. In both polygons the
 * first one or two points are the centres and the rest are ray ends, an order that casting and
 * applyVacuumForce depend on.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectPropertyReaders.h"

#include "Graphics/Particles/BaseParticle.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using namespace PropertyReaders;

namespace {

// Marks a vacuum that is asked for but not yet built. The range checks on the index turn it away
// as long as an object has fewer shapes than this.
constexpr int kVacuumRequested = 999;
constexpr int kCastEveryFrames = 5;
// Rays stop this far past what they hit, and never nearer than this.
constexpr float kRayMinimum = 2.0f;
constexpr float kCentreSplit = 0.01f;

// Spreads the first ray casts of successive vacuums over five frames.
int sCounterOffset = 0;

Torvane::Vector2 rotatedDegrees(const Torvane::Vector2& v, float degrees)
{
    const float a = degrees * InteractiveObject::DEGREES_TO_RADIANS;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Torvane::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

Torvane::Vector2 normalised(const Torvane::Vector2& v)
{
    const float length = v.length();
    // A vector too short to divide by comes back unchanged, so a zero vector stays zero.
    return length > InteractiveObject::MIN_LENGTH ? v / length : v;
}

} // namespace

void InteractiveObject::resetVacuumCounter() { sCounterOffset = 0; }

bool InteractiveObject::_vacuumHasTwoCentres() const
{
    // The answer decides how many leading polygon points are centres, so changing the offsets
    // after the build can make the two disagree.
    return (mVacuumCenterOffsetB - mVacuumCenterOffsetA).length() > kCentreSplit;
}

void InteractiveObject::_readVacuumProperties(const Torvane::PropertyList& properties)
{
    int ignore = 0;
    if (readInt(properties, "IgnoreVacuum", ignore) && ignore == 1) {
        // Removing the last shape relies on the vacuum having been appended last. A vacuum that
        // was only requested has no polygon to remove.
        if (mVacuumShapeIndex >= 0 && mVacuumShapeIndex != kVacuumRequested) {
            if (!mShapes.empty())
                mShapes.pop_back();
            if (!mGlobalShapes.empty())
                mGlobalShapes.pop_back();
        }
        mVacuumShapeIndex = -1;
        return;
    }
    static const char* const kTriggers[] = {"VacuumMaxD",     "VacuumForce",         "VacuumMaxForce",
                                            "VacuumOn",       "VacuumFriction",      "VacuumMinAngle",
                                            "VacuumMaxAngle", "VacuumRaycastOffset", "VacuumNumRaycasts"};
    // The other keys, such as VacuumBlows, VacuumBaseAngle or the centre offsets, do not create a
    // vacuum on their own and are then not read.
    if (std::none_of(std::begin(kTriggers), std::end(kTriggers),
                     [&properties](const char* key) { return properties.keyExists(key); }))
        return;

    float reach = mVacuumMaxD;
    if (readFloat(properties, "VacuumMaxD", reach)) {
        // The force divides by the reach.
        if (reach > 0.0f)
            mVacuumMaxD = reach;
        else
            Torvane::Logger::printf("Objects", Torvane::Logger::SEVERITY_ERROR,
                                    "%s: VacuumMaxD %f is not above 0, kept %f\n", mFileName.c_str(), reach,
                                    mVacuumMaxD);
    }
    readFloat(properties, "VacuumMinAngle", mVacuumMinAngle);
    readFloat(properties, "VacuumMaxAngle", mVacuumMaxAngle);
    readFloat(properties, "VacuumForce", mVacuumForce);
    readFloat(properties, "VacuumMaxForce", mVacuumMaxForce);
    readFloat(properties, "VacuumBaseAngle", mVacuumBaseAngle);
    int flag = 0;
    if (readInt(properties, "VacuumOn", flag))
        mVacuumOn = flag == 1;
    if (readInt(properties, "VacuumBlows", flag))
        mVacuumBlows = flag == 1;
    // One offset alone means a single centre, so B follows A unless it has its own key, read next.
    if (readVector(properties, "VacuumCenterOffsetA", mVacuumCenterOffsetA))
        mVacuumCenterOffsetB = mVacuumCenterOffsetA;
    readVector(properties, "VacuumCenterOffsetB", mVacuumCenterOffsetB);
    readFloat(properties, "VacuumFriction", mVacuumFriction);
    readFloat(properties, "VacuumRaycastOffset", mVacuumRaycastOffset);
    readInt(properties, "VacuumNumRaycasts", mVacuumNumRaycasts);
    // A vacuum that is already built keeps its index, and its polygon is not built again from the
    // new values.
    if (mVacuumShapeIndex == -1)
        mVacuumShapeIndex = kVacuumRequested;
}

void InteractiveObject::_buildVaccuum()
{
    if (mVacuumShapeIndex == kVacuumRequested) {
        const float span = mVacuumMaxAngle - mVacuumMinAngle;
        // One ray for each five degrees, or the requested number if that is higher. A span of 90
        // gives at least 18, and the loop below adds both borders for 20 rim points.
        const int rays = std::max(static_cast<int>(span * 0.2f), mVacuumNumRaycasts);
        const Torvane::Vector2 a = rotatedDegrees(mVacuumCenterOffsetA, mVacuumBaseAngle);
        Polygon polygon{a};
        Torvane::Vector2 b = a;
        if (_vacuumHasTwoCentres()) {
            b = rotatedDegrees(mVacuumCenterOffsetB, mVacuumBaseAngle);
            polygon.push_back(b);
        }
        // Runs from centre B at the largest angle back to centre A at the smallest, which closes
        // the outline without crossing itself after the leading A and B.
        for (int i = 0; i <= rays + 1; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(rays + 1);
            const Torvane::Vector2 centre = b + (a - b) * f;
            const float angle =
                (mVacuumMaxAngle + (mVacuumMinAngle - mVacuumMaxAngle) * f + mVacuumBaseAngle) * DEGREES_TO_RADIANS;
            polygon.push_back(centre + Torvane::Vector2(std::cos(angle), std::sin(angle)) * mVacuumMaxD);
        }
        mShapes.push_back(polygon);
        mGlobalShapes.push_back(polygon);
        _updateGlobalShape(false);
        mVacuumShapeIndex = static_cast<int>(mShapes.size()) - 1;
        // The copy appended above is still in local coordinates, and an unforced update would
        // leave it so while the vacuum is on.
        _updateGlobalShape(true);
        mVacuumRaycastCountdown = sCounterOffset;
        sCounterOffset = (sCounterOffset + 1) % kCastEveryFrames;
    }
    if (mVacuumShapeIndex < 0 || mVacuumShapeIndex >= static_cast<int>(mShapes.size()))
        return;
    mVacuumCenterCount = _vacuumHasTwoCentres() ? 2 : 1;
    mVacuumRayCount = static_cast<int>(mShapes[mVacuumShapeIndex].size()) - mVacuumCenterCount;
    // Two vertices for each ray end. These buffers are set up again on each call, even when the
    // polygon already existed.
    const size_t vertices = 2 * static_cast<size_t>(std::max(0, mVacuumRayCount));
    mVacuumVerts.assign(vertices, Torvane::Vector2(0.0f, 0.0f));
    mVacuumUVs.assign(vertices, Torvane::Vector2(0.0f, 0.0f));
    mVacuumColors.assign(vertices, Torvane::Color(0, 0, 0, 255));
}

void InteractiveObject::_switchVacuum(bool on)
{
    if (mVacuumShapeIndex < 0)
        return;
    mVacuumOn = on;
    // Makes the next update cast at once and not wait out an old countdown.
    if (on)
        mVacuumRaycastCountdown = 0;
    mVacuumToggleTime = 0.0f;
}

void InteractiveObject::_updateVacuum()
{
    // With timers present, the current entry overrides whatever _switchVacuum set before.
    if (!mTimers.empty() && mVacuumOn != mTimers[mCurrentTimer].mOn) {
        mVacuumOn = mTimers[mCurrentTimer].mOn;
        if (mVacuumOn)
            mVacuumRaycastCountdown = 0;
        mVacuumToggleTime = 0.0f;
    }
    if (mVacuumShapeIndex < 0 || mVacuumShapeIndex >= static_cast<int>(mGlobalShapes.size()) || !mVacuumOn)
        return;
    if (mVacuumRaycastCountdown >= 1) {
        --mVacuumRaycastCountdown;
        return;
    }
    // The four updates that follow only count down, and the fifth casts again.
    mVacuumRaycastCountdown = kCastEveryFrames - 1;
    _castVacuumRays();
}

void InteractiveObject::_castVacuumRays()
{
    // The rays start from the full polygon of the object's present transform.
    Polygon& polygon = mGlobalShapes[mVacuumShapeIndex];
    polygon.resize(mShapes[mVacuumShapeIndex].size());
    _transformVertices(mShapes[mVacuumShapeIndex], getWorldPosition(), getWorldAngle(), getWorldScale(), polygon);

    const int centres = _vacuumHasTwoCentres() ? 2 : 1;
    const int rays = static_cast<int>(polygon.size()) - centres;
    if (rays <= 0)
        return;
    const Torvane::Vector2 a = polygon[0];
    const Torvane::Vector2 b = centres == 2 ? polygon[1] : a;
    const Torvane::Vector2 scale = getLocalScale();
    Torvane::SharedPtr<Torvane::Callback> filter = Torvane::static_pointer_cast<Torvane::Callback>(
        Torvane::SharedPtr<Torvane::MemberCallback<InteractiveObject>>(new Torvane::MemberCallback<InteractiveObject>(
            this, &InteractiveObject::vacuumRaycastFilterCallback)));
    std::vector<RururuvoConstants::MaterialType> ignored{RururuvoConstants::MT_ALGAE};
    for (int i = 0; i < rays; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(rays);
        const Torvane::Vector2 origin = b + (a - b) * f;
        const Torvane::Vector2 dir = normalised(polygon[centres + i] - origin);
        // The reach stretches with the scale on each axis. Reach 100 along (0.6, 0.8) at scale (2,
        // 1) gives (120, 80), a length of about 144.
        const float length = Torvane::Vector2(mVacuumMaxD * dir.x * scale.x, mVacuumMaxD * dir.y * scale.y).length();
        const Torvane::Vector2 end = origin + dir * length;
        // The start offset grows in the same proportion as the ray: 10 on a reach of 100 becomes
        // 20 when the length is 200.
        const Torvane::Vector2 start = origin + dir * (length * mVacuumRaycastOffset / mVacuumMaxD);
        World::RaycastResults hit{};
        if (mWorld && mWorld->raycast(start, end, kRayMinimum, filter, ignored, hit)) {
            // Hit distances of 5 and 0 give 7 and 2, but never more than the ray's length.
            const float d = std::min(length, std::max(kRayMinimum, hit.distance + kRayMinimum));
            polygon[centres + i] = start + dir * d;
        } else {
            polygon[centres + i] = end;
        }
    }
    // The ray ends have moved, so the box is gathered again from all shapes.
    mAABB.clear();
    for (const Polygon& shape : mGlobalShapes)
        for (const Torvane::Vector2& v : shape)
            mAABB.expandToInclude(v);
}

void InteractiveObject::vacuumRaycastFilterCallback(void* params)
{
    auto* question = static_cast<World::RaycastFilterParameters*>(params);
    InteractiveObject* other = question->object;
    // Rays pass through the object itself, its parent and the kinds listed here. The flag is only
    // ever set, so an earlier yes stands.
    if (other == this || static_cast<Torvane::Node*>(other) == getParent() || other->mObjectType == OT_STARSEED ||
        other->mPopsBalloons)
        question->ignore = true;
}

void InteractiveObject::applyVacuumForce(Torvane::BaseParticle* p)
{
    if (mVacuumShapeIndex < 0 || mVacuumShapeIndex >= static_cast<int>(mGlobalShapes.size()) ||
        mGlobalShapes[mVacuumShapeIndex].empty())
        return;
    const Polygon& polygon = mGlobalShapes[mVacuumShapeIndex];
    const Torvane::Vector2 a = polygon[0];
    const Torvane::Vector2 b = _vacuumHasTwoCentres() && polygon.size() > 1 ? polygon[1] : a;
    float t = 0.0f;
    // With two centres the pull goes to the nearest point on the line between them; with one, both
    // ends are the same point.
    const Torvane::Vector2 c = Torvane::VectorTools::closestPointOnLineSegment(a, b, p->mPos, t);
    const Torvane::Vector2 dir = normalised(c - p->mPos);
    const float dist = (c - p->mPos).length();
    // Distance as a share of the reach, held between a small minimum and 1, so the division below
    // cannot be by zero.
    const float r = std::min(mVacuumMaxD, std::max(0.01f, dist)) / mVacuumMaxD;
    // Falls to 0 at full reach and rises towards the centre: at half the reach, r is 0.5 and the
    // force is 4 - 1 = 3 times mVacuumForce, up to the maximum.
    const float f = std::min(mVacuumMaxForce, std::max(0.0f, mVacuumForce / (r * r) - mVacuumForce));
    p->mForce += dir * (mVacuumBlows ? -f : f);
    if (mVacuumFriction > 0.0f) {
        const Torvane::Vector2 v = p->mPos - p->mOldPos;
        // Friction slows only the motion across the pull, by moving the old position after it.
        // With dir (1, 0), speed (3, 2) and friction 0.1, the sideways 2 drops to 1.8 and the 3
        // stays.
        const float across = dir.x * v.y - dir.y * v.x;
        p->mOldPos += Torvane::Vector2(-dir.y, dir.x) * (mVacuumFriction * across);
    }
}

} // namespace Rururuvo
