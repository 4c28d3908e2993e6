// Times one emitter update at the worst an emitter file can ask for: the
// highest rate, the widest ring, and frames that alternate between a normal
// step and a stall of a day (which asks for the largest burst count one update
// allows), for a pool of a usual size and for the largest pool a file may give.
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void run(unsigned int pool, int frames)
{
    Torvane::Random::seed(1);
    Torvane::ParticleEmitter emitter(static_cast<int>(pool));
    Torvane::SharedPtr<Torvane::Texture> texture(new Torvane::Texture("bench", Torvane::TT_TEXTURE_2D));
    emitter.mTextures.push_back(texture);
    emitter.mActive = true;
    emitter.setParticlesPerSecond(1e9f, 1e9f);
    emitter.setLifeTimeRange(0.05f, 0.1f);
    Torvane::ParticleEmitter::EmitterZone zone;
    zone.ringParticles = Torvane::ParticleEmitter::MAX_RING_PARTICLES;
    emitter.mZones.push_back(zone);

    using Clock = std::chrono::steady_clock;
    double worst = 0.0, total = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        const float dt = frame % 2 ? 86400.0f : 1.0f / 60.0f;
        const Clock::time_point t0 = Clock::now();
        emitter.update(dt);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        total += seconds;
        if (seconds > worst)
            worst = seconds;
    }
    std::printf("particle emitter, pool %u, rate limited to %g/s, %d frames (%d alive at the end)\n", pool,
                static_cast<double>(emitter.mMaxPPS), frames, emitter.mParticleSet.mNumParticles);
    std::printf("  update: %8.2f us/frame on average, %8.2f us worst\n", total * 1e6 / frames, worst * 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
        return 1;
    }
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    run(256, frames);
    run(65536, frames);
    return 0;
}
