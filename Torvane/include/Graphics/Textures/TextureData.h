#pragma once

#include "Math/Vector2.h"

#include <cstdint>

namespace Torvane {

enum TextureFlags : uint32_t {
    // The rectangle is stored turned by a quarter turn.
    TF_ROTATED = 1,
    // `offset` is to be applied when drawing.
    TF_HAS_OFFSET = 2,
};

// One rectangle of an atlas, as the atlas reader describes it.
struct TextureData {
    uint32_t width = 0;
    uint32_t height = 0;
    // Lower-right and upper-left texture coordinates in the atlas.
    Vector2 maxUV;
    Vector2 minUV;
    // Drawing offset in pixels, as the atlas file gives it.
    Vector2 offset;
    uint32_t flags = 0;
};

} // namespace Torvane
