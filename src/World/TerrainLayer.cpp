/*
 * Renders a view's terrain into an offscreen target and copies it to the screen as one
 * alpha-tested quad. Each draw first updates the camera record and asks the schedule, then makes
 * or resizes the target, redraws the stale part, and copies. Staleness is kept as a flag for the
 * whole layer and a box for parts of it; both gather marks until a draw gets far enough to use
 * them. The redraw borrows the caller's current matrices and puts back the framebuffer, viewport,
 * scissor, clear colour and depth test it changed.
 */
#include "World/TerrainLayer.h"

#include "Fluids/FluidDrawRegion.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/RenderTexture2D.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::GraphicsGL;
using Torvane::Vector2;

namespace {

// Window x (column 0) or y (row 0) of a point under the current matrices, in
// device units: only which of two points lies nearer the viewport's origin matters.
Vector2 deviceOf(const float* projection, const float* modelview, const Vector2& p)
{
    // The matrices are column-major, as GL returns them. The point has z 0 and w 1, so the third
    // column drops out and the fourth is added whole.
    float eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = modelview[r] * p.x + modelview[4 + r] * p.y + modelview[12 + r];
    float clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    return Vector2(clip[0] / clip[3], clip[1] / clip[3]);
}

// GL's own binding: the state record may not know it (a target bound
// around the engine's back).
int boundFramebuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
    return static_cast<int>(name);
}

} // namespace

TerrainLayer::TerrainLayer() = default;

TerrainLayer::~TerrainLayer()
{
    _release();
}

// Boxes add up in mStale until a layered draw redraws them together; an invalid box is skipped and
// marks nothing.
void TerrainLayer::invalidate(const Torvane::AABB& box)
{
    if (box.Valid)
        mStale.expandToInclude(box);
}

void TerrainLayer::forget()
{
    // The target must be told its GL objects are gone before it is destroyed, hence the order of
    // these two steps.
    if (mTarget)
        mTarget->invalidate();
    mTarget.reset();
    mWidth = mHeight = 0;
    mAllStale = true;
}

// Destroys the target first, so that forget() finds none to invalidate and only resets the size
// and marks everything stale. Use this while the context lives, forget() once it is lost.
void TerrainLayer::_release()
{
    mTarget.reset();
    forget();
}

bool TerrainLayer::_make(int width, int height)
{
    // The target restores the binding the engine's state record names; GL's
    // own may differ (a target bound around the engine's back).
    const int previous = boundFramebuffer();
    Torvane::TextureSettings settings;
    // Texel for pixel: nothing is filtered.
    settings.minFilter = GL_NEAREST;
    settings.magFilter = GL_NEAREST;
    settings.wrapU = GL_CLAMP_TO_EDGE;
    settings.wrapV = GL_CLAMP_TO_EDGE;
    mTarget.reset(new Torvane::RenderTexture2D(static_cast<unsigned>(width), static_cast<unsigned>(height), settings,
                                               Torvane::RenderTexture2D::BF_RGBA8888));
    // Zero differs from the complete status, so a target that is not valid takes the failure path
    // below without ever being bound.
    GLenum status = 0;
    if (mTarget->isValid()) {
        GraphicsGL::bindFramebuffer(static_cast<int>(mTarget->framebuffer_));
        status = Torvane::OES::glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    }
    GraphicsGL::clearTextureBindings();
    // The caller's framebuffer is bound again before a failed target is released, so the failure
    // path leaves the caller drawing where it was.
    GraphicsGL::bindFramebuffer(previous);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR,
                                "terrain layer: frame buffer incomplete (%x), terrain drawn directly\n",
                                static_cast<unsigned>(status));
        // Leaves mTarget null, so the next draw that the schedule lets through tries to make it
        // again.
        _release();
        return false;
    }
    mWidth = width;
    mHeight = height;
    return true;
}

// Draws the terrain anew inside one rectangle of the target, in pixels from its lower left corner.
// Needs a target, and the matrices of the view still current.
void TerrainLayer::_redraw(int left, int bottom, int width, int height, const std::function<void(bool)>& drawTerrain)
{
    const int previous = boundFramebuffer();
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLint scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;

    GraphicsGL::bindFramebuffer(static_cast<int>(mTarget->framebuffer_));
    // The whole target is the viewport even for a small rectangle, so the terrain lands on the
    // same pixels as in a full redraw; the scissor alone limits what changes.
    GraphicsGL::setViewport(0, 0, mWidth, mHeight);
    // The materials are drawn in order, each over the last, as the depth test
    // at one depth lets them.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, bottom, width, height);
    // A clear obeys both the colour mask and the scissor: all four channels must be writable here,
    // and texels outside the rectangle keep their contents.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour pass leaves alpha at the cleared 0, so that the coverage pass alone decides it.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    drawTerrain(false);
    // Alpha 1 exactly where the terrain covers, whatever its textures' alpha.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTerrain(true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (!scissor)
        glDisable(GL_SCISSOR_TEST);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    GraphicsGL::bindFramebuffer(previous);
    GraphicsGL::setViewport(view[0], view[1], view[2], view[3]);
}

bool TerrainLayer::draw(const Vector2& cameraPosition, const Vector2& cameraSize, const Torvane::AABB& terrainBox,
                        const std::vector<uint32_t>& textures, const std::function<void(bool coverage)>& drawTerrain)
{
    // Kept here, around _draw's many returns, so that lastDrawLayered() is right for each of them.
    mLastDrawLayered = _draw(cameraPosition, cameraSize, terrainBox, textures, drawTerrain);
    return mLastDrawLayered;
}

bool TerrainLayer::_draw(const Vector2& cameraPosition, const Vector2& cameraSize, const Torvane::AABB& terrainBox,
                         const std::vector<uint32_t>& textures, const std::function<void(bool coverage)>& drawTerrain)
{
    // Checked first, so that a view drawn straight asks GL nothing.
    const bool moved = !(cameraPosition.x == mCameraPosition.x && cameraPosition.y == mCameraPosition.y &&
                         cameraSize.x == mCameraSize.x && cameraSize.y == mCameraSize.y);
    if (moved) {
        // The camera is recorded even when the frame is drawn straight, since the next frame's
        // rest is judged against it. The box of partial changes can go, as the flag now covers the
        // whole layer.
        mCameraPosition = cameraPosition;
        mCameraSize = cameraSize;
        mAllStale = true;
        mStale = Torvane::AABB();
    }
    // Asked before any other way out, because the schedule counts resting frames by these calls.
    // It refuses each moved frame, so mAllStale stays set until a resting frame is let through.
    if (!mSchedule.throughLayer(moved))
        return false;
    if (!GraphicsGL::hasFramebufferObjects() || !(cameraSize.x > 0.0f) || !(cameraSize.y > 0.0f))
        return false;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[2] <= 0 || view[3] <= 0)
        return false;
    if (!mTarget || view[2] != mWidth || view[3] != mHeight) {
        // Besides dropping the old target, this marks everything stale, which makes the new one
        // get a full redraw before it is copied.
        _release();
        if (!_make(view[2], view[3]))
            return false;
    }
    if (textures != mTextures) {
        mTextures = textures;
        mAllStale = true;
    }
    // The quad over the view, each corner given the texel corner of the
    // viewport corner it lands on.
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const float viewLeft = cameraPosition.x - cameraSize.x / 2.0f;
    const float viewBottom = cameraPosition.y - cameraSize.y / 2.0f;
    const Vector2 low = deviceOf(projection, modelview, Vector2(viewLeft, viewBottom));
    const Vector2 high =
        deviceOf(projection, modelview, Vector2(viewLeft + cameraSize.x, viewBottom + cameraSize.y));
    // True when the matrices mirror an axis: if the view's bottom lands at device y 1 and its top
    // at -1, flipY is set.
    const bool flipX = low.x > high.x;
    const bool flipY = low.y > high.y;
    if (mAllStale) {
        _redraw(0, 0, mWidth, mHeight, drawTerrain);
    } else if (mStale.Valid) {
        // The rectangle is worked out as if neither axis were mirrored; the flips below move it to
        // where the matrices really draw. In a target 100 wide, x 10 and width 20 become x 70,
        // still 20 wide.
        PixelRect rect = FluidDrawRegion::toPixels(mStale, cameraPosition, cameraSize, mWidth, mHeight, 2);
        if (flipX)
            rect.x = mWidth - rect.x - rect.width;
        if (flipY)
            rect.y = mHeight - rect.y - rect.height;
        if (!rect.empty())
            _redraw(rect.x, rect.y, rect.width, rect.height, drawTerrain);
    }
    // Cleared only once the layer is up to date; the earlier returns keep the marks for a later
    // draw.
    mAllStale = false;
    mStale = Torvane::AABB();

    // Only the terrain's box needs copying: elsewhere every texel is open.
    const float left = std::max(viewLeft, terrainBox.Min.x);
    const float right = std::min(viewLeft + cameraSize.x, terrainBox.Max.x);
    const float bottom = std::max(viewBottom, terrainBox.Min.y);
    const float top = std::min(viewBottom + cameraSize.y, terrainBox.Max.y);
    // Still true: no terrain lies in view, so the caller has nothing left to draw.
    if (!terrainBox.Valid || !(right > left) || !(top > bottom))
        return true;
    // The share of the texture that the layer fills; a share of the view is scaled by it to get a
    // texture coordinate. With u 0.5, a point a quarter across gives 0.125, or 0.375 when flipped.
    const float u = mTarget->maxUV_.x;
    const float v = mTarget->maxUV_.y;
    auto texU = [&](float x) {
        const float share = (x - viewLeft) / cameraSize.x;
        return u * (flipX ? 1.0f - share : share);
    };
    auto texV = [&](float y) {
        const float share = (y - viewBottom) / cameraSize.y;
        return v * (flipY ? 1.0f - share : share);
    };
    const GLfloat positions[8] = {left, bottom, right, bottom, left, top, right, top};
    const GLfloat uvs[8] = {texU(left), texV(bottom), texU(right), texV(bottom),
                            texU(left), texV(top),    texU(right), texV(top)};

    // With blending off and a white colour to modulate by, the texels reach the screen unchanged.
    GraphicsGL::setBlending(false);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::setTextureEnvironmentMode(Torvane::VCBM_MODULATE);
    GraphicsGL::bindTexture(mTarget->name_);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // With a buffer bound, GL would take the two pointers below as offsets into it instead of as
    // the local arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GraphicsGL::disableColorClientState();
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    // Open pixels are discarded: neither their colour nor their depth is written.
    glEnable(GL_ALPHA_TEST);
    // Alpha in the layer is either 0 or 1 and texels are not filtered, so 0.5 parts open from
    // covered without doubtful cases.
    glAlphaFunc(GL_GREATER, 0.5f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_ALPHA_TEST);
    return true;
}

} // namespace Rururuvo
