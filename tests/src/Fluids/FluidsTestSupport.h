#pragma once

#include "Fluids/Fluids.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace FluidsTestSupport {

constexpr float kDt = 1.0f / 60.0f;

// A store over a 100 x 60 level (40 x 24 cells of 2.5), with no tuning values
// bound and the logger's threshold restored afterwards.
class FluidsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::ValueTweaker::reset();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        make(400);
    }
    void TearDown() override
    {
        mFluids.reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        Torvane::ValueTweaker::reset();
    }

    void make(int capacity)
    {
        mFluids.reset();
        mFluids.reset(new Rururuvo::Fluids(capacity, Torvane::AABB(Torvane::Vector2(0.0f, 0.0f),
                                                                   Torvane::Vector2(100.0f, 60.0f))));
    }

    // The worked numbers assume nothing but the pair forces.
    void noGravity() { mFluids->mGravity = Torvane::Vector2(0.0f, 0.0f); }

    int add(int type, const Torvane::Vector2& position)
    {
        const RururuvoConstants::FluidDescription& d = RururuvoConstants::FluidDescriptions[type];
        return mFluids->addParticle(type, d.particleMass, position, d.initialTemperature);
    }

    Torvane::FluidParticle& particle(int type, int slot)
    {
        return mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(slot)];
    }

    int liveCount(int type) { return mFluids->getParticlesForFluid(type)->mNumParticles; }

    std::unique_ptr<Rururuvo::Fluids> mFluids;
    int32_t mSavedSeverity = 0;
};

// Every live particle sits in exactly one cell list, the one its cell index
// names, and every listed handle names a live particle of that cell.
inline ::testing::AssertionResult listsAreConsistent(Rururuvo::Fluids& fluids)
{
    const int cells = fluids.mParticleGrid->width * fluids.mParticleGrid->height;
    size_t listed = 0;
    for (int c = 0; c < cells; ++c) {
        for (const Rururuvo::ParticleDescription& h : fluids.mParticleGrid->data[c]) {
            const Torvane::FluidParticle& p = fluids.getParticlesForFluid(h.fluidType)->mParticles[h.index];
            if (!p.mActive || p.mCellIndex != c)
                return ::testing::AssertionFailure() << "cell " << c << " lists stale handle " << h.fluidType << "/"
                                                     << h.index;
            ++listed;
        }
    }
    size_t live = 0;
    for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type)
        live += static_cast<size_t>(fluids.getParticlesForFluid(type)->mNumParticles);
    if (listed != live)
        return ::testing::AssertionFailure() << listed << " handles listed for " << live << " live particles";
    return ::testing::AssertionSuccess();
}

// FNV-1a over the positions of every live particle, kind by kind.
inline uint64_t positionHash(Rururuvo::Fluids& fluids)
{
    uint64_t hash = 14695981039346656037ull;
    for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type) {
        for (const Torvane::FluidParticle& p : fluids.getParticlesForFluid(type)->mParticles) {
            if (!p.mActive)
                continue;
            unsigned char bytes[sizeof(float) * 2];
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

} // namespace FluidsTestSupport
