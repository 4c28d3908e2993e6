#pragma once

#include "Graphics/GUI/Widget.h"
#include "Graphics/ScreenCapture.h"
#include "support/HeadlessGL.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace TestSupport {

// What one widget adds to a picture: the pixels that change when the widget
// is hidden, and how many of those lie outside its box.
struct WidgetFootprint {
    int changed = 0;
    int outside = 0;
};

// Draws the whole picture twice with `draw`, once with the widget and once
// without, and compares. Text that runs past its box, or stars past their
// tile, show up as changed pixels outside the box (grown by `slack` pixels
// for filtering at its edges). The target is taken to be in screen points.
inline WidgetFootprint footprintOf(HeadlessGL& gl, const std::function<void()>& draw, Torvane::Widget& widget,
                                   int slack = 2)
{
    const int w = gl.width();
    const int h = gl.height();
    // Drawn twice each time: some pictures show what the draw before left.
    draw();
    draw();
    const std::vector<uint8_t> with = Torvane::ScreenCapture::readPixels(0, 0, w, h);
    const bool visible = widget.mVisible;
    widget.mVisible = false;
    draw();
    draw();
    widget.mVisible = visible;
    const std::vector<uint8_t> without = Torvane::ScreenCapture::readPixels(0, 0, w, h);

    widget._updateAABB();
    const float minX = widget.mAABB.Min.x - slack;
    const float maxX = widget.mAABB.Max.x + slack;
    const float minY = widget.mAABB.Min.y - slack;
    const float maxY = widget.mAABB.Max.y + slack;
    WidgetFootprint result;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(with[i + c]) - int(without[i + c])));
            if (difference < 8)
                continue;
            ++result.changed;
            if (x < minX || x > maxX || y < minY || y > maxY)
                ++result.outside;
        }
    return result;
}

} // namespace TestSupport
