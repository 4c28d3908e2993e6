/*
 * Applies a bomb's push to the fluid particles and spawns two decorative bursts, a poof and a
 * splash. The push only adds to a particle's force and leaves its position alone. The bursts add
 * their sprites to mTopParticles, then use the index they get back to rewrite the new particle's
 * size curve. Each of the three returns without effect when the particle store it needs is null.
 */
#include "World/World.h"

#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kFramePoof = 56;
constexpr int kFrameStarGreen = 57;

// Size changes over life: from nothing up to the size by `growTime`, from
// `shrinkStart` down to nothing, both eased.
void growAndShrink(Torvane::Particle& p, float growTime, float shrinkStart)
{
    p.mStartSize = Vector2(0.0f, 0.0f);
    p.mEndSize = Vector2(0.0f, 0.0f);
    p.mFadeOutTime = 0.0f;
    p.mApexStart = growTime;
    p.mApexEnd = shrinkStart;
    p.mSizeSlerpStart = true;
    p.mSizeSlerpEnd = true;
}

} // namespace

void World::_applyBombForce(const Vector2& position, float radius, float power)
{
    if (!mFluids)
        return;
    for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind) {
        Torvane::FluidParticleSet& set = *mFluids->getParticlesForFluid(kind);
        // mHighestIndex is inclusive, hence the + 1, and the min keeps the loop inside the vector.
        // With 99 and 500 slots, 100 are visited.
        const size_t end = std::min(static_cast<size_t>(set.mHighestIndex) + 1, set.mParticles.size());
        for (size_t i = 0; i < end; ++i) {
            Torvane::FluidParticle& p = set.mParticles[i];
            if (!p.mActive)
                continue;
            const Vector2 offset = p.mPos - position;
            const float distance = offset.length();
            if (distance >= radius)
                continue;
            // Too close to have a direction: the offset itself, next to nothing.
            const Vector2 direction = distance > 1e-8f ? offset / distance : offset;
            // The push is equally strong anywhere inside the radius, with no falloff, and adds to
            // whatever force the particle already holds.
            p.mForce += direction * power;
        }
    }
}

void World::makeMysteryPoof(const Vector2& position, float radius)
{
    if (!mTopParticles)
        return;
    for (int i = 0; i < 8; ++i) {
        const float heading = static_cast<float>(i) * kPi / 4.0f;
        const Vector2 direction(std::cos(heading), std::sin(heading));
        // The eight places sit 45 degrees apart on a ring. With radius 10 each is 35 from the
        // centre, and the second point passed below lies 1.5 closer in.
        const Vector2 at = position + direction * (3.5f * radius);
        const float size = radius * Random::range(2.5f, 3.5f);
        const float angle = Random::range(0.0f, 360.0f);
        int index = -1;
        mTopParticles->addParticle(1.0f, at, at - direction * (0.15f * radius), angle, Vector2(size, size),
                                   Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 0.75f, 0.0f, kFramePoof, index);
        // index starts at -1, so the size curve is set only once addParticle has reported a slot.
        if (index >= 0)
            growAndShrink(mTopParticles->mParticles[static_cast<size_t>(index)], 0.075f, 0.075f);
    }
}

void World::makeMysteryBabySplash(const Vector2& position)
{
    if (!mTopParticles)
        return;
    for (int i = 0; i < 40; ++i) {
        const float heading = static_cast<float>(Random::index(360)) * kPi / 180.0f;
        const Vector2 step = Vector2(std::cos(heading), std::sin(heading)) * Random::range(0.04f, 0.12f);
        const float size = Random::range(1.0f, 4.0f);
        const float angle = static_cast<float>(Random::index(360));
        const float lifetime = Random::range(0.2f, 2.0f);
        const float spin = Random::range(-2.0f * kPi, 2.0f * kPi);
        const int frame = kFrameStarGreen + Random::index(2);
        int index = -1;
        mTopParticles->addParticle(1.0f, position, position - step, angle, Vector2(size, size), Vector2(0.0f, 0.0f),
                                   Vector2(0.0f, 0.0f), lifetime, spin, frame, index);
        // Both times scale with the random lifetime, so short-lived sprites keep the same
        // proportions: 2.0 gives 0.2 and 0.2 gives 0.02.
        if (index >= 0)
            growAndShrink(mTopParticles->mParticles[static_cast<size_t>(index)], lifetime / 10.0f, lifetime / 10.0f);
    }
}

} // namespace Rururuvo
