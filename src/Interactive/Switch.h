#pragma once

#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

// A switch of the level. So far only its base: the frame effects read its world
// position, its sprites and its pulse flag.
class Switch : public InteractiveObject {
public:
    Switch(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
        : InteractiveObject(pos, angle, scale, true, true)
    {
        mObjectType = OT_SWITCH;
    }
};

} // namespace Rururuvo
