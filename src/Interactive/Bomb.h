#pragma once

#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

// A bomb of the level. So far only its base: the frame effects read its world
// position, its sprites and its pulse flag.
class Bomb : public InteractiveObject {
public:
    Bomb(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
        : InteractiveObject(pos, angle, scale, true, true)
    {
        mObjectType = OT_BOMB;
    }
};

} // namespace Rururuvo
