/*
 * Particles live in pool slots: adding one takes a slot and fills its record, expiry or removal
 * gives the slot back, and the update and draw loops walk the slots up to mHighestIndex, skipping
 * inactive ones. An update ages, spins and integrates each active particle, then invokes the
 * update callback once. Size and colour are not stored per step but worked out from the remaining
 * and initial lifetimes whenever they are needed. A lifetime of -1 marks a particle that never
 * expires.
 */
#include "Graphics/Particles/ParticleSet.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleSetUpdateParameters.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Torvane {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;

} // namespace

// A highest slot of -1: no slot handed out yet.
ParticleSet::ParticleSet() : ParticlePool(-1), mOmegaDamping(1.0f) {}

ParticleSet::ParticleSet(unsigned int n) : ParticleSet()
{
    initParticles(n);
}

ParticleSet::~ParticleSet() {}

void ParticleSet::initParticles(unsigned int n)
{
    _fillPool(n, "ParticleSet");
}

// On failure outIndex is -1 and nothing is written, so a caller must check the result before using
// the index.
bool ParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle, const Vector2& size,
                              const Vector2& vel, const Vector2& force, float lifetime, float omega, int textureIndex,
                              int& outIndex)
{
    const int index = _takeSlot();
    if (index < 0) {
        outIndex = -1;
        return false;
    }

    Particle& p = mParticles[static_cast<size_t>(index)];
    p.mMass = mass;
    // A mass of zero stores an inverse of 0 instead of dividing by it.
    p.mInvMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    p.mPos = pos;
    p.mOldPos = oldPos;
    p.mAngle = angle;
    p.mSize = size;
    // With the end size equal to the size, the last phase of _sizeOverLife changes nothing until
    // mEndSize is set to something else.
    p.mEndSize = size;
    p.mVel = vel;
    p.mForce = force;
    p.mLifetime = lifetime;
    p.mInitialLifetime = lifetime;
    p.mOmega = omega;
    p.mTextureIndex = textureIndex;
    // The colour fades over the last 0.5 of the lifetime: with 0.25 left it is drawn at half
    // strength.
    p.mFadeOutTime = 0.5f;
    p.mActive = true;
    p.mUseGravity = true;

    _slotFilled(index);
    outIndex = index;
    return true;
}

bool ParticleSet::addParticle(float mass, const Vector2& pos, float angle, const Vector2& size, int& outIndex)
{
    // The old position equals the new one, velocity and force are zero, and the lifetime of -1
    // keeps updateParticles from ever ageing it.
    return addParticle(mass, pos, pos, angle, size, Vector2(), Vector2(), -1.0f, 0.0f, 0, outIndex);
}

void ParticleSet::removeParticle(int index)
{
    _freeSlot(index, "ParticleSet");
}

void ParticleSet::updateParticles(float dt)
{
    // The bound is read again each time round: expiries may lower it.
    for (int i = 0; i <= mHighestIndex && static_cast<size_t>(i) < mParticles.size(); ++i) {
        Particle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mActive)
            continue;
        // Only a positive lifetime counts down. Zero and negative values skip this block, so such
        // a particle stays until removeParticle is called.
        if (p.mLifetime > 0.0f) {
            p.mLifetime -= dt;
            if (p.mLifetime <= 0.0f) {
                // An expired particle is gone before the spin and the integration below, so it
                // does not move in its last step.
                removeParticle(i);
                continue;
            }
        }
        if (p.mOmega != 0.0f) {
            // Damping comes first, so the angle grows by the damped value: omega 10 with damping
            // 0.5 adds 5 degrees, then 2.5. The step is per call and does not depend on dt.
            p.mOmega *= mOmegaDamping;
            p.mAngle += p.mOmega;
        }
        mIntegrator.integrateRecord(p, dt);
    }
    // Invoked after the loop, so the receiver sees all particles moved and expired ones removed.
    // The parameters live on the stack and are valid only during the call.
    if (mUpdateCallback) {
        ParticleSetUpdateParameters params{this};
        mUpdateCallback->invoke(&params);
    }
}

Color ParticleSet::scaleColor(const Color& color, float f)
{
    auto scale = [f](uint8_t c) {
        const float v = static_cast<float>(c) * f;
        // Written as a negated test so that NaN also ends up as 0. Both limits are applied before
        // the cast because converting an out-of-range float to an integer is undefined.
        if (!(v > 0.0f))
            return static_cast<uint8_t>(0);
        return v >= 255.0f ? static_cast<uint8_t>(255) : static_cast<uint8_t>(static_cast<int>(v));
    };
    return Color(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

float ParticleSet::fadeOutFraction(float lifetime, float fadeOutTime)
{
    if (!(lifetime > 0.0f) || fadeOutTime == 0.0f)
        return 1.0f;
    const float f = lifetime / fadeOutTime;
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

Color ParticleSet::_getParticleColor(const Particle* p, const Color& color) const
{
    float t = 1.0f;
    if (p->mFadeInTime > 0.0f) {
        // The time lived over the fade-in time: an initial lifetime of 2 with 1.5 left and a
        // fade-in of 1 gives 0.5.
        t = (p->mInitialLifetime - p->mLifetime) / p->mFadeInTime;
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    }
    // Fade-in takes precedence: fade-out is looked at only once fade-in is complete, so the two
    // factors are never multiplied.
    if (t < 1.0f)
        return scaleColor(color, t);
    return scaleColor(color, fadeOutFraction(p->mLifetime, p->mFadeOutTime));
}

Vector2 ParticleSet::getParticleSize(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mParticles.size()) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ParticleSet: no particle %d to size\n", index);
        return Vector2();
    }
    return _sizeOverLife(mParticles[static_cast<size_t>(index)]);
}

// Size has three phases by age: from mStartSize up to mSize until mApexStart, mSize until
// mApexEnd, then towards mEndSize at the end of life. With an initial lifetime of 4, apexes at 1
// and 3 and sizes 0, 10 and 2, age 0.5 gives 5, age 2 gives 10 and age 3.5 gives 6.
Vector2 ParticleSet::_sizeOverLife(const Particle& p) const
{
    const float age = p.mInitialLifetime - p.mLifetime;
    if (age < p.mApexStart) {
        float t = age / p.mApexStart;
        // The sine eases the growth, fast at first and slowing near full size: t of 0.5 becomes
        // about 0.71.
        if (p.mSizeSlerpStart)
            t = std::sin(t * kHalfPi);
        return p.mStartSize + (p.mSize - p.mStartSize) * t;
    }
    if (age < p.mApexEnd)
        return p.mSize;
    // A particle that never expires has no span to shrink over: it keeps mSize.
    const float span = p.mInitialLifetime - p.mApexEnd;
    if (!(span > 0.0f))
        return p.mSize;
    float t = (age - p.mApexEnd) / span;
    // The cosine form starts slowly and speeds up towards the end: t of 0.5 becomes about 0.29.
    if (p.mSizeSlerpEnd)
        t = 1.0f - std::cos(t * kHalfPi);
    return p.mSize + (p.mEndSize - p.mSize) * t;
}

// The offset turns with the particle: at 90 degrees an offset of (10, 0) moves the quad by (0,
// 10).
Vector2 ParticleSet::_drawPosition(const Particle& p)
{
    const float radians = p.mAngle * kDegToRad;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Vector2(p.mPos.x + p.mOffset.x * c - p.mOffset.y * s, p.mPos.y + p.mOffset.x * s + p.mOffset.y * c);
}

void ParticleSet::drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, const Color& color, int layer,
                                float scale, bool fade)
{
    for (int i = 0; i <= mHighestIndex && static_cast<size_t>(i) < mParticles.size(); ++i) {
        const Particle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mActive)
            continue;
        Vector2 size;
        Color tint = color;
        // The age of a never-expiring particle stays 0, which would hold it at the beginning of
        // its size and fade-in curves. It gets mSize and the plain colour instead.
        if (p.mLifetime == -1.0f) {
            size = p.mSize * scale;
        } else {
            if (fade)
                tint = _getParticleColor(&p, color);
            size = _sizeOverLife(p) * scale;
        }
        batch.drawQuad(layer, texture, _drawPosition(p), p.mAngle * kDegToRad, size, tint, VCBM_MODULATE);
    }
}

void ParticleSet::drawParticles(SpriteBatch& batch, std::vector<SharedPtr<Texture>> textures, const Color& color,
                                int layer)
{
    bool badIndexLogged = false;
    for (int i = 0; i <= mHighestIndex && static_cast<size_t>(i) < mParticles.size(); ++i) {
        const Particle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mActive)
            continue;
        // The index is checked before it is used on the list. A bad one skips just that particle,
        // and only the first in each call is logged, so a full pool cannot flood the log.
        if (p.mTextureIndex < 0 || static_cast<size_t>(p.mTextureIndex) >= textures.size()) {
            if (!badIndexLogged) {
                Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                               "ParticleSet: texture index %d outside a list of %zu, particle not drawn\n",
                               p.mTextureIndex, textures.size());
                badIndexLogged = true;
            }
            continue;
        }
        Vector2 size = p.mSize;
        Color tint = color;
        if (p.mLifetime != -1.0f) {
            tint = _getParticleColor(&p, color);
            size = _sizeOverLife(p);
        }
        batch.drawQuad(layer, textures[static_cast<size_t>(p.mTextureIndex)], _drawPosition(p),
                       p.mAngle * kDegToRad, size, tint, VCBM_MODULATE);
    }
}

} // namespace Torvane
