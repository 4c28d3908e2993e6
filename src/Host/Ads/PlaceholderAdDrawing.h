#pragma once

#include "Host/Ads/PlaceholderAdClient.h"

#include <vector>

namespace Rururuvo {

// Draws where the stand-in ads are: neutral grey rectangles over the screens,
// wall cells cut at the wall and faded by its mask. Runs after the screens
// drew, in the design area's viewport, with the view in points.
class PlaceholderAdDrawing {
public:
    // The grey, as a fraction of white.
    static constexpr float kGrey = 0.5f;

    static void draw(const std::vector<PlaceholderAdClient::Placeholder>& placeholders, float viewWidth,
                     float viewHeight);

    // The opacity of an area's mask at a height (view points); 1 without a mask.
    static float maskOpacity(const AdScrollArea* area, float y);
};

} // namespace Rururuvo
