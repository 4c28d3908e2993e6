#pragma once

#include "Graphics/Particles/Particle.h"
#include "Math/Vector2.h"

namespace Rururuvo {

// The push-apart of a point P that lies `depth` inside a soft body's edge
// A-B (outward normal n, P's place t along the edge), shared by fluid
// particles and the point masses of another soft body. A mass of 0 marks a
// side that does not move; the impulse changes the Verlet steps as they
// are, A and B each taking the whole amount.
struct SoftContact {
    static void resolve(Torvane::Vector2& pPos, Torvane::Vector2& pOld, float mP, Torvane::Particle& a,
                        Torvane::Particle& b, float depth, const Torvane::Vector2& n, float t, float elasticity,
                        float friction)
    {
        const Torvane::Vector2 v = (pPos - pOld) - ((a.mPos - a.mOldPos) + (b.mPos - b.mOldPos)) * 0.5f;
        const float mE = (a.mMass == 0.0f || b.mMass == 0.0f) ? 0.0f : a.mMass + b.mMass;
        float shareP = 0.0f;
        float shareE = 0.0f;
        if (mP == 0.0f) {
            shareE = depth + 0.001f;
        } else if (mE == 0.0f) {
            shareP = depth + 0.001f;
        } else {
            shareP = depth * mE / (mP + mE);
            shareE = depth * mP / (mP + mE);
        }
        if (mP != 0.0f)
            pPos += n * shareP;
        if (a.mMass != 0.0f)
            a.mPos -= n * (shareE * (1.0f - t));
        if (b.mMass != 0.0f)
            b.mPos -= n * (shareE * t);

        const float approach = v.dot(n);
        if (approach > 0.0001f)
            return;
        const float iP = mP != 0.0f ? 1.0f / mP : 0.0f;
        const float iE = mE != 0.0f ? 1.0f / mE : 0.0f;
        // Two sides that cannot move take no impulse.
        if (iP + iE == 0.0f)
            return;
        const Torvane::Vector2 tangent(-n.y, n.x);
        const float jn = -(1.0f + elasticity) * approach / (iP + iE);
        const float jt = friction * v.dot(tangent) / (iP + iE);
        const Torvane::Vector2 impulse = n * jn - tangent * jt;
        if (mP != 0.0f)
            pOld -= impulse;
        if (mE != 0.0f) {
            a.mOldPos += impulse;
            b.mOldPos += impulse;
        }
    }
};

} // namespace Rururuvo
