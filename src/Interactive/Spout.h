#pragma once

#include "Game/RururuvoConstants.h"
#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

class Fluids;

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

    SpoutType mSpoutType;
    Fluids* mFluids;
};

} // namespace Rururuvo
