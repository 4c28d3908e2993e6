#pragma once

#include "Math/Vector2.h"
#include "Utilities/Color.h"

namespace Torvane {

// Draws a filled circle or a pie-shaped part of one (a progress dial) at once,
// outside any sprite batch. Angles are in degrees. Main thread only.
class CircleHelper {
public:
    static constexpr int kTriangles = 32;

    // Rim point 0 is (0, radius) before the rotation; the segment sweeps
    // towards (-radius, 0). With `upward` false it is mirrored in y. A sweep
    // of 360 or more draws the whole circle; a negative sweep draws nothing.
    static void drawFilledCircleSegment(const Vector2& centre, float rotation, float radius, float sweep,
                                        bool upward, const Color& color);

    // Rebuilds the 32 triangles of the unit circle, all vertices in `color`.
    static void _resetVerts(const Color& color);

    static Vector2 mVerts[3 * kTriangles];
    static Color mVertColors[3 * kTriangles];
    static const float mSegStep;
};

} // namespace Torvane
