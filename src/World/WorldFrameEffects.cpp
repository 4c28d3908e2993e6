/*
 * Runs the level's ambient effects once a frame: it advances the particle sets, animates the algae
 * and coal dots, and lets hot objects, lit bombs, switches and star seeds throw off particles at
 * random. The sets advance first, so a particle added later in the same pass makes its first move
 * on the next frame. New particles go through addEffect, which copes with a full set. The object
 * lists hold raw pointers, which stay valid because World::_removeObjectAt takes an object out of
 * them before deleting it.
 */
#include "World/World.h"

#include "Interactive/Bomb.h"
#include "Interactive/IcyHot.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Graphics/Sprite.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Rururuvo {

using Torvane::Color;
using Torvane::Particle;
using Torvane::ParticleSet;
using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kBurnCycle = 2.5f;

// Callers scale the 0 to 10000 steps to a range: -0.015 + r * 0.000003 runs from -0.015 to 0.015.
float draw10001()
{
    return static_cast<float>(Random::next() % 10001);
}

int randomAngle()
{
    return Random::next() % 360;
}

// (base + rand() mod range) degrees in radians, positive when a further rand() is odd.
float randomSpin(int base, int range)
{
    // randomSpin(90, 90) gives 90 to 179 degrees either way. The magnitude is drawn before the
    // sign, so a spin uses up two numbers of the sequence.
    const float magnitude = static_cast<float>(base + Random::next() % range) * kDegreesToRadians;
    return (Random::next() & 1) ? magnitude : -magnitude;
}

// True once in n calls on average, and n must not be 0. Callers roll per frame, not per second: at
// 60 frames a second chance(400) comes up about every 6.7 seconds for one dot.
bool chance(int n)
{
    return Random::next() % n == 0;
}

// Adds one still effect particle (mass 1, no velocity or acceleration);
// null when the set is full.
Particle* addEffect(ParticleSet* set, const Vector2& position, const Vector2& previous, float angle, float size,
                    float lifetime, float spin, int texture, bool keepGravity)
{
    // addParticle reports the slot through index; the starting -1 catches a call that succeeds
    // without filling it in.
    int index = -1;
    if (!set->addParticle(1.0f, position, previous, angle, Vector2(size, size), Vector2(), Vector2(), lifetime, spin,
                          texture, index) ||
        index < 0)
        return nullptr;
    Particle& particle = set->mParticles[static_cast<size_t>(index)];
    if (!keepGravity)
        particle.mUseGravity = false;
    return &particle;
}

// Pulls the particles that fall by gravity `g` further for the set's next advance.
void addGravity(ParticleSet* set, float g)
{
    const int end = std::min(set->mHighestIndex + 1, static_cast<int>(set->mParticles.size()));
    for (int i = 0; i < end; ++i) {
        Particle& particle = set->mParticles[static_cast<size_t>(i)];
        if (particle.mActive && particle.mUseGravity)
            particle.mForce.y -= g;
    }
}

// An object without sprites (its file failed to load) has no size to spread effects over.
Vector2 spriteZeroSize(InteractiveObject* object)
{
    if (object->mBackgroundSprites.empty() && object->mSprites.empty())
        return Vector2(0.0f, 0.0f);
    const Torvane::Sprite* sprite = object->mBackgroundSprites.empty() ? object->mSprites[0].sprite
                                                                       : object->mBackgroundSprites[0].sprite;
    return sprite ? object->getSpriteWorldSizeAt(0) : Vector2(0.0f, 0.0f);
}

} // namespace

// Spreads the colours evenly over kBurnCycle and blends between two neighbours. With three colours
// a step is 1.25 seconds, so burnTime 2.0 picks i = 1, leaves f = 0.75 and lands 60 percent of the
// way from colour 1 to colour 2.
Color World::_coalColorAt(float burnTime) const
{
    const int k = static_cast<int>(mCoalColours.size());
    if (k == 0)
        return Color::White;
    // A single colour would make the step below a division by zero, and the blend needs a pair.
    if (k == 1)
        return mCoalColours[0];
    const float step = kBurnCycle / static_cast<float>(k - 1);
    const int i = std::min(k - 2, std::max(0, static_cast<int>(burnTime / step)));
    float f = burnTime;
    while (f > step)
        f -= step;
    f = std::min(1.0f, std::max(0.0f, f / step));
    const Color& from = mCoalColours[static_cast<size_t>(i)];
    const Color& to = mCoalColours[static_cast<size_t>(i + 1)];
    auto channel = [f](uint8_t a, uint8_t b) {
        // The difference is taken as int, so a falling channel works too: 200 to 100 at f = 0.25
        // gives -25 + 200 = 175.
        const int value = static_cast<int>(static_cast<float>(b - a) * f) + a;
        return static_cast<uint8_t>(std::min(255, std::max(0, value)));
    };
    return Color(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

void World::_updateFrameEffects(float dt)
{
    // A stopped or reversed clock freezes the slow-motion set instead of
    // dividing by it.
    const bool slowMotionRuns = mTimeScale > 0.0f;
    if (mEffectParticles) {
        // At mTimeScale 0.5 this set advances by twice dt, and its pull below becomes 20 instead
        // of 10.
        mEffectParticles->updateParticles(slowMotionRuns ? dt / mTimeScale : 0.0f);
        if (slowMotionRuns)
            addGravity(mEffectParticles.get(), 10.0f / mTimeScale);
    }
    for (ParticleSet* set : {mTopParticles.get(), mBackgroundParticles.get()}) {
        if (!set)
            continue;
        set->updateParticles(dt);
        addGravity(set, 10.0f);
    }
    if (mHazeParticles)
        mHazeParticles->updateParticles(dt);

    mWaterExitTimer += dt;

    for (auto& entry : mAlgaeDots) {
        AlgaeDot& dot = entry.second;
        // One timer serves two phases. For the first half second it is a time, and 2 * timer runs
        // the growth curve from 0 to about 1; after that it goes on as the phase of the sway sine.
        if (dot.timer < 0.5f) {
            dot.timer += dt;
            if (mBounceCurve)
                dot.size = dot.baseSize * mBounceCurve->evaluate(2.0f * dot.timer);
        } else {
            // The sway step is per frame, not per second.
            dot.timer += dot.swayRate;
            if (mRockingCurve)
                dot.angle = static_cast<float>(static_cast<double>(dot.baseAngle) +
                                               0.75 * std::sin(static_cast<double>(dot.timer)));
        }
    }

    for (auto& entry : mCoalDots) {
        CoalDot& dot = entry.second;
        if (chance(400) && mEffectParticles) {
            // The rolls go into locals before the call because C++ leaves the order of argument
            // evaluation open. With one draw at most inside a call, the sequence of random numbers
            // stays fixed.
            const float r = draw10001();
            const float r1 = draw10001();
            const float r2 = draw10001();
            const Vector2 previous = dot.position + Vector2(-0.015f + r * 0.000003f, -0.025f);
            const float angle = static_cast<float>(randomAngle());
            const float spin = randomSpin(90, 90);
            const int texture = 44 + Random::next() % 2;
            addEffect(mEffectParticles.get(), dot.position, previous, angle, 0.5f + r1 * 0.000025f,
                      3.0f + r2 * 0.0001f, spin, texture, false);
            if (mHazeParticles) {
                Particle* haze = addEffect(mHazeParticles.get(), dot.position, previous,
                                           static_cast<float>(randomAngle()), 7.5f + r1 * 0.000375f,
                                           2.75f + r2 * 0.0001f, 0.0f, 0, false);
                if (haze) {
                    // Sharing r1 with the start size fixes the end size at 0.4 of it: 3.0 for 7.5,
                    // 4.5 for 11.25.
                    const float end = 3.0f + r1 * 0.00015f;
                    haze->mEndSize = Vector2(end, end);
                }
            }
        }
        // The glow swings between 0 and kBurnCycle, so a full round takes about five seconds.
        if (!dot.glowRising) {
            dot.glow -= dt;
            if (dot.glow <= 0.0f) {
                dot.glow = 0.0f;
                dot.glowRising = true;
            }
        } else {
            dot.glow += dt;
            if (dot.glow >= kBurnCycle) {
                dot.glow = 2.49f;
                dot.glowRising = false;
            }
        }
        dot.color = _coalColorAt(dot.glow);
    }

    for (IcyHot* icyHot : mIcyHots) {
        const Vector2 p = icyHot->getWorldPosition();
        const Vector2 s = spriteZeroSize(icyHot);
        if (chance(50) && mEffectParticles) {
            const float r = draw10001();
            // One roll sets both offsets, so the spawn points lie on a diagonal from lower left to
            // upper right, and particles nearer the upper right are larger and last longer.
            const Vector2 q = p + Vector2(s.x * (-0.45f + r * 0.00009f), s.y * (-0.35f + r * 0.00006f));
            addEffect(mEffectParticles.get(), q, q + Vector2(0.0f, 0.01f), 0.0f, 0.5f + r * 0.000025f,
                      6.0f + r * 0.0002f, 0.0f, 50, false);
        }
        if (!mTopParticles)
            continue;
        if (chance(300)) {
            const float r = draw10001();
            const Vector2 q = p + Vector2(s.x * (-0.35f + r * 0.00007f), s.y * (-0.35f + r * 0.00005f));
            const float angle = static_cast<float>(randomAngle());
            addEffect(mTopParticles.get(), q, q, angle, 2.5f + r * 0.000025f, 1.0f + r * 0.00005f,
                      randomSpin(135, 45), 51, false);
        }
        if (chance(13)) {
            const float r = draw10001();
            const float r2 = draw10001();
            const Vector2 q = p + Vector2(s.x * (-0.35f + r * 0.00007f), s.y * (-0.3f + r * 0.00004f));
            Particle* glow = addEffect(mTopParticles.get(), q, q + Vector2(0.0f, 0.01f), 0.0f, 3.0f + r * 0.00015f,
                                       8.0f + r2 * 0.0004f, 0.0f, 49, false);
            // r2 sets both times, which holds mFadeOutTime at three times the lifetime: 24 for 8,
            // 36 for 12.
            if (glow)
                glow->mFadeOutTime = 24.0f + r2 * 0.0012f;
        }
    }

    // Counts frames, not seconds, and waits while there is no effect set. The burst goes off on
    // the step from 1 to 0, and -1 then keeps it from firing again.
    if (mCollectiblePoofCountdown > 0 && mEffectParticles) {
        --mCollectiblePoofCountdown;
        if (mCollectiblePoofCountdown == 0) {
            mCollectiblePoofCountdown = -1;
            for (int i = 0; i < 10; ++i) {
                // Ten directions 36 degrees apart. The previous position lies 0.8 behind, so each
                // particle sets off outwards: for i = 0 it comes from the left and moves right.
                const float theta = static_cast<float>(i) * 0.62831855f;
                const Vector2 previous =
                    mCollectiblePoofPosition - Vector2(std::cos(theta), std::sin(theta)) * 0.8f;
                addEffect(mEffectParticles.get(), mCollectiblePoofPosition, previous, 180.0f, 2.5f, 0.6f, 0.0f, 30,
                          true);
            }
        }
    }

    if (mEffectParticles) {
        for (Bomb* bomb : mLitBombs) {
            if (!chance(3))
                continue;
            const Vector2 p = bomb->getWorldPosition();
            const float r = draw10001();
            const float angle = static_cast<float>(randomAngle());
            const float spin = randomSpin(90, 90);
            addEffect(mEffectParticles.get(), p, p + Vector2(-0.25f + r * 0.00005f, -0.35f), angle,
                      3.0f + r * 0.0001f, 0.5f + r * 0.00001f, spin, 25 + Random::next() % 3, true);
        }
        for (Switch* sw : mSwitches) {
            if (!chance(3))
                continue;
            const Vector2 p = sw->getWorldPosition();
            const float r = draw10001();
            const float sizeAndLife = 0.75f + r * 0.00005f;
            const float angle = static_cast<float>(randomAngle());
            addEffect(mEffectParticles.get(), p, p + Vector2(-0.1f + r * 0.00002f, -0.1f + r * 0.00002f), angle,
                      sizeAndLife, sizeAndLife, randomSpin(30, 30), 30, true);
        }
    }

    // Ring sizes are counted in cells, so they follow the grid; mCellSize stands in when there is
    // no grid.
    const float c = mGrid ? mGrid->absCellSize.x : mCellSize;
    for (auto it = mSwitchAnims.begin(); it != mSwitchAnims.end();) {
        SwitchAnimInfo& info = it->second;
        if (info.pulses < 3) {
            info.time += dt;
            // Starting from zero, the rings come just after 0, 1/3 and 2/3 of a second. The count
            // is set from the time, not stepped, so a long frame skips rings instead of bunching
            // them: a first dt of 0.5 makes pulses 2 with one round of rings.
            if (info.time > static_cast<float>(info.pulses) * 0.33333334f) {
                info.pulses = static_cast<int>(info.time * 3.0f) + 1;
                if (mEffectParticles) {
                    // A ring at the switch and one at each object it drives that pulses.
                    std::vector<Vector2> centres{it->first->getWorldPosition()};
                    for (InteractiveObject* driven : it->first->mConnectedObjects)
                        if (driven->mPulse)
                            centres.push_back(driven->getWorldPosition());
                    for (const Vector2& p : centres) {
                        Particle* pulse =
                            addEffect(mEffectParticles.get(), p, p, 0.0f, 10.0f * c, 1.25f, 0.0f, 33, false);
                        if (pulse)
                            pulse->mEndSize = Vector2(30.0f * c, 30.0f * c);
                    }
                }
            }
        }
        if (info.pulses >= 3)
            it = mSwitchAnims.erase(it);
        else
            ++it;
    }

    if (mEffectParticles && mHazeParticles) {
        for (StarSeed* duck : mStarSeeds) {
            if (!chance(10))
                continue;
            const Vector2 p = duck->getWorldPosition();
            const float r = draw10001();
            addEffect(mEffectParticles.get(), p, p + Vector2(-0.03f + r * 0.000006f, -0.04f + r * 0.000008f), 0.0f,
                      0.75f + r * 0.00005f, 1.5f + r * 0.0001f, 0.0f, 52 + Random::next() % 2, false);
        }
    }

    _updateLoopingSounds(dt);
}

} // namespace Rururuvo
