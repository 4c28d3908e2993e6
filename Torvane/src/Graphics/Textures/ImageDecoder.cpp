/*
 * Turns PNG or JPEG bytes into 8-bit RGBA pixels. The leading bytes, not a file name, choose the
 * decoder: JPEG goes to JPEGDecoder and PNG to stb_image. Both return a C heap block that the
 * caller owns and gives back through freeImageData. The outcome of the latest load is kept in one
 * shared static, so it has to be read before another load replaces it.
 */
#include "Graphics/Textures/ImageDecoder.h"

#include "Graphics/Textures/JPEGDecoder.h"
#include "Graphics/Textures/TextureFileFormats.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Torvane {

const char* ImageDecoder::sLastResult = "no error";

namespace {

bool isPNG(const unsigned char* buffer, unsigned long length)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, so a shorter buffer is not read past its end.
    return length >= sizeof(kSignature) && std::memcmp(buffer, kSignature, sizeof(kSignature)) == 0;
}

bool isJPEG(const unsigned char* buffer, unsigned long length)
{
    return length >= 3 && buffer[0] == 0xFF && buffer[1] == 0xD8 && buffer[2] == 0xFF;
}

} // namespace

// width, height and channels are written only on success. channels is the count stored in the
// picture; the returned pixels have four bytes each regardless.
unsigned char* ImageDecoder::loadImageFromMemory(const unsigned char* buffer, unsigned long length, int& width,
                                                 int& height, int& channels)
{
    if (!buffer || length > static_cast<unsigned long>(INT_MAX)) {
        sLastResult = "no image data";
        return nullptr;
    }
    if (!isPNG(buffer, length) && !isJPEG(buffer, length)) {
        sLastResult = "not a PNG or JPEG image";
        return nullptr;
    }
    if (isJPEG(buffer, length)) {
        // Not through stb: its JPEG reader reads tables a hostile file never
        // defined.
        const char* reason = nullptr;
        unsigned char* pixels =
            JPEGDecoder::decode(buffer, length, kMaxTextureDimension, width, height, channels, reason);
        sLastResult = reason;
        return pixels;
    }
    const int size = static_cast<int>(length);
    int w = 0, h = 0, n = 0;
    // Reads the header alone, so an oversized picture is refused before memory for its pixels is
    // allocated.
    if (!stbi_info_from_memory(buffer, size, &w, &h, &n)) {
        sLastResult = stbi_failure_reason();
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > static_cast<int>(kMaxTextureDimension) ||
        h > static_cast<int>(kMaxTextureDimension)) {
        sLastResult = "image larger than 8192 x 8192";
        return nullptr;
    }
    unsigned char* pixels = stbi_load_from_memory(buffer, size, &w, &h, &n, 4);
    if (!pixels) {
        sLastResult = stbi_failure_reason();
        return nullptr;
    }
    width = w;
    height = h;
    channels = n;
    sLastResult = "no error";
    return pixels;
}

void ImageDecoder::freeImageData(unsigned char* pixels)
{
    // stb allocates from the C heap too (its default allocator), so one
    // free serves both decoders.
    std::free(pixels);
}

const char* ImageDecoder::lastResult()
{
    // The stored reason may come straight from a decoder, so a null one is replaced before callers
    // build strings from it.
    return sLastResult ? sLastResult : "unknown error";
}

} // namespace Torvane
