#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The missing-texture placeholder ("NO_TEX.png") is a magenta and black
// checker; no shipped picture uses that magenta.
inline bool isPlaceholderMagenta(uint8_t r, uint8_t g, uint8_t b)
{
    return r > 200 && g < 60 && b > 200;
}

// An RGBA picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Reads a PNG file; false (and an empty picture) when it cannot be read.
bool readPicture(const std::string& path, Picture& picture);

// Checked every `step` pixels in both directions.
size_t countColours(const Picture& picture, int step);
size_t countPlaceholderPixels(const Picture& picture, int step);

} // namespace TestSupport
