/*
 * Turns a finger's position along a track into a stepped value between mMinimum and mMaximum. The
 * state is mHandleFraction, the handle's place on the track; finger callbacks change it through
 * _setValue and raise mChanged, and the next update reports the value once and passes it to the
 * linked scroll set. In the other direction the set calls setValue, which leaves mChanged alone,
 * so a page scroll is not reported back as a slider move. Touch testing and drawing both place the
 * handle by the snapped fraction, not the raw one.
 */
#include "Graphics/GUI/Widget_Slider.h"

#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const Color kDisabledColor(96, 96, 96, 96);
const float kDegreesToRadians = 0.017453292f;

// Mixes one colour channel and drops the fraction: halfway from 255 to 0 gives 127.
uint8_t blendChannel(uint8_t from, uint8_t to, float s)
{
    const float value = std::trunc(from + (static_cast<float>(to) - from) * s);
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}
} // namespace

// The initial mStepCount is worked out from mMinimum, mMaximum and mStep, so these must be
// declared before it in the class: members initialise in declaration order.
Widget_Slider::Widget_Slider(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SLIDER, position, size, WO_PORTRAIT, 1), mHeldFinger(nullptr), mStepSize(1.0f, 1.0f),
      mMinimum(0.0f), mMaximum(1.0f), mStep(0.001f), mHandleFraction(0.0f), mMaxMove(1.0f), mChanged(false),
      mHandleAngle(0.0f), mShowSteps(false),
      mStepCount(static_cast<int>(std::ceil((mMaximum - mMinimum) / mStep))), mHighlightedStep(-1),
      mHighlightColor(0, 0, 0, 255), mHighlightTime(0.0f), mLinkedSet(nullptr)
{
}

Widget_Slider::~Widget_Slider() = default;

float Widget_Slider::getValue()
{
    if (mMaximum == mMinimum)
        return mMinimum;
    // Rounds toward zero to a multiple of mStep, which must not be zero. With a range of 0 to 1, a
    // step of 0.25 and a fraction of 0.6, the result is 0.5.
    return std::trunc((mMinimum + (mMaximum - mMinimum) * mHandleFraction) / mStep) * mStep;
}

void Widget_Slider::setValue(float value)
{
    if (mMaximum == mMinimum) {
        mHandleFraction = 0.0f;
        return;
    }
    // The value is snapped but not limited to the range, so a value below mMinimum gives a
    // negative fraction. In a range of 0 to 10 with step 1, 7.6 becomes 0.7.
    mHandleFraction = (std::trunc(value / mStep) * mStep - mMinimum) / (mMaximum - mMinimum);
}

void Widget_Slider::setHandleSize(Vector2 size)
{
    mHandleSize = size;
    // Taking off the handle's width keeps its edges inside the widget: 200 wide with a handle of
    // 40 leaves 160, so the handle's centre runs from -80 to 80. The length comes from the
    // widget's size at the time of this call.
    mTrackLength = Vector2(getSize().x - size.x, getSize().y);
}

void Widget_Slider::setStepSize(Vector2 size)
{
    mStepSize = size;
}

void Widget_Slider::linkScrollSet(Widget_ScrollableSet* set)
{
    mLinkedSet = set;
}

void Widget_Slider::reset()
{
    mHeldFinger = nullptr;
}

float Widget_Slider::_snappedFraction()
{
    if (mMaximum == mMinimum)
        return 0.0f;
    // Goes through getValue so that the handle rests on steps even though mHandleFraction keeps
    // the finer finger position.
    return (getValue() - mMinimum) / (mMaximum - mMinimum);
}

float Widget_Slider::_trackOffset(float fraction) const
{
    // Distance from the widget's centre: on a track of 160, fraction 0 lies at -80 and 0.25 at
    // -40.
    return (fraction - 0.5f) * mTrackLength.x;
}

void Widget_Slider::_setValue()
{
    if (!mHeldFinger)
        return;
    // Without the grab offset this is where the handle's centre should be, relative to the
    // widget's centre.
    const Vector2 p = mHeldFinger->curPosition - mGrabOffset - getWorldPosition();
    const float o = -_orientationDegrees(mOrientation) * kDegreesToRadians;
    // Turning the point back by the orientation leaves its share along the track; movement across
    // the track is ignored.
    const float along = p.x * std::cos(o) - p.y * std::sin(o);
    // A handle as wide as the widget leaves no track to slide along.
    const float t = mTrackLength.x > 0.0f ? std::clamp(along / (mTrackLength.x * 0.5f), -1.0f, 1.0f) : -1.0f;
    // Maps -1..1 to 0..1: 40 along a track of 160 gives t 0.5 and fraction 0.75.
    const float fraction = t * 0.5f + 0.5f;
    // One call moves the handle by at most mMaxMove. With 0.1, a handle at 0.2 aimed at 0.75 goes
    // to 0.3, and later calls bring it closer.
    if (std::fabs(fraction - mHandleFraction) > mMaxMove)
        mHandleFraction += fraction > mHandleFraction ? mMaxMove : -mMaxMove;
    else
        mHandleFraction = fraction;
    mChanged = true;
}

bool Widget_Slider::acceptNewFingerDown(int, FingerInfo* finger)
{
    if (!mEnabled || mHeldFinger)
        return false;
    mHeldFinger = finger;
    const float angle = _getAngle();
    const float d = _trackOffset(_snappedFraction());
    const Vector2 handle = getWorldPosition() + Vector2(d * std::cos(angle), d * std::sin(angle));
    // Remembering where the handle was gripped stops it from jumping to centre itself under the
    // finger.
    mGrabOffset = finger->curPosition - handle;
    // Off the handle the handle jumps under the finger.
    if (std::fabs(mGrabOffset.x) > mHandleSize.x || std::fabs(mGrabOffset.y) > mHandleSize.y)
        mGrabOffset = Vector2::Zero;
    // Applied at once, so a touch on the bare track moves the handle without waiting for a further
    // finger callback.
    _setValue();
    return true;
}

bool Widget_Slider::acceptNewFingerEntered(int, FingerInfo*)
{
    // Only a touch that begins on the slider can take hold of it, not a finger sliding in.
    return false;
}

// The slider keeps following its finger wherever it goes until it lifts.
bool Widget_Slider::releaseFingerMoved(int, FingerInfo*)
{
    _setValue();
    return false;
}

bool Widget_Slider::releaseFingerStayed(int, FingerInfo*)
{
    _setValue();
    return false;
}

bool Widget_Slider::releaseFingerLeft(int, FingerInfo*)
{
    if (!mHeldFinger)
        return true;
    _setValue();
    return false;
}

void Widget_Slider::releaseFingerUp(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

void Widget_Slider::notifyFingerLost(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

bool Widget_Slider::update(float elapsed, WidgetActionRet& ret)
{
    // Runs ahead of the early return so that the highlighted mark keeps pulsing while the value is
    // unchanged.
    if (mHighlightedStep >= 0)
        mHighlightTime += elapsed;
    if (!mChanged)
        return false;
    mChanged = false;
    ret.valFloat1 = getValue();
    // The set reads the value back with getValue, and its own updates leave the slider alone while
    // a finger holds it, so the two do not fight.
    if (mLinkedSet)
        mLinkedSet->sliderMoved(this);
    return true;
}

// A texture that is missing is skipped rather than drawn.
void Widget_Slider::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 along(std::cos(angle), std::sin(angle));
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const Color color = mEnabled ? Color::White : kDisabledColor;

    if (mBGTexture)
        batch->drawQuad(mLayer, mBGTexture, centre, angle, getSize(), _wholeTexture(mBGTexture), color, VCBM_MODULATE);

    // With fewer than one step (a set of one page) there are no marks to space.
    if (mShowSteps && mStepCount >= 1) {
        const float first = _trackOffset(0.0f);
        const float last = _trackOffset(1.0f);
        if (mLineTexture) {
            const float mid = (first + last) * 0.5f;
            const Vector2 lineSize(std::fabs((last - first) * along.x), mStepSize.y / 3.0f);
            batch->drawQuad(mLayer, mLineTexture, centre + along * mid, angle, lineSize, _wholeTexture(mLineTexture),
                            color, VCBM_MODULATE);
        }
        if (mStepTexture) {
            const Rect uv = _wholeTexture(mStepTexture);
            // Both ends get a mark, so 4 steps draw 5 marks, at fractions 0, 0.25, 0.5, 0.75 and
            // 1.
            for (int i = 0; i <= mStepCount; ++i) {
                const float d = _trackOffset(static_cast<float>(i) / mStepCount);
                Color markColor = color;
                Vector2 markSize = mStepSize;
                if (i == mHighlightedStep) {
                    const float s = std::fabs(std::sin(mHighlightTime * 3.0f));
                    markColor = Color(blendChannel(color.r, mHighlightColor.r, s),
                                      blendChannel(color.g, mHighlightColor.g, s),
                                      blendChannel(color.b, mHighlightColor.b, s),
                                      blendChannel(color.a, mHighlightColor.a, s));
                    // The highlighted mark swells in time with its colour, up to 1.3 times its
                    // size.
                    markSize = mStepSize * (1.0f + s * 0.3f);
                }
                batch->drawQuad(mLayer, mStepTexture, centre + along * d, angle, markSize, uv, markColor,
                                VCBM_MODULATE);
            }
        }
    }

    if (mHandleTexture) {
        const float d = _trackOffset(_snappedFraction());
        batch->drawQuad(mLayer, mHandleTexture, centre + along * d, angle + mHandleAngle, mHandleSize,
                        _wholeTexture(mHandleTexture), color, VCBM_MODULATE);
    }
}

} // namespace Torvane
