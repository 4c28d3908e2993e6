/*
 * A scriptable object for world tests: the test sets its public fields, the world calls its
 * overrides, and the test then reads the counters and the call list. Its constructor sets up a
 * square for touches and collisions, and its destructor can report the deletion to a flag outside.
 */
#pragma once

#include "Interactive/InteractiveObject.h"
#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace WorldTestSupport {

// An object with one square shape in world units that records what the
// world asks of it; its answers are set by the test.
class FrameProbe : public Rururuvo::InteractiveObject {
public:
    // Position (0, 0), angle 0 and scale 1 make local and world coordinates the same, so the
    // centre goes into the corners. Centre (3, 2) with half 1 gives (2, 1), (2, 3), (4, 3), (4,
    // 1).
    FrameProbe(const Torvane::Vector2& centre, float half, bool interactive = true)
        : InteractiveObject(Torvane::Vector2(0.0f, 0.0f), 0.0f, Torvane::Vector2(1.0f, 1.0f), true, interactive)
    {
        mShapes.push_back({centre + Torvane::Vector2(-half, -half), centre + Torvane::Vector2(-half, half),
                           centre + Torvane::Vector2(half, half), centre + Torvane::Vector2(half, -half)});
        // Has to follow the push, so that the new square is included.
        updateShapes();
    }
    ~FrameProbe() override
    {
        if (deleted)
            *deleted = true;
    }

    void update(float dt) override
    {
        InteractiveObject::update(dt);
        ++updates;
        // Only raises the flag; the world does the deleting.
        if (removeOnUpdate)
            mRemoveMe = true;
    }
    void handleTouchDown(const Torvane::Vector2&) override { calls.push_back("down"); }
    void handleTouchMoved(const Torvane::Vector2&, const Torvane::Vector2&) override { calls.push_back("moved"); }
    void handleTouchUp(const Torvane::Vector2&) override { calls.push_back("up"); }
    bool handleLostTouch() override
    {
        calls.push_back("lost");
        return keepTouch;
    }
    bool isLowTouchPriority() override { return lowPriority; }
    void particleHasCollided(Rururuvo::Fluids*, const Rururuvo::ParticleDescription&, int,
                             bool& removeParticle) override
    {
        ++particlesOffered;
        // Written on every call, so the caller's earlier value never survives.
        removeParticle = takesParticles;
    }

    int updates = 0;
    int particlesOffered = 0;
    bool removeOnUpdate = false;
    bool keepTouch = true;
    bool lowPriority = false;
    bool takesParticles = false;
    // Optional; if set, the bool must outlive the probe.
    bool* deleted = nullptr;
    std::vector<std::string> calls;
};

} // namespace WorldTestSupport
