#pragma once

#include "Math/Vector2.h"

#include <cstdint>

namespace Torvane {

// Axis-aligned box by its corners. A box that was never given a point is
// invalid and all zero; the first point makes it valid.
class AABB {
public:
    Vector2 Min;
    Vector2 Max;
    int32_t Valid;

    AABB();
    AABB(const Vector2& min, const Vector2& max);

    void clear();
    void expandToInclude(const Vector2& point);
    // Takes in both corners of the other box, valid or not.
    void expandToInclude(const AABB& other);

    bool contains(const Vector2& point) const;
    // Closed intervals on both axes; validity is not consulted.
    bool intersects(const AABB& other) const;
    Vector2 getCenter() const;
};

} // namespace Torvane
