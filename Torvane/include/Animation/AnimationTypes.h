#pragma once

#include <cstdint>

namespace Torvane {

class Animation;

enum AnimationPlaybackMode : uint32_t {
    APM_ONCE = 0,
    APM_LOOP = 1,
    APM_PINGPONG = 2,
};

// How curve tracks combine with what their targets already hold: a cross-fade
// sets the outgoing pose and adds the incoming one on top.
enum AnimationBlendMode : uint32_t {
    ABM_SET = 0,
    ABM_ADD = 1,
};

// One bit each, so that one update can report several together.
enum AnimationEventType : uint32_t {
    AET_BEGAN = 1,
    AET_PAUSED = 2,
    AET_STOPPED = 4,
    AET_LOOPED = 8,
    AET_FINISHED = 16,
    AET_MARKER = 32,
};

// What animation event callbacks and manager listeners receive.
struct AnimationEventParameters {
    Animation* animation;
    // The marker's id for AET_MARKER, otherwise -1.
    int32_t value;
    AnimationEventType type;
};

} // namespace Torvane
