// Bytes straight into the image decoder: PNG through stb, JPEG through
// libjpeg-turbo. Every pixel of a decoded image is read, so a decoder that
// hands back memory it never filled shows under the sanitizers.
#include "Graphics/Textures/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(data, size, width, height, channels);
    if (!pixels)
        return 0;
    unsigned int sum = 0;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t i = 0; i < bytes; ++i)
        sum += pixels[i];
    volatile unsigned int sink = sum;
    (void)sink;
    Torvane::ImageDecoder::freeImageData(pixels);
    return 0;
}
