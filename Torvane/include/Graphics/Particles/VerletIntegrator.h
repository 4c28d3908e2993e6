#pragma once

#include "Math/Vector2.h"

namespace Torvane {

// Damped position-Verlet step shared by every particle set. Motion is carried
// by the difference between the current and the previous position, so the
// velocity is an output only.
class VerletIntegrator {
public:
    VerletIntegrator() : mDamping(0.0001f) {}
    ~VerletIntegrator() {}

    // pos moves on by (pos - oldPos) * (1 - mDamping) plus accel * dt * dt;
    // oldPos takes the position before the step and vel becomes the step's
    // displacement per second.
    void integrateParticle(Vector2& pos, Vector2& oldPos, Vector2& vel, const Vector2& accel, const float& dt) const
    {
        const Vector2 current = pos;
        const float keep = 1.0f - mDamping;
        pos.x = current.x + (current.x - oldPos.x) * keep + (accel.x * dt) * dt;
        pos.y = current.y + (current.y - oldPos.y) * keep + (accel.y * dt) * dt;
        oldPos = current;
        vel = (pos - oldPos) / dt;
    }

    // One step of a particle record under the force gathered on it since the
    // last step, which it then clears.
    template <typename Record>
    void integrateRecord(Record& p, const float& dt) const
    {
        p.mForce *= p.mInvMass;
        integrateParticle(p.mPos, p.mOldPos, p.mVel, p.mForce, dt);
        p.mForce = Vector2();
    }

    // Fraction of the carried motion lost per step.
    float mDamping;
};

} // namespace Torvane
