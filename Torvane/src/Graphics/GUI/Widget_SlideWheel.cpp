/*
 * Shows a texture that a finger drags along the widget's own vertical axis and that coasts on
 * after release. The finger callbacks keep the finger and add its movement to mPosition; update
 * turns the latest movement into mVelocity while the finger is held, and lets that velocity carry
 * mPosition afterwards. Drawing turns mPosition into a texture V offset, on one flat quad or on
 * strips that look like a cylinder.
 */
#include "Graphics/GUI/Widget_SlideWheel.h"

#include "Graphics/SpriteBatch.h"

#include <cmath>

namespace Torvane {

namespace {
const float kPi = 3.14159265f;
} // namespace

// Nothing in the engine sets these, so the wheel starts from the state it
// is cleared to: warped, at rest at 0, damping 0.95, one texture V unit per
// point and the whole texture shown.
Widget_SlideWheel::Widget_SlideWheel(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SLIDEWHEEL, position, size, WO_PORTRAIT, 1), mWarp(true), mVelocity(0.0f), mDamping(0.95f),
      mPosition(0.0f), mLastDelta(0.0f), mScrollFactor(1.0f), mUVScale(1.0f, 1.0f), mHeldFinger(nullptr)
{
}

Widget_SlideWheel::~Widget_SlideWheel() = default;

void Widget_SlideWheel::setPadding(float left, float right, float top, float bottom)
{
    // Uneven padding shrinks the drawn area and also shifts its centre: left 10 and right 4 take
    // 14 off the width and move the centre 3 to the right.
    mPaddingSum = Vector2(left + right, top + bottom);
    mPaddingOffset = Vector2((left - right) * 0.5f, (top - bottom) * 0.5f);
}

void Widget_SlideWheel::setDamping(float damping)
{
    mDamping = damping;
}

void Widget_SlideWheel::setScrollFactor(float factor)
{
    mScrollFactor = factor;
}

void Widget_SlideWheel::reset()
{
    mHeldFinger = nullptr;
}

void Widget_SlideWheel::_updateFinger()
{
    if (!mHeldFinger)
        return;
    const float a = _getAngle();
    const Vector2 moved = mHeldFinger->curPosition - mHeldFinger->lastPosition;
    // Only movement along the wheel's axis counts. At angle 0 the axis is (0, 1), so a move of (8,
    // 5) scrolls by 5.
    mLastDelta = moved.dot(Vector2(-std::sin(a), std::cos(a)));
    mPosition += mLastDelta;
}

bool Widget_SlideWheel::acceptNewFingerDown(int, FingerInfo* finger)
{
    if (mHeldFinger)
        return false;
    mHeldFinger = finger;
    mLastDelta = 0.0f;
    return true;
}

bool Widget_SlideWheel::acceptNewFingerEntered(int, FingerInfo* finger)
{
    if (mHeldFinger)
        return false;
    mHeldFinger = finger;
    return true;
}

bool Widget_SlideWheel::releaseFingerMoved(int, FingerInfo*)
{
    _updateFinger();
    return false;
}

bool Widget_SlideWheel::releaseFingerStayed(int, FingerInfo*)
{
    // A resting finger must refresh mLastDelta too, or update would keep measuring speed from the
    // last real movement.
    _updateFinger();
    return false;
}

bool Widget_SlideWheel::releaseFingerLeft(int, FingerInfo*)
{
    _updateFinger();
    mHeldFinger = nullptr;
    return true;
}

void Widget_SlideWheel::releaseFingerUp(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

void Widget_SlideWheel::notifyFingerLost(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

bool Widget_SlideWheel::update(float elapsed, WidgetActionRet& ret)
{
    if (mHeldFinger) {
        // A frame without time has no speed to measure.
        if (elapsed > 0.0f)
            mVelocity += (mLastDelta / elapsed - mVelocity) * 0.8f;
        // Position and velocity are reported only while a finger holds the wheel; coasting returns
        // false.
        ret.valFloat1 = mPosition;
        ret.valFloat2 = mVelocity;
        return true;
    }
    // Damping applies once per update, whatever elapsed is: at 0.95 a velocity of 100 falls to 95,
    // then 90.25.
    mVelocity *= mDamping;
    mPosition += mVelocity * elapsed;
    return false;
}

void Widget_SlideWheel::draw(SpriteBatch* batch)
{
    if (!mTexture)
        return;
    const float a = _getAngle();
    const Vector2 size = getSize();
    const Vector2 centre = getWorldPosition() + mDrawOffset + mPaddingOffset;

    if (!mWarp) {
        batch->drawQuad(mLayer, mTexture, centre, a, size - mPaddingSum,
                        Rect(Vector2(0.0f, mScrollFactor * mPosition), mUVScale), Color::White, VCBM_MODULATE);
        return;
    }

    // Strips of equal texture share but cylinder-projected heights: thin at
    // the edges, thick in the middle.
    const float height = size.y - mPaddingOffset.y;
    const float u = mUVScale.y / kWarpStrips;
    const Vector2 axis(-std::sin(a), std::cos(a));
    float top = 0.0f;
    for (int i = 1; i <= kWarpStrips; ++i) {
        // The sine gives the strip's lower edge as a share of the height: a quarter of the way
        // through the strips it is about 0.15, halfway 0.5, at the last strip 1.
        const float bottom = (std::sin(-kPi * 0.5f + i * kPi / kWarpStrips) * 0.5f + 0.5f) * height;
        const float along = (top + bottom) * 0.5f - size.y * 0.5f;
        const Rect uv(Vector2(0.0f, -(i - 1) * u - mScrollFactor * mPosition), Vector2(1.0f, u));
        batch->drawQuad(mLayer, mTexture, centre + axis * along, a, Vector2(size.x - mPaddingSum.x, bottom - top), uv,
                        Color::White, VCBM_MODULATE);
        // The next strip starts where this one ends, so no gap opens between them.
        top = bottom;
    }
}

} // namespace Torvane
