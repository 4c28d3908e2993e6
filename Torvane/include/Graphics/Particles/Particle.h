#pragma once

#include "Graphics/Particles/BaseParticle.h"
#include "Math/Vector2.h"

namespace Torvane {

// The record of a ParticleSet: a base particle that also spins, fades and
// changes size over its life.
struct Particle : public BaseParticle {
    Particle()
        : BaseParticle(), mOffset(), mStartSize(), mEndSize(), mAngle(0.0f), mInitialLifetime(-1.0f), mOmega(0.0f),
          mFadeOutTime(0.1f), mFadeInTime(0.0f), mTextureIndex(0), mApexStart(0.0f), mApexEnd(0.0f),
          mSizeSlerpStart(false), mSizeSlerpEnd(false)
    {
    }

    // Draw offset from mPos, turned with the particle.
    Vector2 mOffset;
    Vector2 mStartSize;
    Vector2 mEndSize;
    // Degrees.
    float mAngle;
    // Age is mInitialLifetime - mLifetime.
    float mInitialLifetime;
    // Degrees added to mAngle per update, whatever the step's length.
    float mOmega;
    // Seconds before death over which the colour fades out.
    float mFadeOutTime;
    // Seconds after birth over which the colour fades in; 0: visible at once.
    float mFadeInTime;
    // Index into the texture list of the list-drawing draw.
    int mTextureIndex;
    // Age at which the particle has grown from mStartSize to mSize.
    float mApexStart;
    // Age from which it moves from mSize to mEndSize.
    float mApexEnd;
    // Ease the growth (sine) / the final change (1 - cosine) instead of linear.
    bool mSizeSlerpStart;
    bool mSizeSlerpEnd;
};

} // namespace Torvane
