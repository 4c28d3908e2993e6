/*
 * Draws the duck in two passes: a normal one for its sprites and masked fluid fill, and a
 * foreground one for shockwaves and the teleport intro. The foreground pass redraws the duck after
 * a wave so that it stays on top. Timers, state and intro step are only read here, while the
 * displayed fill level is eased by the drawing itself. Batched quads and direct GL calls
 * alternate, so the batch has to be flushed before each change of GL state.
 */
#include "Interactive/StarSeed.h"

#include "Effects/Blending.h"
#include "Effects/DrawingEffects.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Rect.h"
#include "World/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::SpriteBatch;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;
const Color kWhite(255, 255, 255, 255);

// Restarts the batch in the mode it had.
void restart(SpriteBatch* batch)
{
    // The mode is read first so that the restart can hand it back; the flush sends queued quads
    // out under the GL state they were meant for.
    const SpriteBatch::BatchMode mode = batch->getBatchMode();
    batch->flush();
    batch->start(mode);
}

// The body's current frame as drawn at `position`, for the silhouette
// textures of the teleport intros; false without a frame.
bool projectBody(Torvane::Sprite* body, const Vector2& position, Vector2& at, float& angle, Vector2& size)
{
    if (!body || !body->getCurrentAnimation() || body->getCurrentAnimation()->getFrames().empty())
        return false;
    Torvane::Rect uv;
    body->getCurrentAnimation()->projectCurrentFrame(position, body->getWorldAngle(), body->getWorldScale(), at,
                                                     angle, size, uv, body->mFlip);
    return true;
}

} // namespace

void StarSeed::draw(SpriteBatch* batch, bool debug, float lineWidth)
{
    // During the teleport intro the foreground pass shows a silhouette instead of the duck.
    if (!mVisible || mState == SEED_TELEPORT_INTRO)
        return;
    _drawDuck(batch);
    if (debug)
        debugDrawShapes(batch, Color(255, 0, 0, 255), lineWidth);
}

void StarSeed::_drawDuck(SpriteBatch* batch)
{
    if (Torvane::Sprite* spin = _sprite(SPRITE_SPIN))
        spin->draw(batch);
    if (Torvane::Sprite* back = _sprite(SPRITE_BACK))
        back->draw(batch);
    batch->flush();
    batch->start();

    const float q = mNumParticlesToHatch > 0
                        ? static_cast<float>(mNumAbsorbed) / static_cast<float>(mNumParticlesToHatch)
                        : 0.0f;
    // An empty duck rests at 1 or -1 depending on direction, and both approach 0 as it fills: 25
    // of 100 particles gives 0.75 or -0.75.
    float target = mFillDirection == 1 ? 1.0f - q : q - 1.0f;
    if (mState == SEED_FULL)
        target = mFillDirection != 0 ? 2.0f : -2.0f;
    // Each call closes half the remaining gap, so a level of -1 heading for 0 goes to -0.5, then
    // -0.25.
    mFillLevel += (target - mFillLevel) * 0.5f;
    // The fill is drawn straight with GL: what the batch holds goes first.
    batch->flush();
    drawMasked(_sprite(SPRITE_BODY), mFillTexture, Torvane::Rect(mFillScroll, mFillLevel, 1.0f, 1.0f), mColor);
    batch->start();

    if (Torvane::Sprite* top = _sprite(SPRITE_TOP))
        top->draw(batch);
}

void StarSeed::drawForeground(SpriteBatch* batch, bool, float)
{
    if (!mVisible || (mStarType != STARTYPE_MEGA && mStarType != STARTYPE_TELEPORT))
        return;
    // The wave outlasts the intro state: it goes on over the normal duck until the intro timer
    // passes its end.
    if (mStarType == STARTYPE_TELEPORT && mState == SEED_NORMAL && mIntroTimer <= INTRO_SHOCKWAVE_END) {
        _drawTeleportShockwaveIntro(batch);
        _drawDuck(batch);
    }
    if (mShockwaveTime > 0.0f) {
        // Cubing makes the wave start slowly and speed up: with half the time left, u is 0.5 and
        // the progress only 0.125.
        const float u = 1.0f - mShockwaveTime / RururuvoConstants::MEGADUCK_SHOCKWAVE_TIME;
        batch->flush();
        drawShockwave(getWorldPosition(), u * u * u, kWhite, SHOCKWAVE_RADIUS, 4.0f, 32, true, 0.0f, 10, 7.5f);
        batch->start();
        _drawDuck(batch);
    }
    if (mState == SEED_TELEPORT_INTRO) {
        if (mIntroStep == 0)
            _drawTeleportSpiralIntro(batch);
        else
            _drawTeleportShockwaveIntro(batch);
    }
}

void StarSeed::_drawTeleportSpiralIntro(SpriteBatch* batch)
{
    const Vector2 p0 = mStartPosition;
    const float t = mIntroTimer;
    if (mWorld) {
        const Torvane::AABB& box = mWorld->mWorldBounds;
        // The level dims over two seconds to about half black; after one second alpha is 63.
        const uint8_t alpha = static_cast<uint8_t>(std::min(t / 2.0f, 1.0f) * 127.5f);
        batch->drawQuadColored(0, (box.Min + box.Max) * 0.5f, 0.0f, box.Max - box.Min, Color(0, 0, 0, alpha));
    }
    restart(batch);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 0.1f);

    const float s1 = std::sin(t * kPi / 16.0f);
    // The same curve 0.2 seconds earlier, which places each streak's tail where its head was.
    const float s2 = std::sin((t - 0.2f) * kPi / 16.0f);
    batch->flush();
    batch->start();
    Blending::additive();
    for (int i = 0; i < 15; ++i) {
        const float radius = 100.0f + 5.0f * static_cast<float>(i);
        // Rings start 100 to 170 units out and are pulled inwards together, drawn only while 0 to
        // 100 from the centre. At 8 seconds s1 is 1, so even the outermost ring has arrived.
        const float d1 = radius - 170.0f * s1;
        const int k = static_cast<int>(24.0f - 1.4285715f * static_cast<float>(i));
        if (d1 < 0.0f || d1 > 100.0f || k <= 0)
            continue;
        const float d2 = radius - 170.0f * s2;
        for (int j = 0; j < k; ++j) {
            const float share = 360.0f * static_cast<float>(j) / static_cast<float>(k);
            // Angles are in degrees here: the distance winds the spiral and time turns it. Odd
            // rings are mirrored before the even spacing is added, so neighbouring rings swirl
            // opposite ways.
            float a1 = 5.0f * d1 - 30.0f * t;
            float a2 = 5.0f * d2 - 30.0f * (t - 0.2f);
            if (i % 2 == 1) {
                a1 = -a1;
                a2 = -a2;
            }
            a1 = (a1 + share) * kDegrees;
            a2 = (a2 + share) * kDegrees;
            const Vector2 head = p0 + Vector2(std::cos(a1), std::sin(a1)) * d1;
            Vector2 tail = p0 + Vector2(std::cos(a2), std::sin(a2)) * d2;
            const Vector2 along = tail - head;
            const float length = along.length();
            // Caps the streak at 6 units; the test also keeps a zero length out of the division.
            if (length > 6.0f)
                tail = head + along * (6.0f / length);
            batch->drawTeardropColored(0, head, tail, 0.4f, Color(255, 255, 255, 63), Torvane::VCBM_ADDITIVE,
                                       false);
            const float sign = (i + j) % 2 == 1 ? 1.0f : -1.0f;
            batch->drawQuad(1, mStarTexture, head, sign * 0.25f * d1, Vector2(2.25f, 2.25f), kWhite,
                            Torvane::VCBM_MODULATE);
        }
    }
    restart(batch);
    Blending::premultiplied();
    glTranslatef(0.0f, 0.0f, 0.1f);

    // Stays 0 until s1 passes about 0.588, or 100/170, the moment the innermost ring reaches the
    // centre at roughly 3.2 seconds. The silhouette then grows from 0.2 to full size, its offset
    // from the start position scaled alike.
    const float q = std::max(2.4285715f * s1 - 1.4285715f, 0.0f);
    const float m = 0.6f + 0.4f * std::sin(q * kPi - kPi / 2.0f);
    Torvane::Sprite* body = _sprite(SPRITE_BODY);
    Vector2 at, size;
    float angle = 0.0f;
    if (body && projectBody(body, p0 + (body->getWorldPosition() - p0) * m, at, angle, size))
        batch->drawQuad(mTeleportHudTexture, at, angle, size * m, kWhite, Torvane::VCBM_ADDITIVE);
    // The silhouette must leave the batch before the matrix is popped, or it would lose its depth
    // shift.
    restart(batch);
    glPopMatrix();
}

void StarSeed::_drawTeleportShockwaveIntro(SpriteBatch* batch)
{
    const Vector2 p0 = mStartPosition;
    const float t = mIntroTimer;
    if (t <= 0.5f) {
        if (mWorld) {
            const Torvane::AABB& box = mWorld->mWorldBounds;
            // Full white for the first quarter second, then fading: at 0.375 seconds the value is
            // 191.
            const uint8_t a = static_cast<uint8_t>(255.0f - std::max(0.0f, std::min(2.0f * (t - 0.25f), 1.0f)) * 255.0f);
            batch->drawQuadColored(0, (box.Min + box.Max) * 0.5f, 0.0f, box.Max - box.Min, Color(a, a, a, a));
        }
        float s = 1.0f;
        uint8_t c = 255;
        // Both branches meet at 0.25 seconds with scale 1.5 and full brightness, so the silhouette
        // swells and then shrinks and darkens without a jump.
        if (t >= 0.25f) {
            const float g = std::sin((t - 0.25f) * kPi);
            s = 1.5f - 0.5f * g;
            c = static_cast<uint8_t>(std::max(0.0f, std::min((1.0f - g) * 255.0f, 255.0f)));
        } else {
            s = 1.0f + 0.5f * (1.0f - std::cos(2.0f * kPi * t));
        }
        Torvane::Sprite* body = _sprite(SPRITE_BODY);
        Vector2 at, size;
        float angle = 0.0f;
        if (body && projectBody(body, body->getWorldPosition(), at, angle, size))
            batch->drawQuad(body->getLayer(), mTeleportHudTexture, at, angle, size * s, Color(c, c, c, 255),
                            Torvane::VCBM_ADDITIVE);
    }
    batch->flush();
    // XOR with white inverts the colours under the wave. It is switched on after the flush and off
    // before the batch resumes, so no sprite is drawn with it.
    GraphicsGL::setColorLogicOp(true, GL_XOR);
    // Reaches 1 at 2.5 seconds, matching INTRO_SHOCKWAVE_END; change the two together.
    const float progress = 0.4f * t;
    drawShockwave(p0, progress * progress * progress, kWhite, 125.0f, 50.0f, 64, false, 7.0f, 10, 50.0f);
    GraphicsGL::setColorLogicOp(false, GL_XOR);
    batch->start();
}

} // namespace Rururuvo
