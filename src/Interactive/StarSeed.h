#pragma once

#include "Game/RururuvoConstants.h"
#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Rururuvo {

// A duck of the level. So far only what the goal tracker reads: its kind,
// the fluid that fills it and the record it sends when it is filled or lost.
class StarSeed : public InteractiveObject {
public:
    enum StarType : int {
        STARTYPE_NORMAL = 0,
        STARTYPE_MEGA = 1,
        STARTYPE_BABY = 2,
        STARTYPE_TELEPORT = 3,
    };

    // One stop of a teleporting duck's loop; a move time of 0 or less jumps.
    struct TeleportWaypoint {
        Torvane::Vector2 mPosition;
        float mWaitTime;
        float mMoveTime;
        MoveEase mMoveEase;
        bool mBurst;
        bool mCutsRock;
    };

    struct StarGoalCallbackParameters {
        StarSeed* star;
        bool filled;
        bool failed;
    };

    StarSeed(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
        : InteractiveObject(pos, angle, scale, true, false)
        , mStarType(STARTYPE_NORMAL)
        , mAllowedFluid(RururuvoConstants::FT_WATER)
    {
        mObjectType = OT_STARSEED;
    }

    int mStarType;
    int mAllowedFluid;
    std::vector<TeleportWaypoint> mWaypoints;
    int mWaypointIndex = 0;
};

} // namespace Rururuvo
