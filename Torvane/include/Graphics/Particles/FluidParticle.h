#pragma once

#include "Graphics/Particles/BaseParticle.h"
#include "Math/Vector2.h"

namespace Torvane {

// One fluid particle. The fluid simulation reads and writes this record
// directly; the field order is part of that contract.
//
// Inherited fields with a fluid-specific meaning:
// - mLifetime: the game's orphan timer (how long the particle has been cut
//   off from its body of fluid); the set never counts it down.
// - mUseGravity: the game's second per-particle flag; adds set it true.
struct FluidParticle : public BaseParticle {
    static constexpr int TRAIL_LENGTH = 8;

    FluidParticle()
        : BaseParticle(), mTrail(), mDensity(0.0f), mNearDensity(0.0f), mFluidValue(0.0f), mDryness(0.0f),
          mVariant(0), mCellIndex(0)
    {
    }

    // Past positions, index 0 the newest; shifted by the owner, read by the draws.
    Vector2 mTrail[TRAIL_LENGTH];
    // Drives the first colour blend (colorA toward colorB).
    float mDensity;
    float mNearDensity;
    // The game's temperature; the set only clears it on add.
    float mFluidValue;
    // 0..1; drives the second colour blend (toward colorC).
    float mDryness;
    // Selects which draw call writes the particle.
    int mVariant;
    // The owner's grid cell; the set only clears it on add.
    int mCellIndex;
};

} // namespace Torvane
