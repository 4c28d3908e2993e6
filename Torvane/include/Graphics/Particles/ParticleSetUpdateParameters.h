#pragma once

namespace Torvane {

// Handed to a particle set's update callback after each update; the set is
// whichever kind of set raised it.
struct ParticleSetUpdateParameters {
    void* mParticleSet;
};

} // namespace Torvane
