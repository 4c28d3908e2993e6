/*
 * Draws a masked sprite, a shockwave ring and a gradient as triangle strips with fixed-function
 * OpenGL. The build functions only work out vertices and touch no GL state; the draw functions
 * pass them on as client arrays, switching state through GraphicsGL so that its record stays in
 * step. drawMasked lays a second texture over the sprite on unit 1, then turns that unit off and
 * restores the blending it found. The ring and the gradient have no texture and are drawn with
 * whatever blending the caller has set.
 */
#include "Effects/DrawingEffects.h"

#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"

#include <algorithm>
#include <cmath>

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::PositionColorVert;
using Torvane::Rect;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Recorded for a unit set up by _setMaskCombine: neither modulate nor additive.
constexpr auto kMaskCombine = static_cast<Torvane::VertexColorBlendMode>(2);

// An edge radius kept inside the rim and never negative.
float ringEdge(float radius, float maxRadius)
{
    radius = std::min(radius, maxRadius);
    return radius > 0.0f ? radius : 0.0f;
}

// On the active unit: RGB = texture x texture alpha + previous x (1 - texture
// alpha), alpha = previous alpha. The state record knows no such mode, so it
// is told the unit holds neither of its own: its next request reaches GL.
void _setMaskCombine()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Interpolation mixes source 0 and source 1 by source 2, here the mask's alpha. At a mask
    // alpha of 0.25 a quarter of the mask's colour joins three quarters of the colour from unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    // The alpha of unit 0 passes through unchanged, so the mask recolours the sprite without
    // altering its outline.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    GraphicsGL::State& state = GraphicsGL::getState();
    state.textureUnits[state.activeTextureUnit].envMode = kMaskCombine;
}

// Needs at least one vertex, as the pointers are taken from the first. The arrays stay in the
// caller's memory and GL reads them during glDrawArrays, so verts must live until this returns.
void drawUntexturedStrip(const PositionColorVert* verts, int count)
{
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::disableTextureClientState();
    // Position and colour lie together in one struct, so the stride for both is the struct's size
    // and only the starting address differs.
    glVertexPointer(2, GL_FLOAT, sizeof(PositionColorVert), &verts[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionColorVert), &verts[0].color);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableColorClientState();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}

} // namespace

std::array<MaskedVert, 6> buildMaskedVertices(const Vector2& centre, float angle, const Vector2& size,
                                              const Rect& frameUV, const Vector2& maskExtent, const Rect& maskRect,
                                              const Color& color)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Turns a corner about the sprite's middle and then moves it to the centre; at a quarter turn
    // (x, y) becomes (-y, x).
    auto corner = [&](float x, float y) { return centre + Vector2(x * c - y * s, x * s + y * c); };
    // maskRect is in fractions of the mask, and the extent turns them into texture coordinates. A
    // rectangle from 0.25 with width 0.5 on an extent of 0.8 runs from 0.2 to 0.6.
    const float left = maskRect.position.x * maskExtent.x;
    const float right = (maskRect.position.x + maskRect.size.x) * maskExtent.x;
    const float top = maskRect.position.y * maskExtent.y;
    const float bottom = (maskRect.position.y + maskRect.size.y) * maskExtent.y;
    const float fu = frameUV.position.x;
    const float fv = frameUV.position.y;
    const float fw = frameUV.size.x;
    const float fh = frameUV.size.y;
    const float hw = size.x * 0.5f;
    const float hh = size.y * 0.5f;

    const MaskedVert v0{corner(-hw, hh), Vector2(fu, fv), Vector2(left, top), color};
    const MaskedVert v1{corner(-hw, -hh), Vector2(fu, fv + fh), Vector2(left, bottom), color};
    const MaskedVert v2{corner(hw, hh), Vector2(fu + fw, fv), Vector2(right, top), color};
    const MaskedVert v3{corner(hw, -hh), Vector2(fu + fw, fv + fh), Vector2(right, bottom), color};
    // Doubling the first and last corner adds a triangle without area at each end of the strip.
    // The two in the middle, v0 v1 v2 and v1 v2 v3, fill the rectangle.
    return {v0, v0, v1, v2, v3, v3};
}

// Lays an outer and an inner vertex at each step around the circle. Fewer than one segment gives
// an empty list, which drawShockwave takes as nothing to draw.
std::vector<PositionColorVert> buildShockwaveVertices(Vector2 centre, float progress, Color colour, float maxRadius,
                                                      float ringWidth, int segments, bool fadeInner,
                                                      float wobbleAmplitude, int wobbleCount, float wobbleSpeed)
{
    std::vector<PositionColorVert> verts;
    if (segments < 1)
        return verts;
    // One pair more than there are segments: the last pair repeats the first direction after a
    // full turn and closes the ring. Four segments give ten vertices.
    verts.resize(static_cast<size_t>(segments) * 2 + 2);
    // The reach goes beyond the rim so that the ring is gone at the end. With a maximum of 10, a
    // width of 2 and no wobble, progress 0.5 gives edges at 6 and 4; at progress 1 they would be
    // 12 and 10, both are held to 10 and no area is left.
    const float r = (maxRadius + ringWidth + wobbleAmplitude) * progress;
    const Color inner = fadeInner ? Color(0, 0, 0, 0) : colour;
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        // wobbleCount is a whole number, so the wave fits the circle and both ends of the strip
        // meet at the same radius. The speed shifts the wave around the ring as progress grows.
        const float wobble = static_cast<float>(std::cos(static_cast<double>(static_cast<float>(wobbleCount) * kTwoPi * t +
                                                                             wobbleSpeed * progress))) *
                             wobbleAmplitude;
        const float outerRadius = ringEdge(wobble + r, maxRadius);
        const float innerRadius = ringEdge(wobble + r - ringWidth, maxRadius);
        const float angle = static_cast<float>(i) * kTwoPi / static_cast<float>(segments);
        const Vector2 direction(std::cos(angle), std::sin(angle));
        verts[static_cast<size_t>(2 * i)] = {centre + direction * outerRadius, colour};
        verts[static_cast<size_t>(2 * i + 1)] = {centre + direction * innerRadius, inner};
    }
    return verts;
}

std::array<PositionColorVert, 6> buildMiddleGradientVertices(const Vector2& centre, const Vector2& size,
                                                              const Color& colour)
{
    // Alpha and colour fall to zero together, as premultiplied blending needs for an even fade.
    const Color clear(0, 0, 0, 0);
    const float top = centre.y - size.y * 0.5f;
    const float bottom = centre.y + size.y * 0.5f;
    return {PositionColorVert{Vector2(centre.x - size.x * 0.5f, top), colour},
            PositionColorVert{Vector2(centre.x - size.x * 0.5f, bottom), colour},
            PositionColorVert{Vector2(0.0f, top), clear},
            PositionColorVert{Vector2(0.0f, bottom), clear},
            PositionColorVert{Vector2(centre.x + size.x * 0.5f, top), colour},
            PositionColorVert{Vector2(centre.x + size.x * 0.5f, bottom), colour}};
}

void drawMasked(Torvane::Sprite* sprite, Torvane::SharedPtr<Torvane::Texture> mask, const Rect& maskRect,
                const Color& colour)
{
    // Every check comes before the first change of GL state, so leaving early has nothing to
    // restore.
    if (!sprite || !mask)
        return;
    const Torvane::SharedPtr<Torvane::SpriteAnimation> animation = sprite->getCurrentAnimation();
    if (!animation || animation->getFrames().empty() || !animation->getAtlasTexture())
        return;

    const Vector2 scale = sprite->getWorldScale();
    Vector2 centre;
    float angle = 0.0f;
    Vector2 size;
    Rect frameUV;
    animation->projectCurrentFrame(sprite->getWorldPosition(), sprite->getWorldAngle(), Vector2(scale.x, -scale.y),
                                   centre, angle, size, frameUV, sprite->mFlip);
    const Vector2 maskExtent = mask->maxUV_ - mask->minUV_;
    const std::array<MaskedVert, 6> verts =
        buildMaskedVertices(centre, angle, size, frameUV, maskExtent, maskRect, colour);

    const GraphicsGL::State& state = GraphicsGL::getState();
    // The state is a reference to the live record, so the old values are copied out before
    // sourceAlpha overwrites them.
    const bool blendWasOn = state.blendEnabled;
    const unsigned int savedSrc = state.blendSrcFactor;
    const unsigned int savedDst = state.blendDstFactor;
    // The mask's colour is laid in whatever the sprite's alpha: weighting the
    // result by that alpha keeps it inside the sprite.
    Blending::sourceAlpha();

    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(animation->getAtlasTexture()->name_);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MaskedVert), &verts[0].frameUV);
    glVertexPointer(2, GL_FLOAT, sizeof(MaskedVert), &verts[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(MaskedVert), &verts[0].color);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableColorClientState();
    GraphicsGL::enableTextureClientState();

    // Both units share the position and colour arrays, but each has its own texture coordinates.
    // Unit 1 must therefore be active before the mask's texture, combine mode and coordinates are
    // set, or they would replace the sprite's on unit 0.
    GraphicsGL::setActiveTexture(1);
    _setMaskCombine();
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(mask->name_);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MaskedVert), &verts[0].maskUV);
    GraphicsGL::enableTextureClientState();

    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(verts.size()));

    // Unit 1 is switched off while it is still the active one. Left on, it would lay the mask over
    // whatever is drawn next.
    GraphicsGL::disableTextureClientState();
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::setActiveTexture(0);
    // Setting the factors turns blending on, so the saved on or off state has to be put back after
    // them.
    GraphicsGL::setAlphaBlending(true, savedSrc, savedDst);
    GraphicsGL::setBlending(blendWasOn);
}

void drawShockwave(Vector2 centre, float progress, Color colour, float maxRadius, float ringWidth, int segments,
                   bool fadeInner, float wobbleAmplitude, int wobbleCount, float wobbleSpeed)
{
    const std::vector<PositionColorVert> verts = buildShockwaveVertices(
        centre, progress, colour, maxRadius, ringWidth, segments, fadeInner, wobbleAmplitude, wobbleCount, wobbleSpeed);
    if (verts.empty())
        return;
    drawUntexturedStrip(verts.data(), static_cast<int>(verts.size()));
}

// Drawn at once and not through the batch.
void drawMiddleGradient(Torvane::SpriteBatch* /*batch*/, const Vector2& centre, const Vector2& size,
                        const Color& colour)
{
    const std::array<PositionColorVert, 6> verts = buildMiddleGradientVertices(centre, size, colour);
    drawUntexturedStrip(verts.data(), static_cast<int>(verts.size()));
}

} // namespace Rururuvo
