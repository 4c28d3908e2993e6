#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticlePool.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/ParticleSetUpdateParameters.h"
#include "Graphics/Particles/RibbonParticle.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Torvane {

// A pool of ribbon particles with the pool mechanics of ParticleSet. Each
// ribbon is built in the set's own vertex arrays and handed to the batch as
// one triangle strip whose first and last vertices repeat their neighbours,
// so consecutive ribbons join through degenerate triangles.
template <int N>
class RibbonParticleSet : public ParticlePool<RibbonParticle<N>, unsigned int> {
    typedef ParticlePool<RibbonParticle<N>, unsigned int> Pool;

public:
    typedef RibbonParticle<N> Record;
    using Pool::mFreeIndices;
    using Pool::mHighestIndex;
    using Pool::mMaxParticles;
    using Pool::mNumParticles;
    using Pool::mParticles;

    explicit RibbonParticleSet(unsigned int n) : Pool(0), mNumVerts(2 * N + 2)
    {
        Pool::_fillPool(n, "RibbonParticleSet");
        mVertPositions.fill(Vector2());
        mVertUVs.fill(Vector2());
        mVertColors.fill(Color(0, 0, 0, 255));
    }

    // As ParticleSet's long add; every trail point starts at pos. mass must
    // be positive.
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle, const Vector2& size,
                     const Vector2& vel, const Vector2& force, float lifetime, float omega, int textureIndex,
                     int& outIndex)
    {
        const int index = Pool::_takeSlot();
        if (index < 0) {
            outIndex = -1;
            return false;
        }

        Record& p = mParticles[static_cast<size_t>(index)];
        p.mMass = mass;
        p.mInvMass = 1.0f / mass;
        p.mPos = pos;
        p.mOldPos = oldPos;
        p.mAngle = angle;
        p.mSize = size;
        p.mEndSize = size;
        p.mVel = vel;
        p.mForce = force;
        p.mLifetime = lifetime;
        p.mInitialLifetime = lifetime;
        p.mOmega = omega;
        p.mTextureIndex = textureIndex;
        p.mFadeOutTime = 0.5f;
        p.mActive = true;
        p.mUseGravity = true;
        for (int k = 0; k < _trailLength(p); ++k)
            p.mTrail[k] = pos;
        p.mUserValue = 0.0f;

        Pool::_slotFilled(index);
        outIndex = index;
        return true;
    }

    // A free slot is left alone; an index outside the pool is logged and ignored.
    void removeParticle(int index) { Pool::_freeSlot(index, "RibbonParticleSet"); }

    // Lifetimes and the Verlet step; no spin, and the trail is the owner's.
    void updateParticles(float dt)
    {
        const float keep = 1.0f - mIntegrator.mDamping;
        const float invDt = 1.0f / dt;
        for (unsigned int i = 0; i <= mHighestIndex && i < mParticles.size(); ++i) {
            Record& p = mParticles[i];
            if (!p.mActive)
                continue;
            if (p.mLifetime > 0.0f) {
                p.mLifetime -= dt;
                if (p.mLifetime <= 0.0f) {
                    removeParticle(static_cast<int>(i));
                    continue;
                }
            }
            const Vector2 current = p.mPos;
            const Vector2 accel = p.mForce * p.mInvMass;
            p.mPos = current + (current - p.mOldPos) * keep + (accel * dt) * dt;
            p.mOldPos = current;
            p.mVel = (p.mPos - p.mOldPos) * invDt;
            p.mForce = Vector2();
        }
        if (mUpdateCallback) {
            ParticleSetUpdateParameters params{this};
            mUpdateCallback->invoke(&params);
        }
    }

    // Unlimited-life particles draw as one quad; the others as a ribbon of
    // width mSize.x along the trail, extended by mSize.y / 2 past each end.
    void drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, const Color& color, int layer)
    {
        for (unsigned int i = 0; i <= mHighestIndex && i < mParticles.size(); ++i) {
            const Record& p = mParticles[i];
            if (!p.mActive)
                continue;
            const float radians = p.mAngle * kDegToRad;
            const float cs = std::cos(radians);
            const float sn = std::sin(radians);
            const Vector2 offset(p.mOffset.x * cs - p.mOffset.y * sn, p.mOffset.x * sn + p.mOffset.y * cs);
            if (p.mLifetime == -1.0f) {
                batch.drawQuad(layer, texture, p.mPos + offset, radians, p.mSize, color, VCBM_MODULATE);
                continue;
            }
            const Color tint = ParticleSet::scaleColor(color, ParticleSet::fadeOutFraction(p.mLifetime, p.mFadeOutTime));
            const unsigned int count = _buildRibbon(p, offset, tint);
            batch.drawVerts(layer, texture, count, false, mVertPositions.data(), mVertUVs.data(), mVertColors.data(),
                            VCBM_MODULATE);
        }
    }

    VerletIntegrator mIntegrator;
    // 2N + 2: two per trail point plus the repeated first and last.
    int mNumVerts;
    std::array<Vector2, 2 * N + 2> mVertPositions;
    std::array<Vector2, 2 * N + 2> mVertUVs;
    std::array<Color, 2 * N + 2> mVertColors;
    // Invoked after every update with a ParticleSetUpdateParameters record.
    SharedPtr<Callback> mUpdateCallback;

private:
    static constexpr float kDegToRad = 0.017453292f;

    // mTrailLength limited to the points the record has.
    static int _trailLength(const Record& p)
    {
        return p.mTrailLength < 2 ? 2 : (p.mTrailLength > N ? N : p.mTrailLength);
    }

    // 1 / sqrt(x) by the bit-level estimate and one Newton step; a zero x
    // gives a large finite value, so a zero-length segment yields a zero normal.
    static float _fastInverseSqrt(float x)
    {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        bits = 0x5F3759DFu - (bits >> 1);
        float y;
        std::memcpy(&y, &bits, sizeof(y));
        return y * (1.5f - 0.5f * x * y * y);
    }

    // Fills the vertex arrays for one ribbon; returns the vertex count.
    unsigned int _buildRibbon(const Record& p, const Vector2& offset, const Color& tint)
    {
        const int n = _trailLength(p);
        const float halfWidth = p.mSize.x * 0.5f;
        const float halfCap = p.mSize.y * 0.5f;
        const float vStep = 1.0f / static_cast<float>(n - 1);
        for (int k = 0; k < n; ++k) {
            const int from = k < n - 1 ? k : n - 2;
            const Vector2 d = p.mTrail[from] - p.mTrail[from + 1];
            const Vector2 u = d * _fastInverseSqrt(d.lengthSquared());
            const Vector2 c = p.mTrail[k] + offset;
            Vector2 left = c + Vector2(-u.y, u.x) * halfWidth;
            Vector2 right = c + Vector2(u.y, -u.x) * halfWidth;
            if (k == 0) {
                left += u * halfCap;
                right += u * halfCap;
            }
            if (k == n - 1) {
                left -= u * halfCap;
                right -= u * halfCap;
            }
            const float v = static_cast<float>(k) * vStep;
            mVertPositions[2 * k + 1] = left;
            mVertPositions[2 * k + 2] = right;
            mVertUVs[2 * k + 1] = Vector2(1.0f, v);
            mVertUVs[2 * k + 2] = Vector2(0.0f, v);
            mVertColors[2 * k + 1] = tint;
            mVertColors[2 * k + 2] = tint;
        }
        const int last = 2 * n + 1;
        mVertPositions[0] = mVertPositions[1];
        mVertUVs[0] = mVertUVs[1];
        mVertColors[0] = tint;
        mVertPositions[last] = mVertPositions[last - 1];
        mVertUVs[last] = mVertUVs[last - 1];
        mVertColors[last] = tint;
        return static_cast<unsigned int>(last + 1);
    }
};

} // namespace Torvane
