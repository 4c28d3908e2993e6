/*
 * A button with a store of time that runs down while it is active. A touch starts or pauses the
 * countdown, update drains and reports it, and running out disables the button. Drawing shows the
 * time left as a ring around the button and the time spent as a shade over it.
 */
#include "Graphics/GUI/Widget_TimedButton.h"

#include "Graphics/CircleHelper.h"
#include "Graphics/SpriteBatch.h"

namespace Torvane {

namespace {
const float kRadiansToDegrees = 57.295776f;
}

Widget_TimedButton::Widget_TimedButton(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_TIMED_BUTTON, position, size, WO_PORTRAIT, 1), mButtonEnabled(false), mActive(false),
      mRemainingTime(0.0f), mMaxTime(0.0f), mShadeColor(0, 0, 0, 153), mRingColor(127, 114, 38, 127),
      mBlinkCounter(0), mPressed(false)
{
}

Widget_TimedButton::~Widget_TimedButton() = default;

void Widget_TimedButton::setActiveTexture(SharedPtr<Texture> texture)
{
    mActiveTexture = texture;
    if (mActiveTexture)
        mActiveUVRect = Rect(mActiveTexture->minUV_, mActiveTexture->maxUV_ - mActiveTexture->minUV_);
}

void Widget_TimedButton::setInactiveTexture(SharedPtr<Texture> texture)
{
    mInactiveTexture = texture;
    if (mInactiveTexture)
        mInactiveUVRect = Rect(mInactiveTexture->minUV_, mInactiveTexture->maxUV_ - mInactiveTexture->minUV_);
}

void Widget_TimedButton::setEnabled(bool enabled)
{
    // Disabling also stops the countdown but keeps the remaining time; enabling does not start it
    // again.
    mButtonEnabled = enabled;
    if (!enabled)
        mActive = false;
}

void Widget_TimedButton::reset()
{
    mPressed = false;
}

float Widget_TimedButton::_fraction() const
{
    // With no maximum set the fraction is 0 instead of a division by zero; 3 left of 12 gives
    // 0.25.
    return mMaxTime > 0.0f ? mRemainingTime / mMaxTime : 0.0f;
}

bool Widget_TimedButton::acceptNewFingerDown(int, FingerInfo*)
{
    if (!mButtonEnabled)
        return false;
    // An enabled button with no time left still takes the touch, but nothing changes.
    if (mActive) {
        mActive = false;
        mPressed = true;
    } else if (mRemainingTime > 0.0f) {
        mActive = true;
        mPressed = true;
    }
    return true;
}

bool Widget_TimedButton::update(float elapsed, WidgetActionRet& ret)
{
    // A press that pauses clears mActive, so mPressed must be tested too or the pause would go
    // unreported.
    if (!mActive && !mPressed)
        return false;
    ret.valBool = mPressed;
    mPressed = false;
    mRemainingTime -= elapsed;
    // Stopping at zero keeps the reported fraction from going negative.
    if (mRemainingTime <= 0.0f) {
        mRemainingTime = 0.0f;
        mButtonEnabled = false;
        mActive = false;
    }
    // Counts 0 to 15 and starts again, so draw, which lights the disc for 0 to 2, blinks on 3 of
    // every 16 counted updates.
    mBlinkCounter = mBlinkCounter > 14 ? 0 : mBlinkCounter + 1;
    ret.valInt1 = mActive ? 1 : 0;
    ret.valFloat1 = mRemainingTime;
    ret.valFloat2 = _fraction();
    return true;
}

void Widget_TimedButton::draw(SpriteBatch* batch)
{
    const SharedPtr<Texture>& texture = mButtonEnabled ? mActiveTexture : mInactiveTexture;
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const float degrees = _getAngle() * kRadiansToDegrees;
    const Vector2 size = getSize();
    const float sweep = _fraction() * 360.0f;
    if (!texture)
        return;
    // This goes to the screen ahead of the batched quad, which then covers all but what sticks out
    // past the button.
    if (mButtonEnabled)
        CircleHelper::drawFilledCircleSegment(centre, degrees, size.x * 0.5f + 4.0f, sweep, false, mRingColor);
    batch->drawQuad(mLayer, texture, centre, _getAngle(), size, mButtonEnabled ? mActiveUVRect : mInactiveUVRect,
                    Color::White, VCBM_MODULATE);
    // Drawn now so that the quad lies under the discs drawn at once below.
    batch->flush();
    batch->start();
    if (!mButtonEnabled)
        return;
    if (mActive && mBlinkCounter <= 2)
        CircleHelper::drawFilledCircleSegment(centre, degrees, size.x * 0.5f, 360.0f, true, Color(102, 102, 0, 102));
    // The shade covers the spent share: with a quarter left, sweep is 90 and the shade spans 270
    // degrees.
    CircleHelper::drawFilledCircleSegment(centre, degrees + 180.0f, size.x * 0.5f, 360.0f - sweep, true,
                                          mShadeColor);
}

} // namespace Torvane
