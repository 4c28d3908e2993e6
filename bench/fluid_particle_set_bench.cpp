// Times the fluid set's per-frame hot path over 2000 particles: one
// integration step, then the game's pair of teardrop draws (every = 4) into a
// vertex array and the same pair into a raw vertex buffer.
#include "Graphics/Particles/FluidParticleSet.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned int kParticles = 2000;

// Lays the particles out on a grid 50 wide and 40 high with values derived only from the index, so
// each run starts from the same set.
void fill(Torvane::FluidParticleSet& set)
{
    set.initParticles(kParticles);
    for (unsigned int i = 0; i < kParticles; ++i) {
        // Column is i % 50 and row is i / 50, spaced 0.6 apart: particle 123 sits in column 23,
        // row 2, at about (13.8, 1.2).
        const float x = static_cast<float>(i % 50) * 0.6f;
        const float y = static_cast<float>(i / 50) * 0.6f;
        int index = -1;
        set.addParticle(1.0f, Torvane::Vector2(x, y), Torvane::Vector2(x - 0.01f, y + 0.02f),
                        Torvane::Vector2(0.5f, 0.5f), Torvane::Vector2(), Torvane::Vector2(), index);
        // The index filled in by addParticle picks the slot; if it were left at -1, the cast would
        // turn it into a huge subscript.
        Torvane::FluidParticle& p = set.mParticles[static_cast<size_t>(index)];
        // The trail starts at the particle (k = 0) and runs straight, 0.05 left and 0.1 up per
        // point.
        for (int k = 0; k < Torvane::FluidParticle::TRAIL_LENGTH; ++k)
            p.mTrail[k] = Torvane::Vector2(x - 0.05f * static_cast<float>(k), y + 0.1f * static_cast<float>(k));
        // Density cycles through 0 to 6 and dryness through 0 to 0.8; as 7 and 5 share no factor,
        // all 35 pairings occur.
        p.mDensity = static_cast<float>(i % 7);
        p.mDryness = static_cast<float>(i % 5) * 0.2f;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    // Text that is no number becomes 0 in atoi and is refused here too, which also keeps the
    // per-frame divisions below from dividing by zero.
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
        return 1;
    }
    Torvane::FluidParticleSet set;
    fill(set);
    const Torvane::Color a(40, 90, 200, 200), b(10, 40, 160, 255), c(120, 120, 120, 255), d(200, 220, 255, 255);
    // Both outputs are allocated once, before the loop, so no timed section pays for them.
    std::vector<Torvane::PositionTextureColorVert> verts(kParticles * Torvane::FluidParticleSet::VERTS_PER_PARTICLE);
    std::vector<unsigned char> buffer(kParticles * Torvane::FluidParticleSet::BYTES_PER_PARTICLE);
    const unsigned int vertCapacity = static_cast<unsigned int>(verts.size());
    const unsigned int bufferBytes = static_cast<unsigned int>(buffer.size());

    double integrateSeconds = 0.0, arraySeconds = 0.0, bufferSeconds = 0.0;
    unsigned long long checksum = 0;
    using Clock = std::chrono::steady_clock;
    for (int frame = 0; frame < frames; ++frame) {
        // Forces are set before the first clock reading, which keeps this loop out of the
        // integration time.
        for (Torvane::FluidParticle& p : set.mParticles)
            p.mForce = Torvane::Vector2(0.0f, -9.8f);
        const Clock::time_point t0 = Clock::now();
        set.updateParticles(1.0f / 60.0f);
        const Clock::time_point t1 = Clock::now();
        unsigned int count = 0;
        set.drawIntoVertBuffer(verts.data(), count, vertCapacity, a, b, 0.0f, 6.0f, 4, false, 5, 0.05f, c, 0);
        set.drawIntoVertBuffer(verts.data(), count, vertCapacity, d, b, 0.0f, 6.0f, 4, true, 5, 0.05f, c, 0);
        const Clock::time_point t2 = Clock::now();
        unsigned int bytes =
            set.writeIntoBuffer(buffer.data(), bufferBytes, a, b, 0.0f, 6.0f, 4, false, 5, c, 0);
        // The second draw continues where the first stopped, with only the remaining bytes as its
        // capacity.
        bytes += set.writeIntoBuffer(buffer.data() + bytes, bufferBytes - bytes, d, b, 0.0f, 6.0f, 4, true, 5, c, 0);
        const Clock::time_point t3 = Clock::now();
        integrateSeconds += std::chrono::duration<double>(t1 - t0).count();
        arraySeconds += std::chrono::duration<double>(t2 - t1).count();
        bufferSeconds += std::chrono::duration<double>(t3 - t2).count();
        // Using the results, and printing them at the end, keeps the compiler from dropping the
        // timed work.
        checksum += count + bytes + verts[count / 2].color.r;
    }

    // Turns summed seconds into microseconds per frame: 0.5 s over 2000 frames gives 250.
    const double perFrame = 1e6 / frames;
    std::printf("fluid particle set, %u particles, %d frames (checksum %llu)\n", kParticles, frames, checksum);
    std::printf("  integrate:           %8.2f us/frame\n", integrateSeconds * perFrame);
    std::printf("  vertex array pair:   %8.2f us/frame\n", arraySeconds * perFrame);
    std::printf("  mapped buffer pair:  %8.2f us/frame\n", bufferSeconds * perFrame);
    std::printf("  total:               %8.2f us/frame, %.1f ns/particle\n",
                (integrateSeconds + arraySeconds + bufferSeconds) * perFrame,
                (integrateSeconds + arraySeconds + bufferSeconds) * 1e9 / frames / kParticles);
    return 0;
}
