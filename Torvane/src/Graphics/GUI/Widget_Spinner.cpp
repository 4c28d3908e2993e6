/*
 * Draws a round texture that a finger turns about its centre and that keeps spinning after
 * release. Finger callbacks add the angle swept since the last position to mAngle; update derives
 * mSpeed from that sweep while held, then lets the damped speed turn the disc. mAngle and mSpeed
 * are in degrees, while the widget's own angle is in radians.
 */
#include "Graphics/GUI/Widget_Spinner.h"

#include "Graphics/CircleHelper.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const float kRadiansToDegrees = 57.2957764f;
const float kDegreesToRadians = 0.017453292f;

// A vector too short to have a direction comes back unchanged instead of being divided by a length
// near zero.
Vector2 unitOrAsIs(const Vector2& v)
{
    return v.length() < 1e-8f ? v : v.normalised();
}
} // namespace

Widget_Spinner::Widget_Spinner(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SPINNER, position, size, WO_PORTRAIT, 1), mHighlightColor(127, 114, 38, 127), mSpeed(0.0f),
      mDamping(0.95f), mAngle(0.0f), mLastTurn(0.0f), mHeldFinger(nullptr)
{
}

Widget_Spinner::~Widget_Spinner() = default;

void Widget_Spinner::setTexture(SharedPtr<Texture> texture)
{
    mTexture = texture;
    if (mTexture)
        mUVRect = Rect(mTexture->minUV_, mTexture->maxUV_ - mTexture->minUV_);
}

void Widget_Spinner::reset()
{
    mHeldFinger = nullptr;
}

bool Widget_Spinner::_takeFinger(FingerInfo* finger)
{
    if (mHeldFinger)
        return false;
    // The touch area is a circle, so the corners of the widget's square do not catch a finger: a
    // width of 100 gives a radius of 50.
    if (finger->curPosition.distance(getWorldPosition()) > getSize().x * 0.5f)
        return false;
    mHeldFinger = finger;
    return true;
}

bool Widget_Spinner::acceptNewFingerDown(int, FingerInfo* finger)
{
    return _takeFinger(finger);
}

bool Widget_Spinner::acceptNewFingerEntered(int, FingerInfo* finger)
{
    return _takeFinger(finger);
}

void Widget_Spinner::_updateFinger()
{
    if (!mHeldFinger)
        return;
    const Vector2 centre = getWorldPosition();
    const Vector2 a = unitOrAsIs(mHeldFinger->curPosition - centre);
    const Vector2 b = unitOrAsIs(mHeldFinger->lastPosition - centre);
    // Rounding can push the dot product just above 1, where acos gives NaN, hence the clamp. Its
    // lower bound limits one step to 90 degrees.
    float turn = std::acos(std::clamp(a.dot(b), 0.0f, 1.0f)) * kRadiansToDegrees;
    // The perpendicular of the new direction tells which way the finger went: from (1, 0) to (0,
    // 1) the product is -1 and the turn stays positive.
    if (b.dot(Vector2(-a.y, a.x)) >= 0.0f)
        turn = -turn;
    mLastTurn = turn;
    mAngle += turn;
}

bool Widget_Spinner::releaseFingerMoved(int, FingerInfo*)
{
    _updateFinger();
    return false;
}

bool Widget_Spinner::releaseFingerStayed(int, FingerInfo*)
{
    // A still finger brings mLastTurn to zero, so a disc held still before release does not spin
    // on.
    _updateFinger();
    return false;
}

bool Widget_Spinner::releaseFingerLeft(int, FingerInfo*)
{
    _updateFinger();
    mHeldFinger = nullptr;
    return true;
}

void Widget_Spinner::releaseFingerUp(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

void Widget_Spinner::notifyFingerLost(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

bool Widget_Spinner::update(float elapsed, WidgetActionRet& ret)
{
    if (mHeldFinger) {
        // A frame without time has no speed to measure.
        if (elapsed > 0.0f)
            mSpeed = mLastTurn / elapsed;
        ret.valFloat1 = mAngle;
        ret.valFloat2 = mSpeed;
        return true;
    }
    mSpeed *= mDamping;
    mAngle += mSpeed * elapsed;
    return false;
}

void Widget_Spinner::draw(SpriteBatch* batch)
{
    if (!mTexture)
        return;
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    // Only the spin is converted here, since _getAngle is in radians already.
    batch->drawQuad(mLayer, mTexture, centre, _getAngle() + mAngle * kDegreesToRadians, getSize(), mUVRect,
                    Color::White, VCBM_MODULATE);
    if (mHeldFinger)
        CircleHelper::drawFilledCircleSegment(centre, 0.0f, getSize().x * 0.48f, 360.0f, true, mHighlightColor);
}

} // namespace Torvane
