/*
 * Turns a coordinate made of a screen-relative part and an absolute offset into a screen position,
 * using the shared screen size.
 */
#include "Math/ScreenCoord.h"

namespace Torvane {

Vector2 ScreenCoord::sScreenSize;
Vector2 ScreenCoord::sDesignRes;
Vector2 ScreenCoord::sResConvert;
Vector2 ScreenCoord::sRealScreenSize;
Vector2 ScreenCoord::sRealScreenConvert;

Vector2 ScreenCoord::toScreen() const
{
    return mRelative * sScreenSize + mAbsolute;
}

Vector2 ScreenCoord::toScreen(const ScreenCoord& coord)
{
    return coord.toScreen();
}

} // namespace Torvane
