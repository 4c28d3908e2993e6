// The fluid step must give bit-for-bit the same results on every build and
// after every rework of its inner loops: recorded finger scripts solve the
// shipped levels by replaying exact particle motion. Each scene below runs a
// few hundred steps and hashes the whole simulated state (every slot's
// motion, density, temperature, dryness, timers and cell, and the pairs of
// the last step in their order) against a value recorded once. A changed
// value means changed numerics or a changed visit order, not a flaky test.

#include "FluidsTestSupport.h"

#include "Utilities/Callback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <functional>

using FluidsTestSupport::FluidsFixture;
using FluidsTestSupport::kDt;
using FluidsTestSupport::listsAreConsistent;
using Rururuvo::Fluids;
using Rururuvo::ParticleDescription;
using Torvane::FluidParticle;
using Torvane::Vector2;
using namespace RururuvoConstants;

namespace {

class StateHash {
public:
    template <typename T>
    void add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes) {
            mHash ^= byte;
            mHash *= 1099511628211ull;
        }
    }
    void add(const Vector2& v)
    {
        add(v.x);
        add(v.y);
    }
    void add(const ParticleDescription& d)
    {
        add(d.fluidType);
        add(d.index);
        add(d.check);
    }
    uint64_t value() const { return mHash; }

private:
    uint64_t mHash = 14695981039346656037ull;
};

uint64_t stateHash(Fluids& fluids)
{
    StateHash hash;
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        const auto& records = fluids.getParticlesForFluid(type)->mParticles;
        hash.add(fluids.getParticlesForFluid(type)->mNumParticles);
        for (size_t i = 0; i < records.size(); ++i) {
            const FluidParticle& p = records[i];
            if (!p.mActive)
                continue;
            hash.add(type);
            hash.add(static_cast<uint32_t>(i));
            hash.add(p.mPos);
            hash.add(p.mOldPos);
            hash.add(p.mVel);
            hash.add(p.mSize);
            hash.add(p.mDensity);
            hash.add(p.mNearDensity);
            hash.add(p.mFluidValue);
            hash.add(p.mDryness);
            hash.add(p.mLifetime);
            hash.add(p.mCellIndex);
            hash.add(p.mTrail[0]);
            hash.add(p.mTrail[3]);
        }
    }
    hash.add(fluids.mPairCount);
    for (uint32_t n = 0; n < fluids.mPairCount; ++n) {
        const Fluids::ParticlePair& pair = fluids.mPairs[n];
        hash.add(pair.a);
        hash.add(pair.b);
        hash.add(pair.distance);
        hash.add(pair.proximity);
        hash.add(pair.normal);
        hash.add(pair.stiffness);
        hash.add(pair.nearStiffness);
        hash.add(pair.restDensity);
    }
    return hash.value();
}

// A fixed sequence in [-1, 1), independent of the engine's random source.
class Jitter {
public:
    float next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(static_cast<int32_t>(mState >> 40) - (1 << 23)) / static_cast<float>(1 << 23);
    }

private:
    uint64_t mState = 0x5eed;
};

// Stops particles at the level's walls, as the world's terrain would.
void keepInBox(Fluids& fluids)
{
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        for (FluidParticle& p : fluids.getParticlesForFluid(type)->mParticles) {
            if (!p.mActive)
                continue;
            const Vector2 kept(std::min(std::max(p.mPos.x, 0.1f), 99.9f), std::min(std::max(p.mPos.y, 0.1f), 59.9f));
            if (kept.x != p.mPos.x)
                p.mOldPos.x = kept.x;
            if (kept.y != p.mPos.y)
                p.mOldPos.y = kept.y;
            p.mPos = kept;
        }
    }
}

// Converts every contaminated water it touches into mud, as the world's
// contact reactions do from inside the step.
class Converter {
public:
    explicit Converter(Fluids& fluids) : mFluids(fluids) {}

    void onContacts(void* data)
    {
        auto* params = static_cast<Fluids::FluidCollisionCallbackParameters*>(data);
        for (const Fluids::FluidCollisionRecord& record : params->records) {
            const ParticleDescription& victim =
                record.a.fluidType == FT_CONTAMINATED_WATER ? record.a : record.b;
            const FluidParticle& p = mFluids.getParticlesForFluid(victim.fluidType)->mParticles[victim.index];
            if (p.mActive && ++mSeen % 7 == 0)
                mFluids.changeParticleToFluidTypeWithDamping(FT_MUD, victim, 0.5f);
        }
    }

    Fluids& mFluids;
    int mSeen = 0;
};

class FluidsStepHashTest : public FluidsFixture {
protected:
    // Runs the scene and answers the state hash after the last step, with
    // the number of steps that hit the pair cap.
    uint64_t run(int capacity, const std::function<void()>& setUp, int steps, int& cappedSteps)
    {
        make(capacity);
        setUp();
        cappedSteps = 0;
        for (int step = 0; step < steps; ++step) {
            mFluids->update(kDt);
            mFluids->applyParticleConstraints();
            mFluids->updatePerFrame();
            keepInBox(*mFluids);
            cappedSteps += mFluids->mPairCount >= Fluids::MAX_PAIRS;
        }
        EXPECT_TRUE(listsAreConsistent(*mFluids));
        return stateHash(*mFluids);
    }

    void addJittered(int type, const Vector2& position, float spread)
    {
        add(type, position + Vector2(mJitter.next(), mJitter.next()) * spread);
    }

    Jitter mJitter;
};

TEST_F(FluidsStepHashTest, RecordedScenesKeepTheirExactState)
{
    std::unique_ptr<Converter> converter;
    struct Scene {
        const char* name;
        int capacity;
        std::function<void()> setUp;
        int steps;
        uint64_t expected;
        // Live particles by kind at the end: the mixed scene boils, converts
        // and removes particles during the pass.
        int live[NUM_FLUID_TYPES];
        // Whether every step, some steps or no step hits the pair cap.
        enum { Never, Sometimes, Always } capped;
    };
    const Scene scenes[] = {
        // The packed column hits the pair cap in its first steps, then falls
        // and spreads under it.
        {"dam-break of 800 water", 800,
         [&] {
             for (int y = 0; y < 40; ++y) {
                 for (int x = 0; x < 20; ++x)
                     addJittered(FT_WATER, Vector2(1.0f + x, 1.0f + y), 0.05f);
             }
         },
         300, 0x3e958ba9e05ab52dull, {0, 800, 0, 0, 0}, Scene::Sometimes},
        {"five kinds side by side, touching, with a converting reaction", 400,
         [&] {
             converter.reset(new Converter(*mFluids));
             auto* behavior = new Fluids::CollisionBehavior();
             behavior->mCallback = Torvane::SharedPtr<Torvane::Callback>(
                 new Torvane::MemberCallback<Converter>(converter.get(), &Converter::onContacts));
             mFluids->addCollisionBehavior(FT_WATER, FT_CONTAMINATED_WATER, behavior);
             // Lava next to water and mud boils some away; steam warms on mud.
             const int order[NUM_FLUID_TYPES] = {FT_STEAM, FT_MUD, FT_LAVA, FT_WATER, FT_CONTAMINATED_WATER};
             for (int column = 0; column < NUM_FLUID_TYPES; ++column) {
                 for (int y = 0; y < 12; ++y) {
                     for (int x = 0; x < 10; ++x)
                         addJittered(order[column], Vector2(20.0f + 11.0f * column + 1.1f * x, 2.0f + 1.1f * y),
                                     0.1f);
                 }
             }
             // A few particles have their motion damped as a balloon's are.
             for (int slot = 0; slot < 20; ++slot)
                 mFluids->mDampingList.push_back(
                     Fluids::DampingEntry{ParticleDescription(FT_WATER, slot, 1), 0.1f, 8});
         },
         400, 0xae370b8dadff8476ull, {120, 23, 34, 106, 120}, Scene::Never},
        {"dense water over the pair cap", 2000,
         [&] {
             for (int y = 0; y < 50; ++y) {
                 for (int x = 0; x < 40; ++x)
                     addJittered(FT_WATER, Vector2(1.0f + 0.8f * x, 1.0f + 0.8f * y), 0.05f);
             }
         },
         200, 0xbc46612e14484972ull, {0, 2000, 0, 0, 0}, Scene::Always},
    };
    // The eight-wide candidate search (where this processor has it) and the
    // four-wide one must give the same bits.
    const bool wideBefore = Fluids::sWideSearch;
    for (const bool wide : {true, false}) {
        // Each round places the same particles.
        mJitter = Jitter();
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(scene.name);
            SCOPED_TRACE(wide ? "wide search" : "four-wide search");
            Fluids::sWideSearch = wide;
            int capped = 0;
            const uint64_t hash = run(scene.capacity, scene.setUp, scene.steps, capped);
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%016" PRIx64, hash);
            EXPECT_EQ(hash, scene.expected) << "state hash " << hex;
            for (int type = 0; type < NUM_FLUID_TYPES; ++type)
                EXPECT_EQ(liveCount(type), scene.live[type]) << "kind " << type;
            switch (scene.capped) {
            case Scene::Never:
                EXPECT_EQ(capped, 0);
                break;
            case Scene::Sometimes:
                EXPECT_GT(capped, 0);
                EXPECT_LT(capped, scene.steps);
                break;
            case Scene::Always:
                EXPECT_EQ(capped, scene.steps);
                break;
            }
            converter.reset();
        }
    }
    Fluids::sWideSearch = wideBefore;
}

} // namespace
