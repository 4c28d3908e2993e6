/*
 * Draws the popup back to front and feeds its particles. draw puts down the lowest widgets,
 * darkens them with the lighting texture, then adds the character, the curtains, the off-screen
 * shadow or light picture, the upper widgets and the particles. _renderShadowTexture fills that
 * picture and _drawRenderTexture lays it over the screen, with a blend mode that depends on the
 * layout. Batches are flushed before the blend mode or render target changes, so that quads go out
 * under the state set for them.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/RenderTexture2D.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const float kPi = 3.14159265f;

// One fresh draw from 0 to 10000.
float u()
{
    // Multiplied by 0.0001 this spans 0 to 1, so 0.218 + u() * 0.0000094 lies between 0.218 and
    // 0.312.
    return static_cast<float>(Torvane::Random::next() % 10001);
}

float randomSpin()
{
    // A spin of 180 to 359 degrees either way, turned into radians.
    const float sign = (Torvane::Random::next() & 1) ? 1.0f : -1.0f;
    return sign * static_cast<float>(180 + Torvane::Random::next() % 180) * kPi / 180.0f;
}

float randomAngle()
{
    return static_cast<float>(Torvane::Random::next() % 360);
}

// Adds one particle and gives it its end size and fade-out; a full pool
// drops the particle.
void addParticle(Torvane::ParticleSet& set, const Torvane::Vector2& pos, const Torvane::Vector2& oldPos, float size,
                 float life, float endSize, float fadeOut, int texture)
{
    int index = -1;
    const float angle = randomAngle();
    const float spin = randomSpin();
    if (!set.addParticle(1.0f, pos, oldPos, angle, Torvane::Vector2(size, size), Torvane::Vector2(),
                         Torvane::Vector2(), life, spin, texture, index) ||
        index < 0)
        return;
    Torvane::Particle& particle = set.mParticles[static_cast<size_t>(index)];
    particle.mEndSize = Torvane::Vector2(endSize, endSize);
    particle.mFadeOutTime = fadeOut;
}

} // namespace

void Screen_Popup::draw(int layer)
{
    if (layer == 0 || !mDrawEnabled)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Torvane::Vector2 centre = screen * 0.5f;
    setScreenProjection();
    Blending::premultiplied();

    // While only the curtains show, a black backdrop hides what was drawn earlier. On exit it is
    // left out, so the earlier drawing stays visible behind the curtains.
    if (mCurtainOnly) {
        if (!mIsExiting) {
            mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
            mSpriteBatch.drawQuadColored(centre, 0.0f, screen, Torvane::Color::Black);
            mSpriteBatch.flush();
        }
        _drawCurtains();
        if (mLayout == LAYOUT_MYSTERY) {
            mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
            for (int id : {200, 201})
                if (Torvane::Widget* stage = _widget(id))
                    stage->draw(&mSpriteBatch);
            mSpriteBatch.flush();
        }
        return;
    }

    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    mSpriteBatch.flush();

    // Multiplied in before layer 1 is drawn, so the lighting affects layer 0 and not the widgets
    // above.
    if (mLightingTexture) {
        Blending::multiplied();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSpriteBatch.drawQuad(mLightingTexture, centre, 0.0f, screen, mLightingDrawColor, Torvane::VCBM_MODULATE);
        mSpriteBatch.flush();
    }

    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, 1);
    mSpriteBatch.flush();

    const bool resultsShown = !mIsBonusLevel && mState > 1 && !mIsExiting;
    if (mLayout == LAYOUT_STANDARD && mCharacter && resultsShown) {
        mCharacter->setColor(mCharacterColor);
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mCharacter->draw(&mSpriteBatch, true, false);
        mSpriteBatch.flush();
    }
    if (mLayout != LAYOUT_TOLVEK)
        _drawCurtains();
    // The picture is refreshed only while results show, but drawn regardless: in the standard
    // layout its last contents remain on exit, at the strength of mShadeAlpha.
    if (resultsShown)
        _renderShadowTexture();
    _drawRenderTexture();

    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, 2);
    mAmbientParticles->drawParticles(mSpriteBatch, mParticleTextures, Torvane::Color::White, 1);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 3, -1);
    mEffectParticles->drawParticles(mSpriteBatch, mParticleTextures, Torvane::Color::White, 1);
    mSpriteBatch.flush();
}

void Screen_Popup::_drawCurtains()
{
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (int i = 0; i < mNumCurtains; ++i)
        mCurtains[i].draw(&mSpriteBatch);
    mSpriteBatch.flush();
}

// Draws the light and the character's silhouette into the texture with screen coordinates, on a
// fully transparent ground. The projection is set again after unbinding for the drawing that
// follows.
void Screen_Popup::_renderShadowTexture()
{
    if (!mRenderTexture || !mRenderTexture->isValid())
        return;
    mRenderTexture->bind();
    const Torvane::Vector2& size = mRenderTexture->contentSize_;
    Torvane::GraphicsGL::setViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    setScreenProjection();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Blending::premultiplied();
    if (mLayout != LAYOUT_STANDARD && mSpotlightTexture) {
        // The same level goes into colour and alpha to suit premultiplied blending; 75 gives about
        // 29 percent strength, 200 about 78.
        const uint8_t level = mLayout == LAYOUT_TOLVEK ? 200 : 75;
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSpriteBatch.drawQuad(mSpotlightTexture, mSpotlightPos, 0.0f, mSpotlightSize,
                              Torvane::Color(level, level, level, level), Torvane::VCBM_MODULATE);
        mSpriteBatch.flush();
    }
    if (mCharacter && mLayout != LAYOUT_MYSTERY) {
        // The black stays on the character afterwards, which is why draw sets mCharacterColor
        // again before its own pass.
        mCharacter->setColor(Torvane::Color::Black);
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mCharacter->draw(&mSpriteBatch, true, false);
        mSpriteBatch.flush();
    }
    mRenderTexture->unbind();
    setScreenProjection();
}

void Screen_Popup::_drawRenderTexture()
{
    if (!mRenderTexture || !mRenderTexture->isValid())
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // The target was drawn with the top of the screen at its far edge.
    const Torvane::Vector2 low = mRenderTexture->minUV_;
    const Torvane::Vector2 high = mRenderTexture->maxUV_;
    // Starts at the high v with a negative height to turn the picture over: v from 0 to 0.75
    // becomes a start of 0.75 and a height of -0.75.
    const Torvane::Rect flipped(low.x, high.y, high.x - low.x, low.y - high.y);
    Torvane::SharedPtr<Torvane::Texture> target = Torvane::static_pointer_cast<Torvane::Texture>(mRenderTexture);
    if (mLayout == LAYOUT_STANDARD) {
        // Clamped before the cast, since a value such as 300 would otherwise wrap to 44.
        const auto alpha = static_cast<uint8_t>(std::clamp(static_cast<int>(mShadeAlpha), 0, 255));
        // A black silhouette: weighting it by its alpha once more leaves it
        // black, and the shade alpha makes it faint.
        Blending::sourceAlpha();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSpriteBatch.drawQuad(target, screen * 0.5f, 0.0f, screen, flipped, Torvane::Color(255, 255, 255, alpha),
                              Torvane::VCBM_MODULATE);
        mSpriteBatch.flush();
    } else if (!mIsExiting) {
        // Adding makes the spotlight brighten the screen, while black adds nothing, so in the
        // Tolvek layout the character's shape is cut out of the light.
        Blending::additive();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSpriteBatch.drawQuad(target, screen * 0.5f, 0.0f, screen, flipped, Torvane::Color::White,
                              Torvane::VCBM_MODULATE);
        mSpriteBatch.flush();
    }
}

void Screen_Popup::_updateParticles(float elapsed)
{
    mAmbientParticles->updateParticles(elapsed);
    // New ambient particles stop on exit, while those already alive are still updated and run out.
    if (!mIsExiting && mState > 1)
        _spawnAmbient();
    mEffectParticles->updateParticles(elapsed);
}

void Screen_Popup::_spawnAmbient()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float w = screen.x;
    const float h = screen.y;
    if (mLayout == LAYOUT_STANDARD) {
        if (Torvane::Random::index(mSteamOdds) != 0)
            return;
        const float x = w * u() * 0.0001f;
        const float size = w * (0.218f + u() * 0.0000094f);
        // The centre lies half a size below the bottom edge, so the steam starts just out of
        // sight.
        const float y = h + size * 0.5f;
        const Torvane::Vector2 oldPos(x - 1.5f + u() * 0.0003f, y + 3.0f + u() * 0.0003f);
        // Life grows with distance from the middle: at a width of 320 the edges add 1.6 to the
        // base of 0.4 to 0.5.
        const float life = 0.4f + u() * 0.00001f + 0.01f * std::fabs(x - 0.5f * w);
        const float endSize = w * (0.344f + u() * 0.0000062f);
        addParticle(*mAmbientParticles, Torvane::Vector2(x, y), oldPos, size, life, endSize, 3.0f * life,
                    Torvane::Random::next() % 3);
    } else if (mLayout == LAYOUT_MYSTERY) {
        if (Torvane::Random::index(mGlowOdds) != 0)
            return;
        Torvane::Widget* stage = _widget(201);
        if (!stage)
            return;
        const Torvane::Vector2 p = stage->getWorldPosition();
        const Torvane::Vector2 s = stage->getWorldScale();
        const int k = Torvane::Random::next() % 6;
        const float x = static_cast<float>(k + 1) * w / 7.0f;
        // The six columns get m = 1, 2, 3, 3, 2, 1, which places them at -0.25, 0 and 0.25 of the
        // stage height from its position and back again, a shape symmetric about the middle.
        const int m = k < 3 ? k + 1 : 6 - k;
        const float y = p.y + (0.25f * static_cast<float>(m) - 0.5f) * s.y * stage->mBaseSize.y;
        const float size = 0.1f * w;
        const float life = 0.25f + u() * 0.000025f;
        const float endSize = size * (0.7f + u() * 0.00001f);
        const float fadeOut = 0.3125f + u() * 0.00003125f;
        addParticle(*mAmbientParticles, Torvane::Vector2(x, y), Torvane::Vector2(x, y), size, life, endSize, fadeOut,
                    16 + Torvane::Random::next() % 2);
    }
}

// Adds twenty dust particles in a narrow band around the middle, where the doors meet, from a
// tenth of the height above the screen to a tenth below.
void Screen_Popup::_burstDust()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float w = screen.x;
    const float h = screen.y;
    for (int i = 0; i < 20; ++i) {
        const Torvane::Vector2 pos(w * (0.465f + u() * 0.000007f), h * (-0.1f + u() * 0.00012f));
        // With the draw added below, the x offset is 0.5 to 0.75 or -0.75 to -0.5, so it is never
        // near zero.
        const float d = (Torvane::Random::next() & 1) ? 0.5f : -0.75f;
        const Torvane::Vector2 oldPos = pos + Torvane::Vector2(d + u() * 0.000025f, -2.25f + u() * 0.00005f);
        const float size = w * (0.24f + u() * 0.000006f);
        // One draw serves both times, which keeps the fade-out at three times the life; two draws
        // would break that ratio.
        const float lifeDraw = u();
        const float life = 0.4f + lifeDraw * 0.00001f;
        addParticle(*mAmbientParticles, pos, oldPos, size, life, 0.75f * size, 1.2f + lifeDraw * 0.00003f,
                    3 + Torvane::Random::next() % 7);
    }
}

// Scatters particles around one point into the effect pool, which draw puts on top of the widgets.
// Sizes and offsets follow the screen width; a count of zero or less adds nothing.
void Screen_Popup::_addMysteryParticles(const Torvane::Vector2& pos, int count)
{
    const float w = Torvane::ScreenCoord::sScreenSize.x;
    for (int i = 0; i < count; ++i) {
        const Torvane::Vector2 oldPos =
            pos + Torvane::Vector2(w * (-0.02f + u() * 0.000004f), w * (-0.02f + u() * 0.000004f));
        const float size = w * (0.075f + u() * 0.000005f);
        // Shared by both times, so the fade-out is 1.1 times the life: 0.45 goes with 0.495 and
        // 0.75 with 0.825.
        const float lifeDraw = u();
        addParticle(*mEffectParticles, pos, oldPos, size, 0.45f + lifeDraw * 0.00003f, 0.75f * size,
                    0.495f + lifeDraw * 0.000033f, 18 + Torvane::Random::next() % 3);
    }
}

} // namespace Rururuvo
