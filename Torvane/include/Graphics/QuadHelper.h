#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

namespace Torvane {

// Draws one quad at once, outside any sprite batch, placed by the model-view
// matrix. Angles are in degrees (they go to glRotatef). The shared static
// arrays make it main-thread only and non-reentrant.
class QuadHelper {
public:
    // The two unsigned values and the flag have no effect on the drawing.
    static void drawQuad(unsigned int texture, const Vector2& centre, float angle, const Vector2& size,
                         const Rect& textureRect, unsigned int unusedA, unsigned int unusedB, const Color& color,
                         bool unusedFlag);
    static void drawQuad(unsigned int texture, const Vector2& centre, float angle, const Vector2& size,
                         const Rect& textureRect, const Color& color);
    static void drawQuadColored(const Vector2& centre, float angle, const Vector2& size, const Color& color);

    // A unit quad centred on the origin, in strip order.
    static const Vector2 mVerts[4];
    static Vector2 mCustomTexCoords[4];
    static Color mColors[4];

private:
    static void _setColor(const Color& color);
    static void _drawPlaced(const Vector2& centre, float angle, const Vector2& size);
};

} // namespace Torvane
