#pragma once

#include "Math/Vector2.h"

namespace Torvane {

// A screen position as a fraction of the screen size plus an offset in points.
class ScreenCoord {
public:
    ScreenCoord() {}
    ScreenCoord(const Vector2& relative, const Vector2& absolute) : mRelative(relative), mAbsolute(absolute) {}

    Vector2 toScreen() const;
    static Vector2 toScreen(const ScreenCoord& coord);

    Vector2 mRelative;
    Vector2 mAbsolute;

    // Filled by the host at start-up; (0, 0) until then.
    static Vector2 sScreenSize;
    static Vector2 sDesignRes;
    static Vector2 sResConvert;
    static Vector2 sRealScreenSize;
    static Vector2 sRealScreenConvert;
};

} // namespace Torvane
