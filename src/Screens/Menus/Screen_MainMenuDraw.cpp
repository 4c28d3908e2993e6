/*
 * Draws the main menu, moves its curtain and answers a shake of the device with falling flakes.
 * While loading, draw puts the widgets and a fading logo over the curtain; once mLoadingDone is
 * set, the menu is drawn first and the curtain covers it. The curtain's state is a direction and
 * an amount from 0, open, to 1, closed, and the end of an opening asks the host for an ad zone.
 * The flakes go into the same particle set that the title uses and that draw shows.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Sound/SoundManager.h"
#include "Utilities/Color.h"
#include "Utilities/Random.h"

#include <algorithm>

namespace Rururuvo {

using namespace MainMenuSupport;

namespace {

const float kPi = 3.14159265f;

float draw10001()
{
    return static_cast<float>(Torvane::Random::next() % 10001);
}

} // namespace

void Screen_MainMenu::draw(int layer)
{
    if (layer != 1)
        return;
    Blending::premultiplied();
    setScreenProjection();

    if (mLoadingDone) {
        // Each group is flushed before the next one starts, which fixes the order from back to
        // front: lower widgets, character with lights and television, upper widgets, particles.
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 4);
        mSpriteBatch.flush();

        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        if (mPobbleActor) {
            mPobbleActor->draw(&mSpriteBatch, true, false);
            mPobbleActor->drawProps(&mSpriteBatch);
        }
        for (Torvane::Sprite* lights : mHolidayLights)
            if (lights)
                lights->draw(&mSpriteBatch);
        if (mTVSprite)
            mTVSprite->draw(&mSpriteBatch);
        mSpriteBatch.flush();

        // Layer 4 again, over the character.
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, 4, -1);
        mSpriteBatch.flush();

        if (mNoteParticles) {
            mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
            mNoteParticles->drawParticles(mSpriteBatch, mNoteTextures, Torvane::Color::White, 1);
            mSpriteBatch.flush();
        }
    }

    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mCurtain.draw(&mSpriteBatch);
    mSpriteBatch.flush();

    if (!mLoadingDone) {
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawAll(mSpriteBatch);
        const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
        const float width = 0.65625f * screen.x;
        // Clamped before the cast because a uint8_t wraps: 300 would become 44. The same value
        // goes into all four channels because blending is premultiplied, so colour has to fade
        // along with alpha.
        const auto alpha = static_cast<uint8_t>(std::clamp(mLoadingAlpha, 0, 255));
        if (mLogoTexture)
            mSpriteBatch.drawQuad(mLogoTexture, Torvane::Vector2(0.5f * screen.x, 0.46f * screen.y), 0.0f,
                                  Torvane::Vector2(width, 0.5283019f * width),
                                  Torvane::Color(alpha, alpha, alpha, alpha), Torvane::VCBM_MODULATE);
        mSpriteBatch.flush();
    }
}

// Moves the curtain by speed times direction, where 1 closes and -1 opens. The clamp lands on
// exactly 0 or 1, which makes the equality test below reliable: an amount of 0.95 with speed 2 and
// dt 0.05 gives 1.05, becomes 1 and stops the movement. The curtain itself is updated even at
// rest.
void Screen_MainMenu::_updateCurtain(float dt)
{
    if (mCurtainDirection != 0) {
        mCurtainAmount = std::clamp(mCurtainAmount + mCurtainSpeed * static_cast<float>(mCurtainDirection) * dt, 0.0f,
                                    1.0f);
        const Torvane::Vector2 topLeft = mCurtainOpenPos + (mCurtainClosedPos - mCurtainOpenPos) * mCurtainAmount;
        mCurtain.setTopLeftPosition(topLeft, std::max(0.2f, mCurtainAmount));
        if (mCurtainAmount == 0.0f || mCurtainAmount == 1.0f)
            mCurtainDirection = 0;
    }
    mCurtain.update(dt);
}

// The direction going from -1 to 0 within one step means the curtain has just finished opening, so
// the ad zone is requested once per opening. The step is the fixed CURTAIN_STEP, not a frame time.
void Screen_MainMenu::_stepCurtainAndCheckOpened()
{
    const int before = mCurtainDirection;
    _updateCurtain(CURTAIN_STEP);
    if (before == -1 && mCurtainDirection == 0) {
        mRewardZoneTime = 0.0f;
        send(MID_ShowAdZone, list({{"zone", Torvane::Property(3)}}));
    }
}

void Screen_MainMenu::accelerometerChanged(float x, float y, float z)
{
    // Compares the squared length and saves a square root; 1.5, 1 and 0.5 give exactly 3.5 and
    // count as a shake.
    if (x * x + y * y + z * z >= 3.5f)
        triggerAccelerometerTheme();
}

// Needs mHolidayTheme, because _goEnter loads textures 3 to 8 only along with that flag. The
// cooldown and the sound come before the particle check, so a shake is heard even with no particle
// set.
void Screen_MainMenu::triggerAccelerometerTheme()
{
    if (mThemeCooldown > 0.0f || !mHolidayTheme)
        return;
    mThemeCooldown = 4.0f;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(220, 1.0f, 1.0f);
    if (!mNoteParticles)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    for (int i = 0; i < 15; ++i) {
        // One flake in five uses texture 8 at 5 to 6 percent of the screen width; the others pick
        // from textures 3 to 7 at 10 to 11.25 percent.
        const bool big = Torvane::Random::next() % 5 == 0;
        const float size =
            big ? screen.x * (0.05f + 0.000001f * draw10001()) : screen.x * (0.1f + 0.00000125f * draw10001());
        const Torvane::Vector2 position(screen.x * 0.0001f * draw10001(), -0.1f * screen.y);
        // The earlier position lies 0.15 to 0.55 percent of the screen height further out, so the
        // flake heads into the screen at a varied speed.
        const Torvane::Vector2 previous =
            position + Torvane::Vector2(0.0f, screen.y * (0.0000004f * draw10001() - 0.0055f));
        float spin = static_cast<float>(30 + Torvane::Random::next() % 30) * kPi / 180.0f;
        if (Torvane::Random::next() % 2 == 0)
            spin = -spin;
        const int texture = big ? 8 : 3 + Torvane::Random::next() % 5;
        const float angle = static_cast<float>(Torvane::Random::next() % 360);
        const float lifetime = 2.25f + 0.00005f * draw10001();
        int index = -1;
        mNoteParticles->addParticle(1.0f, position, previous, angle, Torvane::Vector2(size, size), Torvane::Vector2(),
                                    Torvane::Vector2(), lifetime, spin, texture, index);
    }
}

} // namespace Rururuvo
