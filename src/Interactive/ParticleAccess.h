#pragma once

#include "Fluids/Fluids.h"
#include "Fluids/ParticleDescription.h"
#include "Graphics/Particles/FluidParticleSet.h"

namespace Rururuvo {

// The particle a handle names, or null when the handle is stale or out of
// its pool: objects read positions of particles the world hands them.
inline Torvane::FluidParticle* particleFor(Fluids* fluids, const ParticleDescription& particle)
{
    if (!fluids || particle.fluidType < 0 || particle.fluidType >= RururuvoConstants::NUM_FLUID_TYPES)
        return nullptr;
    Torvane::FluidParticleSet* set = fluids->getParticlesForFluid(particle.fluidType);
    if (!set || particle.index < 0 || particle.index >= static_cast<int>(set->mParticles.size()))
        return nullptr;
    return &set->mParticles[static_cast<size_t>(particle.index)];
}

} // namespace Rururuvo
