/*
 * Decodes an image file into RGBA pixels, then counts over a grid of samples the distinct colours,
 * alpha ignored, or the pixels in the placeholder's magenta. readPicture fills the Picture and
 * both counters walk it through eachSample, so equal steps look at equal pixels.
 */
#include "support/PictureCheck.h"

#include "Graphics/Textures/ImageDecoder.h"

#include <fstream>
#include <iterator>
#include <set>

namespace TestSupport {

namespace {

// With width 320, the pixel at x 2, y 1 starts at byte (320 + 2) * 4 = 1288. step must be above
// zero or the loops never advance.
template <typename Visit>
void eachSample(const Picture& picture, int step, Visit visit)
{
    for (int y = 0; y < picture.height; y += step)
        for (int x = 0; x < picture.width; x += step)
            visit(&picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]);
}

} // namespace

bool readPicture(const std::string& path, Picture& picture)
{
    picture = Picture();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels =
        Torvane::ImageDecoder::loadImageFromMemory(bytes.data(), bytes.size(), width, height, channels);
    if (!pixels)
        return false;
    picture.width = width;
    picture.height = height;
    // The buffer is read as four bytes a pixel, and copied before it is freed.
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    Torvane::ImageDecoder::freeImageData(pixels);
    return true;
}

size_t countColours(const Picture& picture, int step)
{
    std::set<uint32_t> colours;
    eachSample(picture, step, [&](const uint8_t* p) {
        colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
    });
    return colours.size();
}

size_t countPlaceholderPixels(const Picture& picture, int step)
{
    size_t count = 0;
    eachSample(picture, step, [&](const uint8_t* p) { count += isPlaceholderMagenta(p[0], p[1], p[2]); });
    return count;
}

} // namespace TestSupport
