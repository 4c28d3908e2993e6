#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/VertexTypes.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <array>
#include <vector>

namespace Torvane {
class Sprite;
class SpriteBatch;
} // namespace Torvane

namespace Rururuvo {

// Effects drawn straight with GL in the middle of their caller's drawing,
// under its projection and model-view, outside the sprite batch.

// A vertex of a masked sprite: the frame's and the mask's coordinates.
struct MaskedVert {
    Torvane::Vector2 position;
    Torvane::Vector2 frameUV;
    Torvane::Vector2 maskUV;
    Torvane::Color color;
};
static_assert(sizeof(MaskedVert) == 28, "MaskedVert must be 28 bytes");

// The six-vertex strip (ends repeated) of a frame of `size` centred on
// `centre` and turned by `angle` radians. maskRect is a share of the mask's
// UV extent, measured from 0.
std::array<MaskedVert, 6> buildMaskedVertices(const Torvane::Vector2& centre, float angle,
                                              const Torvane::Vector2& size, const Torvane::Rect& frameUV,
                                              const Torvane::Vector2& maskExtent, const Torvane::Rect& maskRect,
                                              const Torvane::Color& color);

// The ring strip of drawShockwave: 2 x segments + 2 vertices, outer and inner
// edge in turn.
std::vector<Torvane::PositionColorVert> buildShockwaveVertices(Torvane::Vector2 centre, float progress,
                                                               Torvane::Color colour, float maxRadius,
                                                               float ringWidth, int segments, bool fadeInner,
                                                               float wobbleAmplitude, int wobbleCount,
                                                               float wobbleSpeed);

// The band of drawMiddleGradient: full colour at the left and right edges,
// transparent on the line x = 0 of the current coordinates.
std::array<Torvane::PositionColorVert, 6> buildMiddleGradientVertices(const Torvane::Vector2& centre,
                                                                       const Torvane::Vector2& size,
                                                                       const Torvane::Color& colour);

// Paints `mask` over the sprite's current frame, kept inside the frame's
// shape, through texture unit 1. Draws nothing for a sprite without a
// current frame or without a mask.
void drawMasked(Torvane::Sprite* sprite, Torvane::SharedPtr<Torvane::Texture> mask, const Torvane::Rect& maskRect,
                const Torvane::Color& colour);

// An expanding ring that stops at maxRadius: at progress 1 both edges lie on it.
void drawShockwave(Torvane::Vector2 centre, float progress, Torvane::Color colour, float maxRadius, float ringWidth,
                   int segments, bool fadeInner, float wobbleAmplitude, int wobbleCount, float wobbleSpeed);

// The batch is not drawn into.
void drawMiddleGradient(Torvane::SpriteBatch* batch, const Torvane::Vector2& centre, const Torvane::Vector2& size,
                        const Torvane::Color& colour);

} // namespace Rururuvo
