#pragma once

#include <cstdint>

namespace Rururuvo {

// The handle of one fluid particle: its kind (also the pool that holds it)
// and its slot. `check` is the slot's active flag when the handle was taken,
// so that code keeping handles across steps can spot a stale one.
struct ParticleDescription {
    int32_t fluidType;
    int32_t index;
    int32_t check;

    constexpr ParticleDescription() : fluidType(0), index(0), check(0) {}
    constexpr ParticleDescription(int32_t inFluidType, int32_t inIndex, int32_t inCheck)
        : fluidType(inFluidType), index(inIndex), check(inCheck)
    {
    }

    // The check is not part of a particle's identity.
    constexpr bool operator==(const ParticleDescription& o) const
    {
        return fluidType == o.fluidType && index == o.index;
    }
    constexpr bool operator!=(const ParticleDescription& o) const { return !(*this == o); }
};

} // namespace Rururuvo
