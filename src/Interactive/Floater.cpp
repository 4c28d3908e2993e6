/*
 * Simulates a ring of point masses that fluid particles push about, and derives the object's rigid
 * pose back from it. Properties and XML only gather springs, UVs and indices; _initFinished then
 * builds the points and drops springs that do not fit them. Fluid contacts arriving between two
 * updates add to mSubmersion, which the next update turns into lift before it adds the spring and
 * pose forces and integrates. _updateGlobalShape copies the moved points into the collision
 * polygon, averages them into position and angle, and lays out the targets that update pulls
 * towards. Drawing stretches a sprite frame over the live points.
 */
#include "Interactive/Floater.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "IO/XML/XML.h"
#include "Interactive/ObjectPropertyReaders.h"
#include "Interactive/SoftContact.h"
#include "Interactive/StarSeed.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Rururuvo {

using Torvane::Logger;
using Torvane::Vector2;
using PropertyReaders::readFloat;

namespace {

constexpr const char* kChannel = "Floater";
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxBuoyancy = 1e9f;
const Torvane::Color kOutlineRed(255, 0, 0, 255);

// Vectors too short to divide by come back unchanged, so a point lying on the centre yields no
// NaN. The result is therefore not guaranteed to have unit length.
Vector2 normalisedOrSame(const Vector2& v)
{
    const float length = v.length();
    return length > InteractiveObject::MIN_LENGTH ? v / length : v;
}

} // namespace

Floater::Floater(Vector2 pos, float angle, Vector2 scale)
    : InteractiveObject(pos, angle, scale, true, false)
    , mPointMass(1.0f)
    , mEdgeSpringK(1000.0f)
    , mEdgeSpringDamping(1.0f)
    , mShapeMatchingK(1000.0f)
    , mShapeMatchingDamping(1.0f)
    , mSubmersion(0.0f)
    , mBuoyancyScalar(80.0f)
    , mBuoyancyFactorMin(1.3f)
    , mDrawInBackground(true)
    , mCollisionFrictionFluid(0.5f)
    , mCollisionElasticityFluid(0.2f)
    , mCollisionFrictionWorld(0.5f)
    , mCollisionElasticityWorld(0.2f)
{
    mObjectType = OT_FLOATER;
    // update multiplies this by 10, so a floater feels 20 times mGravity.
    mGravityScale = 2.0f;
}

Floater::~Floater() = default;

int Floater::_pointCount() const { return mPointMasses ? static_cast<int>(mPointMasses->mParticles.size()) : 0; }

// The point mass and the edge spring values are copied when _initFinished builds the body, so they
// must be set before it; later changes do not reach points and springs already made.
void Floater::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    _readInternalSprings(properties);
    readFloat(properties, "PointMass", mPointMass);
    readFloat(properties, "EdgeSpringK", mEdgeSpringK);
    readFloat(properties, "EdgeSpringDamping", mEdgeSpringDamping);
    readFloat(properties, "ShapeMatchingK", mShapeMatchingK);
    readFloat(properties, "ShapeMatchingDamping", mShapeMatchingDamping);
    readFloat(properties, "BuoyancyFactorMin", mBuoyancyFactorMin);
    readFloat(properties, "CollisionFrictionFluid", mCollisionFrictionFluid);
    readFloat(properties, "CollisionElasticityFluid", mCollisionElasticityFluid);
    readFloat(properties, "CollisionFrictionWorld", mCollisionFrictionWorld);
    readFloat(properties, "CollisionElasticityWorld", mCollisionElasticityWorld);
    readFloat(properties, "BuoyancyScalar", mBuoyancyScalar);
}

void Floater::_readInternalSprings(const Torvane::PropertyList& properties)
{
    // The series starts at 0 and stops at the first number missing.
    for (int i = 0;; ++i) {
        const Torvane::Property* value = properties.getValueForKey("InternalSpring" + std::to_string(i));
        if (!value)
            return;
        // The two -1 lengths mark the spring as unmeasured until _updateSpringDs runs.
        InternalSpring spring{0, 0, -1.0f, -1.0f, 0.0f, 0.0f};
        // "3 7 500 2" joins points 3 and 7 with stiffness 500 and damping 2. %i also takes
        // hexadecimal and octal, so an index written 010 means 8. The upper bound cannot be
        // checked yet, because the point count is unknown until _initFinished.
        if (std::sscanf(value->asString().c_str(), "%i %i %f %f", &spring.mIndexA, &spring.mIndexB, &spring.mK,
                        &spring.mDamping) != 4) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: InternalSpring%d \"%s\" needs four fields, skipped\n",
                           mFileName.c_str(), i, value->asString().c_str());
            // A malformed entry costs only itself; the series goes on with the next number.
            continue;
        }
        mSprings.push_back(spring);
    }
}

void Floater::_initFromXML(xmlDoc*, xmlNode* root)
{
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        const bool uvs = Torvane::XML::isElement(child, "UVs");
        if (!uvs && !Torvane::XML::isElement(child, "VertIndices"))
            continue;
        for (xmlNode* entry = child->children; entry != nullptr; entry = entry->next) {
            std::string text;
            if (uvs && Torvane::XML::isElement(entry, "UV") && Torvane::XML::readAttribute(entry, "pos", text)) {
                Vector2 uv;
                std::sscanf(text.c_str(), "%f %f", &uv.x, &uv.y);
                // Appended whatever sscanf managed to read, so that later UVs keep the number by
                // which the Vert entries refer to them.
                mUVs.push_back(uv);
            } else if (!uvs && Torvane::XML::isElement(entry, "Vert") &&
                       Torvane::XML::readAttribute(entry, "index", text)) {
                int index = -1;
                // Every drawn index needs texture coordinates of its own.
                if (std::sscanf(text.c_str(), "%d", &index) != 1 || index < 0) {
                    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: Vert index \"%s\" refused\n",
                                   mFileName.c_str(), text.c_str());
                    continue;
                }
                mVertIndices.push_back(static_cast<unsigned int>(index));
            }
        }
    }
    const size_t before = mVertIndices.size();
    // Filtered only after the whole file is read, since the VertIndices element may come before
    // the UVs. _drawSprite indexes mUVs unchecked and relies on this.
    mVertIndices.erase(std::remove_if(mVertIndices.begin(), mVertIndices.end(),
                                      [this](unsigned int index) { return index >= mUVs.size(); }),
                       mVertIndices.end());
    if (mVertIndices.size() != before)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %u Vert indices without a UV dropped\n",
                       mFileName.c_str(), static_cast<unsigned int>(before - mVertIndices.size()));
    // Both buffers get one slot per drawn index here; _drawSprite fills them in place and never
    // resizes them.
    mDrawPositions.assign(mVertIndices.size(), Vector2());
    mDrawUVs.assign(mVertIndices.size(), Vector2());
}

void Floater::_initFinished()
{
    // Without a polygon mPointMasses stays null, which _pointCount reports as 0 and update takes
    // as a reason to stop early.
    if (mShapes.empty() || mGlobalShapes.empty())
        return;
    const int n = static_cast<int>(mGlobalShapes[0].size());
    mPointMasses.reset(new Torvane::ParticleSet(static_cast<unsigned int>(n)));
    for (int i = 0; i < n; ++i) {
        int index = -1;
        mPointMasses->addParticle(mPointMass, mGlobalShapes[0][static_cast<size_t>(i)], 0.0f, Vector2(1.0f, 1.0f),
                                  index);
    }
    const size_t before = mSprings.size();
    // Must come before the edge springs and _updateSpringDs, which, like update, use the indices
    // without a range check.
    mSprings.erase(std::remove_if(mSprings.begin(), mSprings.end(),
                                  [n](const InternalSpring& s) {
                                      return s.mIndexA < 0 || s.mIndexB < 0 || s.mIndexA >= n || s.mIndexB >= n;
                                  }),
                   mSprings.end());
    if (mSprings.size() != before)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %u internal springs name no vertex, dropped\n",
                       mFileName.c_str(), static_cast<unsigned int>(before - mSprings.size()));
    // The modulo closes the ring: four points give the springs 0-1, 1-2, 2-3 and 3-0. Point i thus
    // starts edge i, which _handleCollision depends on.
    for (int i = 0; i < n; ++i)
        mSprings.push_back(InternalSpring{i, (i + 1) % n, -1.0f, -1.0f, mEdgeSpringK, mEdgeSpringDamping});
    _updateSpringDs();
    mTargets.assign(static_cast<size_t>(n), Vector2());
}

// Measures each spring on the unrotated local polygon, as turning does not change a length but
// scale does. Vertices (3, 2) apart under a scale of (1, 2) become (3, 4) apart, a rest length of
// 5. Run it again after a scale change.
void Floater::_updateSpringDs()
{
    if (mShapes.empty())
        return;
    const Polygon& shape = mShapes[0];
    const Vector2 s = getWorldScale();
    for (InternalSpring& spring : mSprings) {
        const Vector2 a = shape[static_cast<size_t>(spring.mIndexA)];
        const Vector2 b = shape[static_cast<size_t>(spring.mIndexB)];
        spring.mRestLength = Vector2(s.x * (a.x - b.x), s.y * (a.y - b.y)).length();
        // Only the first measurement lands here; later ones change mRestLength alone.
        if (spring.mBaseLength < 0.0f)
            spring.mBaseLength = spring.mRestLength;
    }
}

// Gathers all forces on the points first and integrates once at the end, so the order of the force
// blocks does not matter, but each must stand before updateParticles.
void Floater::update(float dt)
{
    InteractiveObject::update(dt);
    if (!mPointMasses)
        return;
    std::vector<Torvane::Particle>& points = mPointMasses->mParticles;

    const Vector2 gravity = mGravity * (10.0f * mGravityScale);
    for (Torvane::Particle& p : points)
        p.mForce += gravity;

    // Contacts must add up to more than mBuoyancyFactorMin before the body is lifted. With the
    // defaults a sum of 2.0 gives (2.0 - 1.3) * 80 = 56 per unit of mass, while 1.0 comes out
    // negative and is ignored, so poor contact never pushes the body down.
    float lift = std::min((mSubmersion - mBuoyancyFactorMin) * mBuoyancyScalar, kMaxBuoyancy);
    if (lift > 0.0f) {
        for (Torvane::Particle& p : points)
            p.mForce.y += lift * p.mMass;
    }
    // The sum covers one frame only; kept, it would go on lifting a body that has left the fluid.
    mSubmersion = 0.0f;

    for (const InternalSpring& spring : mSprings) {
        Torvane::Particle& a = points[static_cast<size_t>(spring.mIndexA)];
        Torvane::Particle& b = points[static_cast<size_t>(spring.mIndexB)];
        // One force is applied with opposite signs to both ends, so springs deform the body
        // without moving it as a whole.
        const Vector2 f = Torvane::VectorTools::calculateSpringForce(a.mPos, a.mVel, b.mPos, b.mVel, spring.mRestLength,
                                                                    spring.mK, spring.mDamping);
        a.mForce += f;
        b.mForce -= f;
    }

    for (size_t i = 0; i < points.size() && i < mTargets.size(); ++i) {
        Torvane::Particle& p = points[i];
        // With a rest length of 0 the point is at ease only on its target. This pull restores the
        // outline, which edge springs alone would let fold.
        const Vector2 d = p.mPos - mTargets[i];
        const float dist = d.length();
        const Vector2 dir = dist > MIN_LENGTH ? d / dist : d;
        p.mForce += Torvane::VectorTools::calculateSpringForce(dir, dist, p.mVel, p.mVel, 0.0f, mShapeMatchingK,
                                                               mShapeMatchingDamping);
    }

    // A frame without time moves nothing (the integrator divides by it).
    if (dt > 0.0f)
        mPointMasses->updateParticles(dt);
    else
        for (Torvane::Particle& p : points)
            p.mForce = Vector2();
}

// Reverses the usual direction: here the points define the pose instead of the pose defining the
// polygon. A forced call, or a body whose points do not match the polygon one to one, takes the
// rigid path of the base class.
void Floater::_updateGlobalShape(bool force)
{
    const int n = _pointCount();
    if (force || mShapes.empty() || mGlobalShapes.empty() || n == 0 || n != static_cast<int>(mShapes[0].size())) {
        InteractiveObject::_updateGlobalShape(force);
        return;
    }
    mAABB.clear();
    Polygon& shape = mGlobalShapes[0];
    shape.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        shape[static_cast<size_t>(i)] = mPointMasses->mParticles[static_cast<size_t>(i)].mPos;
        mAABB.expandToInclude(shape[static_cast<size_t>(i)]);
    }
    _derivePositionAndAngle();
    mTargets.resize(static_cast<size_t>(n));
    // Needs the position and angle derived just above, so the targets travel with the body and
    // resist only its deformation.
    _transformVertices(mShapes[0], getLocalPosition(), getLocalAngle(), getLocalScale(), mTargets);
    // Cleared last, after the pose has been set from the points.
    mTransformDirty = false;
}

// Fits a rigid pose to the points: their mean position and velocity, and the mean turn of each
// point about the centre against its rest vertex. The mean stands in for the local origin, so the
// polygon's vertices should be centred on that origin.
void Floater::_derivePositionAndAngle()
{
    const int n = _pointCount();
    if (mShapes.empty() || n == 0 || n != static_cast<int>(mShapes[0].size()))
        return;
    const std::vector<Torvane::Particle>& points = mPointMasses->mParticles;
    Vector2 centre;
    Vector2 velocity;
    for (const Torvane::Particle& p : points) {
        centre += p.mPos;
        velocity += p.mVel;
    }
    centre /= static_cast<float>(n);
    mVelocity = velocity / static_cast<float>(n);
    setLocalPosition(centre);

    std::vector<float> angles(static_cast<size_t>(n));
    for (size_t i = 0; i < angles.size(); ++i) {
        const Vector2 r = normalisedOrSame(mShapes[0][i]);
        const Vector2 q = normalisedOrSame(points[i].mPos - centre);
        // acos gives only the size of the turn; the cross product below supplies its sign. The
        // clamp matters because rounding can push the dot product just past 1, where acos returns
        // NaN.
        float a = std::acos(std::max(-1.0f, std::min(1.0f, r.dot(q))));
        if (r.x * q.y - r.y * q.x < 0.0f)
            a = -a;
        angles[i] = a;
    }
    // Angles near half a turn can land on either side of the jump from pi to -pi, so each is
    // brought to the side of the first. With 3.0 and -3.1 the second becomes 3.18 and the mean
    // 3.09; averaged raw they would give -0.05, almost half a turn off.
    const float first = angles[0];
    float sum = first;
    for (size_t i = 1; i < angles.size(); ++i) {
        float& a = angles[i];
        const bool signsDiffer = (a < 0.0f) != (first < 0.0f);
        // Mirrored rather than shifted by a whole turn, as the body has
        // always turned.
        if (signsDiffer && std::fabs(a - first) > kPi)
            a = a < 0.0f ? a + kTwoPi : -a;
        sum += a;
    }
    setLocalAngle(sum / static_cast<float>(n));
}

void Floater::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                  bool& removeParticle)
{
    // The particle stays in the fluid; contact only pushes it and the body.
    removeParticle = false;
    if (!mRemoveMe)
        _handleCollision(fluids, particle, shapeIndex);
}

// Counts the contact towards buoyancy and then lets the particle and the two points of the nearest
// edge act on each other.
void Floater::_handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex)
{
    const int n = _pointCount();
    Torvane::FluidParticleSet* set = fluids ? fluids->getParticlesForFluid(particle.fluidType) : nullptr;
    if (n == 0 || !set || particle.index < 0 || particle.index >= static_cast<int>(set->mParticles.size()))
        return;
    Torvane::FluidParticle& p = set->mParticles[static_cast<size_t>(particle.index)];
    Vector2 closest, normal;
    int edge = 0;
    float t = 0.0f;
    const float depth = getClosestPointOnShape(p.mPos, shapeIndex, closest, normal, edge, t);
    // The polygon named by shapeIndex may have more edges than the ring has points; such edges
    // have no masses to push.
    if (edge >= n)
        return;
    // Each contact counts between 0.33 and 1, more the further its normal points down. Under the
    // default threshold of 1.3, three side contacts (0.99) do not lift the body, four (1.32)
    // barely do, and two straight down (2.0) clearly do.
    mSubmersion += normal.y >= -0.33f ? 0.33f : std::min(-normal.y, 1.0f);

    Torvane::Particle& a = mPointMasses->mParticles[static_cast<size_t>(edge)];
    Torvane::Particle& b = mPointMasses->mParticles[static_cast<size_t>((edge + 1) % n)];
    SoftContact::resolve(p.mPos, p.mOldPos, p.mMass, a, b, depth, normal, t, mCollisionElasticityFluid,
                         mCollisionFrictionFluid);
}

bool Floater::shouldCollideWithInteractiveObject(InteractiveObject* object)
{
    if (!object || object->mObjectType == OT_COLLECTIBLE)
        return false;
    if (object->mObjectType != OT_STARSEED)
        return true;
    // A teleporting duck pushes soft bodies only while it glides, not
    // while it waits for a jump.
    const auto* duck = static_cast<const StarSeed*>(object);
    // The index is checked before the waypoint is read below, so a duck without a current waypoint
    // does not collide.
    if (duck->mStarType != StarSeed::STARTYPE_TELEPORT || duck->mWaypointIndex < 0 ||
        duck->mWaypointIndex >= static_cast<int>(duck->mWaypoints.size()))
        return false;
    return duck->mWaypoints[static_cast<size_t>(duck->mWaypointIndex)].mMoveTime > 0.0f;
}

// This and drawBackground test the same flag in opposite ways, so a body appears in just one of
// the two passes.
void Floater::draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    if (!mDrawInBackground)
        _draw(batch, debug, lineWidth);
}

void Floater::drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    if (mDrawInBackground)
        _draw(batch, debug, lineWidth);
}

void Floater::_draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    // The edge springs exist once the ring is built.
    if (!mSprings.empty())
        _drawSprite(batch, 0, 0);
    for (SpriteInfo& info : mSprites)
        info.sprite->draw(batch);
    if (debug) {
        debugDrawShapes(batch, kOutlineRed, lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

void Floater::_drawSprite(Torvane::SpriteBatch* batch, int spriteIndex, int layer)
{
    if (spriteIndex < 0 || spriteIndex >= static_cast<int>(mSprites.size()) || mVertIndices.empty())
        return;
    Torvane::SharedPtr<Torvane::SpriteAnimation> animation = mSprites[static_cast<size_t>(spriteIndex)].sprite->getCurrentAnimation();
    if (!animation || animation->getFrames().empty())
        return;
    Vector2 position, size;
    float angle = 0.0f;
    Torvane::Rect rect(0.0f, 0.0f, 1.0f, 1.0f);
    // Projected without offset, turn or scaling, because the points already carry the pose; of the
    // results only rect is used.
    animation->projectCurrentFrame(Vector2(), 0.0f, Vector2(1.0f, 1.0f), position, angle, size, rect, false);
    const Torvane::SharedPtr<Torvane::Texture> texture =
        animation->getFrames()[static_cast<size_t>(animation->getCurrentFrame())].texture;
    const unsigned int points = static_cast<unsigned int>(_pointCount());
    const Vector2 centre = getWorldPosition();
    for (size_t k = 0; k < mVertIndices.size(); ++k) {
        const unsigned int v = mVertIndices[k];
        // UVs are relative to the frame and get mapped into its part of the texture: with a rect
        // at (0.5, 0) sized (0.5, 0.5), the UV (0.5, 1) becomes (0.75, 0.5).
        mDrawUVs[k] = rect.position + rect.size * mUVs[v];
        // An index past the ring stands for the body's centre, so a ring of 8 can use vertex 8 as
        // a hub. When no points exist the test also keeps the null mPointMasses from being read.
        mDrawPositions[k] = v < points ? mPointMasses->mParticles[v].mPos : centre;
    }
    batch->drawVerts(layer, texture, static_cast<unsigned int>(mVertIndices.size()), false, mDrawPositions.data(),
                     mDrawUVs.data(), nullptr, Torvane::VCBM_MODULATE);
}

} // namespace Rururuvo
