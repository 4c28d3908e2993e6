#pragma once

#include "Math/Vector2.h"

namespace Torvane {

// The fields every particle kind starts with; owners read and write them
// directly through the slot index an add hands out.
struct BaseParticle {
    BaseParticle()
        : mPos(), mOldPos(), mVel(), mForce(), mSize(1.0f, 1.0f), mMass(0.0f), mInvMass(0.0f), mLifetime(-1.0f),
          mActive(false), mUseGravity(false)
    {
    }
    BaseParticle(const BaseParticle& other) = default;
    BaseParticle& operator=(const BaseParticle& other) = default;

    Vector2 mPos;
    Vector2 mOldPos;
    // (mPos - mOldPos) / dt after the last step.
    Vector2 mVel;
    // Accumulated for the next step, cleared by it.
    Vector2 mForce;
    Vector2 mSize;
    float mMass;
    float mInvMass;
    // Seconds of life left; 0 or less is never counted down (-1: unlimited).
    float mLifetime;
    bool mActive;
    // The particle emitter adds its gravity only to particles with this set.
    bool mUseGravity;
};

} // namespace Torvane
