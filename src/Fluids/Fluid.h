#pragma once

#include "Graphics/Particles/FluidParticleSet.h"
#include "Game/RururuvoConstants.h"

#include <memory>

namespace Rururuvo {

// One fluid kind of a level: its parameters, copied when the store was built,
// and its particle pool.
struct Fluid {
    RururuvoConstants::FluidDescription description;
    std::unique_ptr<Torvane::FluidParticleSet> particleSet;
    // Set whenever a particle is added to or converted into the kind; never
    // cleared, so it tells which kinds a level has produced.
    bool used;
};

} // namespace Rururuvo
