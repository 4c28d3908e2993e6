/*
 * Runs a four-state cycle that moves a glint sprite over a button and then makes the button pulse.
 * While sweeping, update advances mShineX and updateShinePos turns it into an animation, a scale
 * and a position; the other states count time in mTimer. Three flags record which of the sweep's
 * animations is playing, and all three being off means that a new sweep begins. The sprite is
 * owned here, while the button is only read and rescaled.
 */
#include "Widgets/Button_Sheen.h"

#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "ScreenManagement/ScreenManager.h"

#include <algorithm>
#include <cmath>

using Torvane::Vector2;

namespace Rururuvo {

namespace {

// Wide buttons end the glide further along.
constexpr float kWideAspect = 2.2f;
// Sweep progress grows by one per second, so starting below zero gives the opening animation about
// 0.05 seconds before it passes kStartShineUntil.
constexpr float kStartedAt = -0.04f;
constexpr float kShineFrom = 0.02f;
constexpr float kStartShineUntil = 0.01f;
constexpr float kSweepEnd = 0.6f;
constexpr float kGlideFactor = 5.0f / 3.0f;
constexpr float kPhaseLength = 1.0f;

} // namespace

Button_Sheen::Button_Sheen(int id, Torvane::Widget_PushButton* button, const char* spriteFile)
    : Widget_Label(id, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)), mShine(nullptr), mTimer(0.0f), mShineX(0.0f),
      mButton(button), mState(STATE_SWEEP), mRegularSize(1.0f, 1.0f), mStarted(false), mShining(false),
      mEnding(false), mSpriteFile(spriteFile ? spriteFile : "")
{
    addShine();
    mState = STATE_SWEEP;
}

Button_Sheen::~Button_Sheen()
{
    delete mShine;
}

// Can be called again, since the former sprite is deleted first. The button must be valid, as its
// angle and layer are read; the glint goes one layer above it.
void Button_Sheen::addShine()
{
    delete mShine;
    mShine = new Torvane::Sprite("ButtonShine", Vector2(0.0f, 0.0f), mButton->getWorldAngle(), Vector2(1.0f, 1.0f), 0);
    mShine->loadFromXML(mSpriteFile, Torvane::SharedPtr<Torvane::Callback>());
    mShine->setLayer(mButton->getLayer() + 1);
    setLayer(mButton->getLayer() + 1);
}

void Button_Sheen::setRegularSize(Vector2 size)
{
    mRegularSize = size;
}

bool Button_Sheen::update(float dt, WidgetActionRet& /*ret*/)
{
    if (dt <= 0.0f || Torvane::ScreenManager::isTransitioning())
        return false;
    switch (mState) {
    case STATE_SWEEP:
        mShineX += dt;
        // The glint's own frames run only while it sweeps.
        mShine->update(dt);
        updateShinePos();
        break;
    case STATE_PAUSE_BEFORE_PULSE:
        mTimer += dt;
        if (mTimer > kPhaseLength) {
            // Time beyond the phase's end is dropped, so each phase starts from zero.
            mTimer = 0.0f;
            mState = STATE_PULSE;
        }
        break;
    case STATE_PULSE:
        mTimer += dt;
        if (mTimer <= kPhaseLength) {
            // One sine wave of one percent over the second: the scale is 1.01 times the resting
            // size at 0.25 seconds, 0.99 times at 0.75, and about back to rest at the end.
            const double pulse = 1.0 + 0.01 * std::sin(static_cast<double>(mTimer) * 6.28);
            mButton->setLocalScale(Vector2(static_cast<float>(mRegularSize.x * pulse),
                                           static_cast<float>(mRegularSize.y * pulse)));
        } else {
            // Sets the exact resting scale, because the last pulse step seldom lands on it.
            mButton->setLocalScale(mRegularSize);
            mTimer = 0.0f;
            mState = STATE_PAUSE_AFTER_PULSE;
        }
        break;
    case STATE_PAUSE_AFTER_PULSE:
        mTimer += dt;
        if (mTimer > kPhaseLength) {
            mTimer = 0.0f;
            mState = STATE_SWEEP;
        }
        break;
    default:
        break;
    }
    return false;
}

void Button_Sheen::updateShinePos()
{
    const Vector2 buttonSize = mButton->getSize();
    const float width = buttonSize.x;
    const float height = buttonSize.y;
    const bool wide = width / height >= kWideAspect;
    const float glideEnd = wide ? 0.4f : 0.32f;
    const float holdAt = wide ? 0.54f : 0.52f;

    // No flag is set at the start of a sweep, so progress left over from the one before is thrown
    // away here.
    if (!mStarted && !mShining && !mEnding)
        mShineX = kStartedAt;

    const float x = mShineX;
    float sign = 1.0f;
    bool repose = false;
    // The branches run in order. On a narrow button the opening lasts from -0.04 to 0.01, progress
    // then jumps to 0.02 and glides to 0.32, then jumps to 0.52 and ends past 0.6, about 0.43
    // seconds in all. A frame long enough to leap from the opening past the glide's end skips the
    // other two animations.
    if (x < glideEnd && !mStarted && !mShining) {
        mShine->mVisible = true;
        mShine->playAnimation("startShine");
        mStarted = true;
        mShining = false;
        mEnding = false;
        repose = true;
    } else if (x < glideEnd && mStarted && x > kStartShineUntil && !mShining) {
        mShine->playAnimation("shine");
        mShining = true;
        mStarted = false;
        mEnding = false;
        mShineX = kShineFrom;
        repose = true;
    } else if (x > glideEnd && mShining && !mEnding) {
        mShine->playAnimation("endShine");
        mEnding = true;
        mStarted = false;
        mShining = false;
        mShineX = holdAt;
        // Negates both scale factors, which turns the closing animation half way round.
        sign = -1.0f;
        repose = true;
    } else if (x <= kSweepEnd) {
        sign = mEnding ? -1.0f : 1.0f;
    } else {
        mTimer = 0.0f;
        mState = STATE_PAUSE_BEFORE_PULSE;
        mShine->mVisible = false;
        mStarted = false;
        mShining = false;
        mEnding = false;
    }

    const Vector2 frameSize = mShine->getCurrentSize();
    if (repose) {
        // Fits the frame to the button's height. A frame 120 high on a button 60 high gets 0.5,
        // and its width shrinks by the same factor; a frame 30 high is stretched to double height
        // but keeps its width factor.
        const float sy = frameSize.y != 0.0f ? height / frameSize.y : 1.0f;
        float sx = mButton->getLocalScale().x;
        if (frameSize.y < 0.0f)
            sx = -sx;
        if (std::fabs(sy) < 1.0f)
            sx *= std::fabs(sy);
        mShine->setLocalScale(Vector2(sx * sign, sy * sign));
    }

    Vector2 frameOffset;
    const Torvane::SharedPtr<Torvane::SpriteAnimation> animation = mShine->getCurrentAnimation();
    if (animation && !animation->getFrames().empty())
        frameOffset = animation->getFrames()[static_cast<size_t>(animation->getCurrentFrame())].offset;
    const Vector2 scaled = frameSize * sign * mShine->getWorldScale();
    // Progress stops counting at holdAt, so the glint stands still while the closing animation
    // plays. At 0.3 on a button 200 wide the glide is 100; at the wide hold of 0.54 it is 0.9 of
    // the width.
    const float glide = width * std::min(std::max(std::min(mShineX, holdAt) * kGlideFactor, 0.01f), 1.0f);
    const Vector2 buttonPosition = mButton->getWorldPosition();
    mShine->setLocalPosition(Vector2(
        buttonPosition.x + glide + frameSize.x * frameOffset.x - frameOffset.x + (scaled.x - width) * 0.5f,
        buttonPosition.y + frameSize.y * frameOffset.y - frameOffset.y + (scaled.y - height) * 0.5f));
}

void Button_Sheen::draw(Torvane::SpriteBatch* batch)
{
    if (Torvane::ScreenManager::isTransitioning())
        return;
    mShine->draw(batch);
}

} // namespace Rururuvo
