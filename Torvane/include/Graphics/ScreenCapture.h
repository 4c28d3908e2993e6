#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Torvane {

// Reads back what the current frame buffer shows, for screenshots and tests.
class ScreenCapture {
public:
    // RGBA bytes of the given region, rows top-down (GL reads bottom-up).
    static std::vector<uint8_t> readPixels(int x, int y, int width, int height);

    // Writes RGBA rows, top-down, as a PNG file. Returns false on failure.
    static bool writePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
};

} // namespace Torvane
