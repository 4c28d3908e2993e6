#pragma once

#include "Graphics/Textures/TextureSettings.h"

namespace Torvane {

// The engine's raw texture file (".trvtex"): "TRVT", version 1, colourspace,
// u16 width and height (powers of two), 6 reserved bytes, then the pixels as
// they are uploaded. Returns a pointer to the pixels inside `data`, or null
// for a file that is not one, or whose sizes do not fit the bytes present.
// Nothing is set on failure.
unsigned char* loadTRVT(unsigned char* data, unsigned int length, int& width, int& height,
                        TextureInMemoryColorspace& colorspace);

// A PVR version 2 container of PVRTC data (2 or 4 bits a pixel). Returns a
// pointer to level 0 inside `data` and its GL format and byte size, or null
// for a file that is not one or is shorter than its level 0. A data length
// field of 0 yields a size of 0.
unsigned char* loadPVR(unsigned char* data, unsigned int length, int& width, int& height, unsigned int& glFormat,
                       unsigned int& dataSize);

// Largest width or height of any texture the engine loads.
constexpr unsigned int kMaxTextureDimension = 8192;

} // namespace Torvane
