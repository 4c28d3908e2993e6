#pragma once

#include "Graphics/Particles/Particle.h"
#include "Math/Vector2.h"

namespace Torvane {

// A particle trailing a ribbon through its last N positions.
template <int N>
struct RibbonParticle : public Particle {
    static_assert(N >= 2, "a ribbon needs at least two trail points");

    RibbonParticle() : Particle(), mTrailLength(N), mTrail(), mUserValue(0.0f), mUserFlag(1) {}

    // Trail points in use, 2..N.
    int mTrailLength;
    // Index 0 the newest; the owner shifts the trail once per frame after
    // the update (the set only fills it on add).
    Vector2 mTrail[N];
    // The owner's own per-particle data; the set never reads them.
    float mUserValue;
    int mUserFlag;
};

} // namespace Torvane
