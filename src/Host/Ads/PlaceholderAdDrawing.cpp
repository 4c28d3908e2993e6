/*
 * Turns the rectangles handed over by the ad client into one batch of coloured triangles and draws
 * it over what is already on screen. draw cuts each rectangle to its clip, splits it at the mask's
 * stops and takes the alpha of each corner from maskOpacity. All geometry is gathered before GL is
 * touched, so a call with nothing visible changes no GL state.
 */
#include "Host/Ads/PlaceholderAdDrawing.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"

#include <algorithm>

namespace Rururuvo {

// Interpolates linearly between the stops around the height and holds the first or last opacity
// beyond them, so the stops must ascend by fraction. With stops (0, 0) and (0.2, 1) on a frame at
// y 100 and 200 high, y 120 is fraction 0.1 and gives 0.5.
float PlaceholderAdDrawing::maskOpacity(const AdScrollArea* area, float y)
{
    if (!area || area->mask.empty() || area->frame.height <= 0.0f)
        return 1.0f;
    const float fraction = (y - area->frame.y) / area->frame.height;
    const auto& stops = area->mask;
    if (fraction <= stops.front().first)
        return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (fraction <= stops[i].first) {
            const float span = stops[i].first - stops[i - 1].first;
            const float t = span > 0.0f ? (fraction - stops[i - 1].first) / span : 1.0f;
            return stops[i - 1].second + t * (stops[i].second - stops[i - 1].second);
        }
    }
    return stops.back().second;
}

void PlaceholderAdDrawing::draw(const std::vector<PlaceholderAdClient::Placeholder>& placeholders, float viewWidth,
                                float viewHeight)
{
    if (placeholders.empty())
        return;
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> colours;
    const auto addVertex = [&](float x, float y, const AdScrollArea* area) {
        const float alpha = maskOpacity(area, y);
        vertices.insert(vertices.end(), {x, y});
        // Premultiplied, as everything else the game blends.
        colours.insert(colours.end(), {kGrey * alpha, kGrey * alpha, kGrey * alpha, alpha});
    };
    for (const auto& placeholder : placeholders) {
        const AdRect& r = placeholder.rect;
        const AdRect& c = placeholder.clip;
        const float left = std::max(r.x, c.x);
        const float right = std::min(r.x + r.width, c.x + c.width);
        const float top = std::max(r.y, c.y);
        const float bottom = std::min(r.y + r.height, c.y + c.height);
        if (left >= right || top >= bottom)
            continue;
        // Bands between the mask's stops, so the fade follows them.
        std::vector<float> edges = {top, bottom};
        if (placeholder.area)
            for (const auto& stop : placeholder.area->mask) {
                // Only stops strictly inside the visible part cut it: with top 0, bottom 100 and a
                // stop at 20, the bands are 0 to 20 and 20 to 100. GL blends alpha linearly within
                // a band, which matches the mask only while no stop lies inside one.
                const float y = placeholder.area->frame.y + stop.first * placeholder.area->frame.height;
                if (y > top && y < bottom)
                    edges.push_back(y);
            }
        // The stops were appended behind bottom, and the loop below needs neighbours in order from
        // top to bottom.
        std::sort(edges.begin(), edges.end());
        for (size_t i = 1; i < edges.size(); ++i) {
            const float y0 = edges[i - 1];
            const float y1 = edges[i];
            addVertex(left, y0, placeholder.area);
            addVertex(right, y0, placeholder.area);
            addVertex(left, y1, placeholder.area);
            addVertex(right, y0, placeholder.area);
            addVertex(right, y1, placeholder.area);
            addVertex(left, y1, placeholder.area);
        }
    }
    if (vertices.empty())
        return;

    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are swapped so that y grows downwards, as it does in AdRect.
    glOrthof(0.0f, viewWidth, viewHeight, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    Torvane::GraphicsGL::setActiveTexture(0);
    Torvane::GraphicsGL::setTextureEnabled(false);
    Torvane::GraphicsGL::disableTextureClientState();
    Torvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Torvane::GraphicsGL::enableVertexClientState();
    Torvane::GraphicsGL::enableColorClientState();
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 2));

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

} // namespace Rururuvo
