/*
 * Plain arithmetic between window units and the design area, with no state kept between calls. The
 * rectangle from fit is the area normalise expects, so it must be worked out again after a resize.
 */
#include "Letterbox.h"

#include <algorithm>

namespace Rururuvo::Desktop {

Viewport Letterbox::fit(int windowWidth, int windowHeight)
{
    Viewport v;
    if (windowWidth <= 0 || windowHeight <= 0)
        return v;
    // The tighter axis decides: an 800 x 600 window gives min(2.5, 1.25) = 1.25, so the area is
    // 400 x 600 at x = 200, y = 0.
    const double scale = std::min(static_cast<double>(windowWidth) / kDesignWidth,
                                  static_cast<double>(windowHeight) / kDesignHeight);
    v.width = std::max(1, static_cast<int>(kDesignWidth * scale + 0.5));
    v.height = std::max(1, static_cast<int>(kDesignHeight * scale + 0.5));
    v.width = std::min(v.width, windowWidth);
    v.height = std::min(v.height, windowHeight);
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

void Letterbox::shrinkToFit(int usableWidth, int usableHeight, int& width, int& height)
{
    if (usableWidth <= 0 || usableHeight <= 0 || width <= 0 || height <= 0)
        return;
    const double scale = std::min({1.0, static_cast<double>(usableWidth) / width,
                                   static_cast<double>(usableHeight) / height});
    // The floors of 160 and 240 apply to each side separately, so a very small usable area can
    // still be exceeded.
    width = std::max(kDesignWidth / 2, static_cast<int>(width * scale));
    height = std::max(kDesignHeight / 2, static_cast<int>(height * scale));
}

void Letterbox::normalise(const Viewport& area, float windowX, float windowY, float& outX, float& outY)
{
    if (area.width <= 0 || area.height <= 0) {
        outX = outY = 0.0f;
        return;
    }
    outX = std::clamp((windowX - area.x) / static_cast<float>(area.width), 0.0f, 1.0f);
    outY = std::clamp((windowY - area.y) / static_cast<float>(area.height), 0.0f, 1.0f);
}

} // namespace Rururuvo::Desktop
