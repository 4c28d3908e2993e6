#include "Graphics/ScreenCapture.h"

#include "Graphics/GLHeaders.h"
#include "Utilities/Logger.h"

#include <cstring>
#include <stb_image_write.h>

namespace Torvane {

std::vector<uint8_t> ScreenCapture::readPixels(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        std::memcpy(&topDown[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    }
    return topDown;
}

bool ScreenCapture::writePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: bad image size for %s\n", path.c_str());
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "writePNG: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace Torvane
