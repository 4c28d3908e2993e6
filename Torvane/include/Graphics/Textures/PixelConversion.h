#pragma once

#include "Graphics/Textures/TextureSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Torvane {

// The load-time pixel work on decoded RGBA images (rows from the top, four
// bytes a pixel): greyscale, premultiplication, 16-bit packing and padding to
// power-of-two sizes.
class PixelConversion {
public:
    // The smallest power of two not below the value (0 gives 0).
    static uint32_t nextPowerOfTwo(uint32_t value);

    // Fixed weights 0.3, 0.59, 0.11; alpha is kept.
    static void greyscale(uint8_t* rgba, size_t pixelCount);
    // The settings' weights and scale, the result clamped to 0..255.
    static void weightedGreyscale(uint8_t* rgba, size_t pixelCount, const float weights[3], float scale);

    // One pixel, in place. In R4G4B4A4 the factor uses the alpha as it will
    // be stored (its top four bits).
    static void premultiply(uint8_t* rgba, TextureInMemoryColorspace colorspace, float alphaScale);

    // 5-6-5, 5-5-5-1 or 4-4-4-4 word of one pixel.
    static uint16_t pack16(const uint8_t* rgba, TextureInMemoryColorspace colorspace);

    // The settings' greyscale and premultiplication, in place.
    static void convert(uint8_t* rgba, size_t pixelCount, const TextureSettings& settings);

    // Runs the settings' conversions over the decoded image (in place) and
    // returns the upload buffer at potWidth x potHeight: RGBA bytes, or
    // little-endian 16-bit words for the 16-bit colourspaces. Padding is zero.
    static std::vector<uint8_t> prepareForUpload(uint8_t* rgba, uint32_t width, uint32_t height,
                                                 uint32_t potWidth, uint32_t potHeight,
                                                 const TextureSettings& settings);

    // Whether the image can be uploaded from the decoder's own buffer after
    // convert: already power-of-two sized and stored four bytes a pixel.
    static bool uploadsInPlace(uint32_t width, uint32_t height, uint32_t potWidth, uint32_t potHeight,
                               const TextureSettings& settings);

    // Whether red, green and blue are equal in every pixel.
    static bool isGrey(const uint8_t* rgba, size_t pixelCount);
    // Whether every pixel has an alpha of 255.
    static bool isOpaque(const uint8_t* rgba, size_t pixelCount);
    // Rewrites RGBA pixels, in place, as pairs of luminance (red) and alpha
    // bytes at the front of the buffer.
    static void packLuminanceAlpha(uint8_t* rgba, size_t pixelCount);

    // Bytes a pixel takes in GL memory (4 or 2).
    static uint32_t bytesPerPixel(TextureInMemoryColorspace colorspace);
};

} // namespace Torvane
