/*
 * Shows a column of numbers as a drum that a finger can turn and that coasts and settles after
 * release. mEntries holds the values in order, mSelectedIndex names the one in the middle, and
 * mOffset is how far the drum is turned away from that row. Finger callbacks add movement to
 * mOffset; update derives the speed, lets the drum coast and converts whole rows of offset into
 * index steps, reporting the new value. draw lays the rows out around the middle from the same
 * index and offset, clipping them to the padded window.
 */
#include "Graphics/GUI/Widget_NumberSpinner.h"

#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const int kMaxShownDigits = 5;
} // namespace

// The speed limit is taken from the height at construction: a spinner 200 high turns at most 700
// units per second.
Widget_NumberSpinner::Widget_NumberSpinner(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_NUMBER_SPINNER, position, size, WO_PORTRAIT, 1), mDigitWidths(), mVisibleRows(6.0f),
      mMinimum(1), mMaximum(99), mBlankEntry(true), mSelectedIndex(0), mDigitScale(0.8f), mDigitSpacing(0.05f),
      mSpeed(0.0f), mFriction(0.95f), mStopSpeed(20.0f), mMaxSpeed(3.5f * getSize().y), mOffset(0.0f),
      mLastDelta(0.0f), mHeldFinger(nullptr)
{
    setRange(1, 99, true);
}

Widget_NumberSpinner::~Widget_NumberSpinner() = default;

// Rebuilds the list, with the blank entry, if wanted, at index 0. The default range 1 to 99 gives
// 100 entries, with value 42 at index 42. The selection is kept by index, not by value, so a new
// minimum changes what is selected; an index past the new end falls back to 0.
void Widget_NumberSpinner::setRange(int minimum, int maximum, bool blankEntry)
{
    mMinimum = minimum;
    mMaximum = maximum;
    mBlankEntry = blankEntry;
    mEntries.clear();
    if (blankEntry)
        mEntries.push_back(kBlankEntry);
    for (int value = minimum; value <= maximum; ++value)
        mEntries.push_back(value);
    if (mSelectedIndex >= static_cast<int>(mEntries.size()))
        mSelectedIndex = 0;
}

// Takes fractions of the widget's size and stores units: 0.1 on a height of 200 becomes 20. The
// size should be final first, as the stored padding is not rescaled here.
void Widget_NumberSpinner::setPadding(float x, float y)
{
    const Vector2 size = getSize();
    mPadding = Vector2(x * size.x, y * size.y);
}

// widthRatio is the digit's width relative to its drawn height. Digits outside the tables are
// ignored, which keeps the writes in bounds.
void Widget_NumberSpinner::setNumberRect(int digit, Rect uv, float widthRatio)
{
    if (digit < 0 || digit >= kDigits)
        return;
    mDigitUVRects[digit] = uv;
    mDigitWidths[digit] = widthRatio;
}

// A value that is not in the list leaves the selection as it was. update reports no event for this
// change, because it compares the index only with its own starting value.
void Widget_NumberSpinner::setSelection(int value)
{
    const auto found = std::find(mEntries.begin(), mEntries.end(), value);
    if (found != mEntries.end())
        mSelectedIndex = static_cast<int>(found - mEntries.begin());
}

Vector2 Widget_NumberSpinner::_getCellSize()
{
    const Vector2 size = getSize();
    return Vector2(size.x - 2.0f * mPadding.x, (size.y - 2.0f * mPadding.y) / mVisibleRows);
}

// The second modulo is needed because % keeps the sign in C++. With 100 entries and index 0, one
// step back gives -1 % 100 = -1, then 99, the last entry. The list must not be empty, or this
// divides by zero.
int Widget_NumberSpinner::_entryAt(int steps) const
{
    const int count = static_cast<int>(mEntries.size());
    return mEntries[((mSelectedIndex + steps) % count + count) % count];
}

void Widget_NumberSpinner::reset()
{
    mHeldFinger = nullptr;
}

bool Widget_NumberSpinner::acceptNewFingerDown(int, FingerInfo* finger)
{
    if (mHeldFinger)
        return false;
    // The finger's record is kept and read again on later calls, so each way of ending the touch
    // has to clear this pointer.
    mHeldFinger = finger;
    mLastDelta = 0.0f;
    return true;
}

bool Widget_NumberSpinner::acceptNewFingerEntered(int, FingerInfo* finger)
{
    if (mHeldFinger)
        return false;
    mHeldFinger = finger;
    return true;
}

void Widget_NumberSpinner::_updateFinger()
{
    if (!mHeldFinger)
        return;
    const float a = _getAngle();
    // Projects the movement onto the widget's own downward axis, so a rotated spinner still turns
    // along its column. At angle 0 the axis is (0, 1) and just the vertical movement counts.
    mLastDelta = (mHeldFinger->curPosition - mHeldFinger->lastPosition).dot(Vector2(-std::sin(a), std::cos(a)));
    mOffset += mLastDelta;
}

bool Widget_NumberSpinner::releaseFingerMoved(int, FingerInfo*)
{
    _updateFinger();
    return false;
}

bool Widget_NumberSpinner::releaseFingerStayed(int, FingerInfo*)
{
    _updateFinger();
    return false;
}

bool Widget_NumberSpinner::releaseFingerLeft(int, FingerInfo*)
{
    _updateFinger();
    mHeldFinger = nullptr;
    return true;
}

void Widget_NumberSpinner::releaseFingerUp(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

void Widget_NumberSpinner::notifyFingerLost(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

bool Widget_NumberSpinner::update(float elapsed, WidgetActionRet& ret)
{
    if (mHeldFinger) {
        // A frame without time has no speed to measure.
        if (elapsed > 0.0f) {
            // Takes 80 percent of the newly measured speed and 20 percent of the old, which evens
            // out jumpy frames. From rest, a move of 10 in 0.02 s measures 500 and gives a speed
            // of 400.
            mSpeed += (mLastDelta / elapsed - mSpeed) * 0.8f;
            mSpeed = std::clamp(mSpeed, -mMaxSpeed, mMaxSpeed);
        }
    } else {
        mSpeed *= mFriction;
        mOffset += mSpeed * elapsed;
        // Once slow, the drum stops coasting and each call removes a fifth of the remaining
        // offset, so the nearest row glides to the middle.
        if (std::fabs(mSpeed) < mStopSpeed) {
            mSpeed = 0.0f;
            mOffset *= 0.8f;
        }
    }

    const int count = static_cast<int>(mEntries.size());
    const float cell = _getCellSize().y;
    // Without rows to roll through (no entries, or a padding that leaves no
    // room) the drum cannot turn.
    if (count == 0 || !(cell > 0.0f))
        return false;
    const int before = mSelectedIndex;
    // Each pass trades one row of offset for one index step, leaving at most half a row. With rows
    // 50 high an offset of 130 goes to 80, 30 and -20, three entries back. The check above for a
    // positive row height is what lets this loop end.
    while (std::fabs(mOffset) > cell * 0.5f) {
        // Rolling down (a positive offset) brings the previous entry to the middle.
        const int step = mOffset > 0.0f ? -1 : 1;
        mOffset += step * cell;
        mSelectedIndex = ((mSelectedIndex + step) % count + count) % count;
    }
    // Compares the index across the whole call, so a fast turn over several rows gives one event
    // with the final value. Events also come while the finger is still dragging.
    if (mSelectedIndex == before)
        return false;
    ret.valInt1 = mEntries[mSelectedIndex];
    return true;
}

// Takes a centre relative to the widget's centre, before rotation, and cuts the quad at the
// window's top and bottom. The UVs are cut in proportion so the picture is cropped, not squeezed:
// a quad 50 high reaching 20 above the window loses 0.4 of its UV height and is drawn 30 high.
void Widget_NumberSpinner::_drawLocalQuad(SpriteBatch* batch, int layer, const SharedPtr<Texture>& texture,
                                          const Vector2& centre, Vector2 size, Rect uv, const Color& color)
{
    const float windowTop = -getSize().y * 0.5f + mPadding.y;
    const float windowBottom = getSize().y * 0.5f - mPadding.y;
    const float top = centre.y - size.y * 0.5f;
    const float bottom = centre.y + size.y * 0.5f;
    if (bottom <= windowTop || top >= windowBottom || size.y <= 0.0f)
        return;
    const float clippedTop = std::max(top, windowTop);
    const float clippedBottom = std::min(bottom, windowBottom);
    const float topCut = (clippedTop - top) / size.y;
    const float bottomCut = (bottom - clippedBottom) / size.y;
    uv.position.y += uv.size.y * topCut;
    uv.size.y *= 1.0f - topCut - bottomCut;
    size.y = clippedBottom - clippedTop;

    const float a = _getAngle();
    const Vector2 local(centre.x, (clippedTop + clippedBottom) * 0.5f);
    batch->drawQuad(layer, texture, getWorldPosition() + local.rotated(a), a, size, uv, color, VCBM_MODULATE);
}

// Missing textures are skipped, so a spinner can be drawn before its owner
// has set them all.
void Widget_NumberSpinner::draw(SpriteBatch* batch)
{
    const float a = _getAngle();
    if (mBGTexture) {
        batch->drawQuad(mLayer, mBGTexture, getWorldPosition() + mDrawOffset, a, getSize(), _wholeTexture(mBGTexture),
                        Color::White, VCBM_MODULATE);
    }
    if (mEntries.empty())
        return;

    const Vector2 cell = _getCellSize();
    // Six visible rows give half = 3 and so seven rows drawn: the outer two are half hidden at
    // rest and fill the window as the drum turns.
    const int half = static_cast<int>(std::trunc(mVisibleRows * 0.5f));
    const float k = cell.y * mDigitScale;
    for (int r = -half; r <= half; ++r) {
        const float rowY = r * cell.y + mOffset;
        if (mCellTexture)
            _drawLocalQuad(batch, mLayer, mCellTexture, Vector2(0.0f, rowY), cell, _wholeTexture(mCellTexture),
                           Color::White);

        // The blank entry, 0 and negative values show no digits.
        const int value = _entryAt(r);
        if (value <= 0 || !mDigitTexture)
            continue;
        // Digits are collected from the lowest up, so 42 is stored as 2, 4, and the drawing loop
        // runs backwards to put the 4 on the left.
        int digits[kMaxShownDigits];
        int count = 0;
        for (int rest = value % 100000; rest > 0 && count < kMaxShownDigits; rest /= 10)
            digits[count++] = rest % 10;
        float width = 0.0f;
        for (int i = 0; i < count; ++i)
            width += (mDigitWidths[digits[i]] + mDigitSpacing) * k;
        float left = -width * 0.5f;
        for (int i = count - 1; i >= 0; --i) {
            const float digitWidth = mDigitWidths[digits[i]] * k;
            _drawLocalQuad(batch, mLayer + 1, mDigitTexture, Vector2(left + digitWidth * 0.5f, rowY + k * 0.5f),
                           Vector2(digitWidth, k), mDigitUVRects[digits[i]], Color::Black);
            left += (mDigitWidths[digits[i]] + mDigitSpacing) * k;
        }
    }
}

} // namespace Torvane
