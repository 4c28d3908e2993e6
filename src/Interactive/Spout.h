#pragma once

#include "Game/RururuvoConstants.h"
#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

class Fluids;
class WaterBalloon;

// A spout, drain or relay of the level. So far only what the goal tracker
// needs: the record a goal drain sends before it takes in particles.
class Spout : public InteractiveObject {
public:
    enum SpoutType : int {
        SPOUT_OPEN = 0,
        SPOUT_TOUCH = 1,
        SPOUT_DRAIN = 2,
        SPOUT_RELAY = 3,
        SPOUT_YSWITCH = 4,
    };

    // Sent by a goal drain before it queues `count` particles of
    // `fluidType`; the receiver may change `count` (0 refuses them all).
    struct AddParticlesCallbackParameters {
        Spout* spout;
        RururuvoConstants::FluidType fluidType;
        int count;
    };

    Spout(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids, SpoutType type)
        : InteractiveObject(pos, angle, scale, true, false), mSpoutType(type), mFluids(fluids)
    {
        mObjectType = OT_SPOUT;
    }

    // The mouth in world space, pushed `extra` further out along its own
    // direction from the centre.
    Torvane::Vector2 getWorldMouthPosition(float extra)
    {
        const Torvane::Vector2 s = getWorldScale();
        const Torvane::Vector2 m = Torvane::Vector2(mOffsetToMouth.x * s.x, mOffsetToMouth.y * s.y).rotated(getWorldAngle());
        const float length = m.length();
        return getWorldPosition() + m + (length > MIN_LENGTH ? m / length : m) * extra;
    }

    SpoutType mSpoutType;
    Fluids* mFluids;
    Torvane::Vector2 mOffsetToMouth;
    // Set and cleared by the balloon hanging at the mouth.
    WaterBalloon* mAttachedBalloon = nullptr;
};

} // namespace Rururuvo
