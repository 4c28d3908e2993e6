// The raw ".trvtex" and PVR readers: every pointer they hand back must lie
// inside the file, together with all the bytes its sizes promise.
#include "Graphics/Textures/PixelConversion.h"
#include "Graphics/Textures/TextureFileFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy, so reading one byte past it is caught.
    std::vector<unsigned char> file(data, data + size);
    const unsigned int length = static_cast<unsigned int>(size);
    volatile unsigned char sink = 0;

    int width = 0, height = 0;
    Torvane::TextureInMemoryColorspace colorspace = Torvane::TIMC_R8G8B8A8;
    if (unsigned char* pixels = Torvane::loadTRVT(file.data(), length, width, height, colorspace)) {
        const size_t bytes = static_cast<size_t>(width) * height * Torvane::PixelConversion::bytesPerPixel(colorspace);
        sink = sink + pixels[0] + pixels[bytes - 1];
    }

    unsigned int glFormat = 0, dataSize = 0;
    if (unsigned char* level = Torvane::loadPVR(file.data(), length, width, height, glFormat, dataSize)) {
        if (dataSize > 0)
            sink = sink + level[0] + level[dataSize - 1];
    }
    return 0;
}
