/*
 * Copies a block of pixels out of the current framebuffer and writes such a block to disk as a
 * PNG. The two steps share one layout, four bytes per pixel with unpadded rows and the top row
 * first, so the result of readPixels can go straight into writePNG.
 */
#include "Graphics/ScreenCapture.h"

#include "Graphics/GLHeaders.h"
#include "Utilities/Logger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb_image_write.h>

namespace Torvane {

namespace {

// The PNG encoder may deliver its output in several pieces, so each is appended to the vector
// passed as context.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> ScreenCapture::readPixels(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    // Rows must be packed without padding to fit the buffer. With an alignment of 8, a width of 3
    // would take 16 bytes per row instead of 12 and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        // GL returns the bottom row first, while images start at the top: with a height of 3, row
        // 0 is taken from row 2.
        std::memcpy(&topDown[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    }
    return topDown;
}

bool ScreenCapture::writePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    // The factors are widened before multiplying so that a large image does not overflow int. A
    // longer buffer is accepted and its extra bytes are ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: bad image size for %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> png;
    // Encoding goes to memory first, so a failure here leaves any existing file untouched.
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgba.data(), width * 4)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: cannot encode %s\n", path.c_str());
        return false;
    }
    // Every step is checked: a full disk or a device like /dev/full takes the
    // open and only fails the write or the final flush.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: cannot open %s: %s\n", path.c_str(),
                       std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
    // Saved at once because fclose may overwrite errno. The message below uses this value for a
    // failed write and the later errno for a failed close.
    const int writeError = errno;
    // Closed even after a failed write, so the handle is not leaked.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: cannot write %s: %s\n", path.c_str(),
                       std::strerror(written ? errno : writeError));
        return false;
    }
    return true;
}

} // namespace Torvane
