/*
 * Defines three interleaved 2D vertex layouts and stops the build when a change to them, Vector2
 * or Color alters a checked size or offset.
 */
#pragma once

#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <cstddef>

namespace Torvane {

// Vertex records handed to GL as they lie in memory: no padding allowed.
struct PositionTextureColorVert {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct PositionTextureVert {
    Vector2 position;
    Vector2 texCoord;
};

struct PositionColorVert {
    Vector2 position;
    Color color;
};

// Two 8-byte vectors and a 4-byte color: vertex n of an array starts at byte 20 * n.
static_assert(sizeof(PositionTextureColorVert) == 20, "PositionTextureColorVert must be 20 bytes");
static_assert(sizeof(PositionTextureVert) == 16, "PositionTextureVert must be 16 bytes");
static_assert(sizeof(PositionColorVert) == 12, "PositionColorVert must be 12 bytes");
// Size alone misses reordering: swapping position and uv still gives 20 bytes, but moves uv to 0.
static_assert(offsetof(PositionTextureColorVert, uv) == 8 && offsetof(PositionTextureColorVert, color) == 16,
              "PositionTextureColorVert layout");
static_assert(offsetof(PositionTextureVert, texCoord) == 8, "PositionTextureVert layout");
static_assert(offsetof(PositionColorVert, color) == 8, "PositionColorVert layout");

} // namespace Torvane
