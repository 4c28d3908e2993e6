/*
 * Draws the level in two layers: 0 shows the world through the camera, and 1 shows the widgets and
 * the tilt prompt in screen coordinates, followed by the transition. Both use mSpriteBatch, which
 * gathers quads until it is flushed, so the code flushes it before changing framebuffer or
 * blending and starts it again afterwards. The fluids may first be rendered to off-screen targets,
 * with the GL state saved around that step. While the level is not ready or drawing is paused,
 * only the transition is drawn.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Effects/Blending.h"
#include "Effects/DrawingEffects.h"
#include "Fluids/Fluids.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "Utilities/PlatformManager.h"
#include "World/World.h"

namespace Rururuvo {

namespace {

// The class below which the device has no room for the off-screen fluid targets.
const uint32_t kLowestMemoryClass = 64;

// The height that keeps a texture's aspect at the given width.
float aspectHeight(const Torvane::SharedPtr<Torvane::Texture>& texture, float width)
{
    // A missing texture or one of zero width gives height 0 and avoids a division by zero. A 512
    // by 64 texture drawn 10 wide gets a height of 1.25.
    if (!texture || texture->width_ == 0)
        return 0.0f;
    return width * static_cast<float>(texture->height_) / static_cast<float>(texture->width_);
}

} // namespace

void Screen_WaterTest::draw(int layer)
{
    // While the level is swapped or the results hold it, only the fade shows.
    if (!mFinalStepDone || mIsDrawPause) {
        if (mTransition)
            mTransition->draw();
        return;
    }
    // The layer functions may flush in between, but they must leave the batch started again for
    // the flush at the end.
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawWorldLayer();
    else if (layer == 1)
        _drawHudLayer();
    mSpriteBatch.flush();
}

void Screen_WaterTest::_drawWorldLayer()
{
    const Torvane::Vector2 position = mCamera->getPosition();
    const Torvane::Vector2 size = mCamera->getSize();
    mCamera->updateViewport();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);

    if (Torvane::PlatformManager::getInstancePtr()->mMemoryClass > kLowestMemoryClass && mWorld &&
        mWorld->mFluids) {
        // Quads gathered so far belong to the current framebuffer, so they must go out before the
        // fluids bind their own targets.
        mSpriteBatch.flush();
        Torvane::GraphicsGL::State& state = Torvane::GraphicsGL::getState();
        // The state is held by reference and would change with the next bind, so framebuffer and
        // viewport are copied by value.
        const int framebuffer = state.framebuffer;
        const int viewport[4] = {state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]};
        // Each matrix mode has its own stack, so both are pushed here and popped in reverse order.
        // The sequence ends in GL_MODELVIEW, the mode set before it.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        mWorld->mFluids->renderOffscreenTargets(mSpriteBatch, position, size);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // Brings back the saved target and viewport so that the world is drawn where the frame was
        // going before the fluid pass.
        Torvane::GraphicsGL::bindFramebuffer(framebuffer);
        Torvane::GraphicsGL::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    }

    if (mWorld)
        mWorld->draw(&mSpriteBatch, position, size, 31);
    _drawEndcaps();
    _drawPlatinumDuck(&mSpriteBatch);
    // A mystery level is dimmed by a black gradient of alpha 128, about half opaque, which spans
    // the whole world and not just the view.
    if (mIsMysteryLevel && mWorld) {
        const Torvane::AABB& bounds = mWorld->mWorldBounds;
        const Torvane::Vector2 centre((bounds.Min.x + bounds.Max.x) / 2.0f, (bounds.Min.y + bounds.Max.y) / 2.0f);
        const Torvane::Vector2 extent(bounds.Max.x - bounds.Min.x, bounds.Max.y - bounds.Min.y);
        drawMiddleGradient(&mSpriteBatch, centre, extent, Torvane::Color(0, 0, 0, 128));
    }
}

void Screen_WaterTest::_drawHudLayer()
{
    // Outside the interactive state the widgets and the prompt are skipped, but the transition
    // below is still drawn.
    if (mInteractive == 1) {
        const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Passing screen.y as the bottom and 0 as the top puts the origin at the top left with y
        // running down. The later shift to -0.11 places everything just past the near plane at
        // 0.1, where it is not clipped.
        glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -0.11f);
        // The world's fluid passes leave additive blending behind.
        mSpriteBatch.flush();
        Blending::premultiplied();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        if (!mPerformanceTest)
            mWidgetMgr->drawAll(mSpriteBatch);
        // Sends the widgets out first, so the tilt prompt is drawn on top of them.
        mSpriteBatch.flush();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        if (mTiltPrompt)
            mTiltPrompt->draw(&mSpriteBatch);
    }
    if (mTransition)
        mTransition->draw();
}

void Screen_WaterTest::_drawEndcaps()
{
    if (!mWorld)
        return;
    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    const Torvane::Vector2 camera = mCamera->getPosition();
    const Torvane::Vector2 view = mCamera->getSize();
    // Width and x come from the stored mCameraSize and mCameraPos, not from the live camera, so
    // the caps stay fixed to the world while the view zooms or shakes.
    const float width = mCameraSize.x;
    const float x = mCameraPos.x;
    const float edgeHeight = aspectHeight(mEndcapEdgeTexture, width);
    const float capHeight = aspectHeight(mEndcapTexture, width);
    const int layer = 0;
    const Torvane::Color white = Torvane::Color::White;
    const Torvane::VertexColorBlendMode mode = Torvane::VCBM_MODULATE;

    if (camera.y + view.y / 2.0f > bounds.Max.y && mShowTopEdge) {
        mSpriteBatch.drawQuad(layer, mEndcapEdgeTexture, Torvane::Vector2(x, bounds.Max.y + edgeHeight / 2.0f), 0.0f,
                              Torvane::Vector2(width, -edgeHeight), white, mode);
        // The edge fills the first edgeHeight above the world and the gradient the second, hence
        // the centre at 1.5. With a world top of 100 and an edgeHeight of 2, the edge covers 100
        // to 102 and the gradient 102 to 104.
        mSpriteBatch.drawQuad(layer, mEndcapGradientTexture, Torvane::Vector2(x, bounds.Max.y + 1.5f * edgeHeight),
                              0.0f, Torvane::Vector2(width, edgeHeight), white, mode);
    }
    if (camera.y - view.y / 2.0f < bounds.Min.y) {
        if (mShowBottomEdge)
            mSpriteBatch.drawQuad(layer, mEndcapEdgeTexture, Torvane::Vector2(x, bounds.Min.y - edgeHeight / 2.0f),
                                  0.0f, Torvane::Vector2(width, -edgeHeight), white, mode);
        // The cap reaches half a view below the world, so a camera that
        // overshoots never shows the clear colour.
        const float y0 = bounds.Min.y + (RururuvoConstants::CAMERA_SCROLL_EXTRA_BUFFER - 0.5f) * view.y;
        // Adding half the cap's height to the centre puts its lower border exactly on y0. The
        // negative height mirrors the quad vertically.
        mSpriteBatch.drawQuad(layer, mEndcapTexture, Torvane::Vector2(x, y0 + capHeight / 2.0f), 0.0f,
                              Torvane::Vector2(width, -capHeight), white, mode);
        if (mTolvek) {
            // Placed relative to the cap, 0.83 cap heights above its centre, so the figure moves
            // with the cap when the view height changes y0.
            mTolvek->setPosition(Torvane::Vector2(x - 0.225f * width, y0 + capHeight / 2.0f + 0.83f * capHeight));
            mTolvek->draw(&mSpriteBatch, true, false);
        }
    }
}

} // namespace Rururuvo
