/*
 * Rewrites decoded RGBA pixels into the form a texture is uploaded in. Colour changes run in place
 * on the 8-bit pixels, and the result is then either used as it is or copied into a zero-filled
 * power-of-two buffer, packed to 16 bits where the colour space asks for it. The remaining helpers
 * test pixels for grey or full opacity and squeeze grey ones to two bytes. The functions keep no
 * state between calls.
 */
#include "Graphics/Textures/PixelConversion.h"

#include <cmath>
#include <cstring>

namespace Torvane {

namespace {

// Settings come from files: scales and weights may be negative, huge or NaN,
// and float-to-integer conversion of those would be undefined.
uint8_t clampToByte(float value)
{
    // Written as a negated test so that NaN, for which each comparison is false, also gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

} // namespace

uint32_t PixelConversion::nextPowerOfTwo(uint32_t value)
{
    // Subtracting first keeps exact powers: 256 becomes 255 and returns to 256. For 300, 299 is
    // smeared to 511 and gives 512. Zero wraps around and comes back as 0.
    uint32_t v = value - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

uint32_t PixelConversion::bytesPerPixel(TextureInMemoryColorspace colorspace)
{
    switch (colorspace) {
    case TIMC_R5G6B5:
    case TIMC_R5G5B5A1:
    case TIMC_R4G4B4A4:
        return 2;
    default:
        return 4;
    }
}

void PixelConversion::greyscale(uint8_t* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        // The fraction is cut off: (100, 200, 50) gives 153.5 and is stored as 153. Alpha is left
        // alone.
        const float v = 0.3f * rgba[0] + 0.59f * rgba[1] + 0.11f * rgba[2];
        rgba[0] = rgba[1] = rgba[2] = static_cast<uint8_t>(static_cast<uint32_t>(v));
    }
}

void PixelConversion::weightedGreyscale(uint8_t* rgba, size_t pixelCount, const float weights[3], float scale)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        // The sum is truncated before scaling as well as after: a sum of 1.5 with a scale of 10
        // gives 10, not 15.
        const float sum = std::trunc(weights[0] * rgba[0] + weights[1] * rgba[1] + weights[2] * rgba[2]);
        rgba[0] = rgba[1] = rgba[2] = clampToByte(std::trunc(sum * scale));
    }
}

void PixelConversion::premultiply(uint8_t* rgba, TextureInMemoryColorspace colorspace, float alphaScale)
{
    const uint8_t alpha = rgba[3];
    // pack16 keeps only the top four alpha bits for this format, so colours are multiplied by that
    // value. Alpha 143 counts as 128, and a red of 200 becomes 100.
    const uint8_t storedAlpha = colorspace == TIMC_R4G4B4A4 ? (alpha & 0xF0) : alpha;
    float factor = storedAlpha * 0.003921569f;
    // Colour factor and alpha shrink together, which keeps the pixel premultiplied. Alpha 254 and
    // 255 are exempt and stay unscaled.
    if (alpha <= 253 && alphaScale < 1.0f) {
        factor *= alphaScale;
        rgba[3] = clampToByte(std::trunc(alphaScale * alpha));
    }
    for (int c = 0; c < 3; ++c)
        rgba[c] = clampToByte(std::trunc(factor * rgba[c]));
}

uint16_t PixelConversion::pack16(const uint8_t* rgba, TextureInMemoryColorspace colorspace)
{
    const uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    switch (colorspace) {
    case TIMC_R5G6B5:
        // Low bits are dropped, not rounded: (255, 128, 0) packs to 0xFC00.
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case TIMC_R5G5B5A1:
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a > 128 ? 1 : 0));
    default:
        return static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
    }
}

void PixelConversion::convert(uint8_t* rgba, size_t pixelCount, const TextureSettings& settings)
{
    // Premultiplying comes last, so the grey formulas see the unmultiplied colours.
    if (settings.greyscale)
        greyscale(rgba, pixelCount);
    if (settings.weightedGreyscale)
        weightedGreyscale(rgba, pixelCount, settings.greyscaleWeights, settings.greyscaleScale);
    if (settings.premultiplyAlpha)
        for (size_t i = 0; i < pixelCount; ++i)
            premultiply(rgba + 4 * i, settings.colorspace, settings.alphaScale);
}

std::vector<uint8_t> PixelConversion::prepareForUpload(uint8_t* rgba, uint32_t width, uint32_t height,
                                                       uint32_t potWidth, uint32_t potHeight,
                                                       const TextureSettings& settings)
{
    convert(rgba, static_cast<size_t>(width) * height, settings);
    const uint32_t bytes = bytesPerPixel(settings.colorspace);
    // The zero fill becomes the padding right of and below the picture. A 300 x 200 RGBA picture
    // in 512 x 256 copies 1200 bytes into each 2048-byte row.
    std::vector<uint8_t> out(static_cast<size_t>(potWidth) * potHeight * bytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
        uint8_t* dst = out.data() + static_cast<size_t>(y) * potWidth * bytes;
        if (bytes == 4) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x, src += 4) {
            const uint16_t word = pack16(src, settings.colorspace);
            // Low byte first, the order in which a little-endian machine reads a 16-bit texel.
            dst[2 * x] = static_cast<uint8_t>(word & 0xFF);
            dst[2 * x + 1] = static_cast<uint8_t>(word >> 8);
        }
    }
    return out;
}

bool PixelConversion::uploadsInPlace(uint32_t width, uint32_t height, uint32_t potWidth, uint32_t potHeight,
                                     const TextureSettings& settings)
{
    return width == potWidth && height == potHeight && bytesPerPixel(settings.colorspace) == 4;
}

bool PixelConversion::isGrey(const uint8_t* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4)
        if (rgba[0] != rgba[1] || rgba[1] != rgba[2])
            return false;
    return true;
}

bool PixelConversion::isOpaque(const uint8_t* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i)
        if (rgba[4 * i + 3] != 255)
            return false;
    return true;
}

void PixelConversion::packLuminanceAlpha(uint8_t* rgba, size_t pixelCount)
{
    // Pair i lands at byte 2i, never past pixel i's own bytes at 4i.
    for (size_t i = 0; i < pixelCount; ++i) {
        // Red stands for luminance, so the pixels must have passed isGrey.
        const uint8_t luminance = rgba[4 * i];
        const uint8_t alpha = rgba[4 * i + 3];
        rgba[2 * i] = luminance;
        rgba[2 * i + 1] = alpha;
    }
}

} // namespace Torvane
