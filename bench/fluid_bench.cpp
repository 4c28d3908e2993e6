// Times one fluid step (update + applyParticleConstraints) on fixed, seeded
// scenes and prints mean, p50, p95 and max milliseconds per step over the
// timed steps, the pairs per step, the share of steps that hit the pair cap,
// the nanoseconds per pair and a hash of all positions at the end. A step
// that hits the cap leaves most particles without pair work, so only scenes
// under the cap say how fast the step is; the first scene is the headline.

#include "Fluids/Fluids.h"
#include "Game/RururuvoConstants.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using Rururuvo::Fluids;
using Torvane::Random;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

constexpr int kWarmUpSteps = 60;
constexpr int kTimedSteps = 600;
constexpr float kDt = PhysicsUpdateRate;

const Torvane::AABB kBox(Vector2(0.0f, 0.0f), Vector2(100.0f, 60.0f));

// The store has no terrain; the scenes keep their particles in the box by
// stopping them at its walls (outside the timed part of a step).
void applyWalls(Fluids& fluids)
{
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        for (Torvane::FluidParticle& p : fluids.getParticlesForFluid(type)->mParticles) {
            if (!p.mActive)
                continue;
            const Vector2 clamped(std::min(std::max(p.mPos.x, kBox.Min.x + 0.1f), kBox.Max.x - 0.1f),
                                  std::min(std::max(p.mPos.y, kBox.Min.y + 0.1f), kBox.Max.y - 0.1f));
            if (clamped.x != p.mPos.x)
                p.mOldPos.x = clamped.x;
            if (clamped.y != p.mPos.y)
                p.mOldPos.y = clamped.y;
            p.mPos = clamped;
        }
    }
}

uint64_t positionHash(Fluids& fluids)
{
    uint64_t hash = 14695981039346656037ull;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        for (const Torvane::FluidParticle& p : fluids.getParticlesForFluid(type)->mParticles) {
            if (!p.mActive)
                continue;
            unsigned char bytes[2 * sizeof(float)];
            std::memcpy(bytes, &p.mPos.x, sizeof(float));
            std::memcpy(bytes + sizeof(float), &p.mPos.y, sizeof(float));
            for (unsigned char byte : bytes) {
                hash ^= byte;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

int addJittered(Fluids& fluids, int type, const Vector2& position)
{
    const FluidDescription& d = FluidDescriptions[type];
    const Vector2 jitter(Random::range(-0.05f, 0.05f), Random::range(-0.05f, 0.05f));
    return fluids.addParticle(type, d.particleMass, position + jitter, d.initialTemperature);
}

struct Scene {
    const char* name;
    int capacity;
    std::function<void(Fluids&)> setUp;
    // Called before every step, warm-up included.
    std::function<void(Fluids&, int step)> beforeStep;
};

void runScene(const Scene& scene)
{
    Random::seed(20240611);
    std::unique_ptr<Fluids> fluids(new Fluids(scene.capacity, kBox));
    scene.setUp(*fluids);

    std::vector<double> times;
    times.reserve(kTimedSteps);
    uint64_t pairs = 0;
    int cappedSteps = 0;
    for (int step = 0; step < kWarmUpSteps + kTimedSteps; ++step) {
        if (scene.beforeStep)
            scene.beforeStep(*fluids, step);
        const auto start = std::chrono::steady_clock::now();
        fluids->update(kDt);
        fluids->applyParticleConstraints();
        const auto end = std::chrono::steady_clock::now();
        fluids->updatePerFrame();
        applyWalls(*fluids);
        if (step < kWarmUpSteps)
            continue;
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        pairs += fluids->mPairCount;
        cappedSteps += fluids->mPairCount >= Fluids::MAX_PAIRS;
    }

    double sum = 0.0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    const auto percentile = [&times](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
    int live = 0;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type)
        live += fluids->getParticlesForFluid(type)->mNumParticles;
    const double steps = static_cast<double>(times.size());
    const double pairsPerStep = static_cast<double>(pairs) / steps;
    std::printf("%-28s live %4d  mean %.4f  p50 %.4f  p95 %.4f  max %.4f ms/step  pairs/step %6.0f  capped %5.1f%%  "
                "%.1f ns/pair  hash %016" PRIx64 "\n",
                scene.name, live, sum / steps, percentile(0.5), percentile(0.95), times.back(), pairsPerStep,
                100.0 * cappedSteps / steps, pairsPerStep > 0.0 ? sum / steps * 1e6 / pairsPerStep : 0.0,
                positionHash(*fluids));
}

} // namespace

// Optional argument: the number of the only scene to run (1 the headline),
// e.g. to profile one scene under callgrind.
int main(int argc, char** argv)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;

    const Scene scenes[] = {
        {"dam-break, 800 water", 800,
         [](Fluids& fluids) {
             // A 20 x 40 column against the left wall, one unit apart: the
             // same density as the large dam-break, under the pair cap.
             for (int y = 0; y < 40; ++y) {
                 for (int x = 0; x < 20; ++x)
                     addJittered(fluids, FT_WATER, Vector2(1.0f + x, 1.0f + y));
             }
         },
         nullptr},
        {"dam-break, 2000 water", 2000,
         [](Fluids& fluids) {
             // A 40 x 50 column against the left wall, one unit apart.
             for (int y = 0; y < 50; ++y) {
                 for (int x = 0; x < 40; ++x)
                     addJittered(fluids, FT_WATER, Vector2(1.0f + x, 1.0f + y));
             }
         },
         nullptr},
        {"mixed, 5 kinds x 400", 400,
         [](Fluids& fluids) {
             // Five side-by-side columns of 20 x 20, one per kind.
             for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
                 for (int y = 0; y < 20; ++y) {
                     for (int x = 0; x < 20; ++x)
                         addJittered(fluids, type, Vector2(2.0f + 19.5f * type + 0.9f * x, 5.0f + 1.0f * y));
                 }
             }
         },
         nullptr},
        {"faucet, +2 water per step", 2000, [](Fluids&) {},
         [](Fluids& fluids, int) {
             const FluidDescription& water = FluidDescriptions[FT_WATER];
             for (int i = 0; i < 2; ++i) {
                 if (fluids.getParticlesForFluid(FT_WATER)->mNumParticles >= 2000)
                     return;
                 const Vector2 position(50.0f + Random::range(-1.0f, 1.0f), 55.0f);
                 // Leaves the spout downwards at 12 units per second.
                 fluids.addParticle(FT_WATER, water.particleMass, position, position + Vector2(0.0f, 12.0f * kDt),
                                    water.initialTemperature, 0.0f);
             }
         }},
    };
    std::printf("fluid step: %d warm-up steps, %d timed steps of %.5f s\n", kWarmUpSteps, kTimedSteps,
                static_cast<double>(kDt));
    const int count = static_cast<int>(sizeof scenes / sizeof scenes[0]);
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    if (only < 0 || only > count) {
        std::fprintf(stderr, "usage: %s [scene 1-%d]\n", argv[0], count);
        return 2;
    }
    for (int n = 0; n < count; ++n) {
        if (only == 0 || only == n + 1)
            runScene(scenes[n]);
    }
    return 0;
}
