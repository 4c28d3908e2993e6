/*
 * Checks the headers of two in-memory texture containers and locates their pixel data without
 * copying it. On success both loaders return a pointer into the caller's buffer, so that buffer
 * must outlive any use of the pixels; otherwise they return nullptr. Output arguments are written
 * only after all checks have passed, so a refused file leaves them as they were.
 */
#include "Graphics/Textures/TextureFileFormats.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/Textures/PixelConversion.h"

#include <cstdint>

namespace Torvane {

namespace {

const unsigned int kTRVTHeaderSize = 16;
const unsigned int kPVRHeaderSize = 52;
const uint8_t kPVRFormat2bpp = 24;
const uint8_t kPVRFormat4bpp = 25;

// Little-endian: the bytes 0x34 0x12 give 0x1234. The result is already 32 bits wide, so readU32
// can shift it by 16 without losing bits.
uint32_t readU16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t readU32(const unsigned char* p)
{
    return readU16(p) | readU16(p + 2) << 16;
}

bool isPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

unsigned char* loadTRVT(unsigned char* data, unsigned int length, int& width, int& height,
                        TextureInMemoryColorspace& colorspace)
{
    if (!data || length < kTRVTHeaderSize)
        return nullptr;
    if (data[0] != 'T' || data[1] != 'R' || data[2] != 'V' || data[3] != 'T' || data[4] != 1)
        return nullptr;
    const auto space = static_cast<TextureInMemoryColorspace>(data[5]);
    const uint32_t w = readU16(data + 6);
    const uint32_t h = readU16(data + 8);
    // Pixels are uploaded as stored at the power-of-two size, so any other
    // size would make GL read past the file.
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h) || w > kMaxTextureDimension || h > kMaxTextureDimension)
        return nullptr;
    // Multiplied in 64 bits so that a large product cannot wrap and pass the length check. The
    // subtraction below cannot wrap either, because length was compared with the header size
    // first.
    const uint64_t pixelBytes = static_cast<uint64_t>(w) * h * PixelConversion::bytesPerPixel(space);
    if (length - kTRVTHeaderSize < pixelBytes)
        return nullptr;
    colorspace = space;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return data + kTRVTHeaderSize;
}

unsigned char* loadPVR(unsigned char* data, unsigned int length, int& width, int& height, unsigned int& glFormat,
                       unsigned int& dataSize)
{
    if (!data || length < kPVRHeaderSize)
        return nullptr;
    if (data[44] != 'P' || data[45] != 'V' || data[46] != 'R' || data[47] != '!')
        return nullptr;
    const uint8_t format = data[16];
    if (format != kPVRFormat2bpp && format != kPVRFormat4bpp)
        return nullptr;
    const uint32_t w = readU32(data + 8);
    const uint32_t h = readU32(data + 4);
    if (w == 0 || h == 0 || w > kMaxTextureDimension || h > kMaxTextureDimension)
        return nullptr;
    const bool hasAlpha = readU32(data + 40) != 0;
    uint32_t size = readU32(data + 20);
    if (size != 0) {
        // Level 0 is counted in blocks of 8 bytes, at least two each way. At 4 bits, 256 by 256
        // pixels make 64 * 64 blocks, or 32768 bytes, while 8 by 4 pixels are raised to 2 * 2
        // blocks, or 32 bytes.
        const uint32_t blockWidth = format == kPVRFormat4bpp ? 4 : 8;
        const uint32_t blocksX = w / blockWidth < 2 ? 2 : w / blockWidth;
        const uint32_t blocksY = h / 4 < 2 ? 2 : h / 4;
        const uint32_t levelZero = blocksX * blocksY * 8;
        // The header's own length must cover level 0, and so must the file.
        if (size < levelZero || length - kPVRHeaderSize < levelZero)
            return nullptr;
        // Bytes after level 0 are left out of dataSize.
        size = levelZero;
    }
    if (format == kPVRFormat4bpp)
        glFormat = hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    else
        glFormat = hasAlpha ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    dataSize = size;
    return data + kPVRHeaderSize;
}

} // namespace Torvane
