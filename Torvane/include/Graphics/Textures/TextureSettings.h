#pragma once

#include "Graphics/GLHeaders.h"

#include <cstdint>
#include <string>

namespace Torvane {

// Pixel layout of a texture in GL memory. The raw texture file stores it as
// a number; any number other than 1, 2 or 3 is uploaded as R8G8B8A8.
enum TextureInMemoryColorspace : uint32_t {
    TIMC_R8G8B8A8 = 0,
    TIMC_R5G6B5 = 1,
    TIMC_R5G5B5A1 = 2,
    TIMC_R4G4B4A4 = 3,
};

// Per-texture load settings, copied whole wherever they are passed.
struct TextureSettings {
    // A change that needs the pixels read again.
    bool reloadNeeded = false;
    // A change that needs only the sampling parameters applied again.
    bool parametersChanged = false;
    bool alwaysInMemory = false;
    bool premultiplyAlpha = false;
    bool greyscale = false;
    // Applied only together with premultiplication.
    float alphaScale = 1.0f;
    TextureInMemoryColorspace colorspace = TIMC_R8G8B8A8;
    uint32_t minFilter = GL_LINEAR;
    uint32_t magFilter = GL_LINEAR;
    uint32_t wrapU = GL_CLAMP_TO_EDGE;
    uint32_t wrapV = GL_CLAMP_TO_EDGE;
    // Extension (without dot) loaded instead of an unsupported one.
    std::string uncompressedExt;
    bool weightedGreyscale = false;
    // Read only while weightedGreyscale is set.
    float greyscaleWeights[3] = {0.0f, 0.0f, 0.0f};
    float greyscaleExtra = 0.0f;
    float greyscaleScale = 1.0f;
};

} // namespace Torvane
