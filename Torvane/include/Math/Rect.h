/*
 * Holds a rectangle as two Vector2 values kept exactly as given, so a negative size stays
 * negative.
 */
#pragma once

#include "Math/Vector2.h"

namespace Torvane {

// An axis-aligned rectangle: upper-left position and size.
struct Rect {
    Vector2 position;
    Vector2 size;

    constexpr Rect() : position(), size() {}
    constexpr Rect(const Vector2& inPosition, const Vector2& inSize) : position(inPosition), size(inSize) {}
    constexpr Rect(float x, float y, float width, float height) : position(x, y), size(width, height) {}

    static const Rect UnitRect;

    // Compares floats exactly; a NaN component makes a rectangle unequal even to itself.
    constexpr bool operator==(const Rect& o) const { return position == o.position && size == o.size; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

// Defined out here because Rect is still incomplete inside its own body.
inline const Rect Rect::UnitRect(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace Torvane
