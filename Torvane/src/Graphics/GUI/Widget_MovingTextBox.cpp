/*
 * Runs a list of strings through a box one at a time, starting over after the last, and reports a
 * tap on the box as an event. Each entry is placed outside the edge it enters from, update moves
 * it until it has left the text area and then switches to the next one, and draw clips it to that
 * area. Finger callbacks record a tap in mHeldFinger and mTouched, and update turns it into an
 * event. mTextPosition is relative to the box's centre, while mTextArea is in world coordinates.
 */
#include "Graphics/GUI/Widget_MovingTextBox.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"

namespace Torvane {

namespace {
const char* const kChannel = "Torvane";
// Multiplied into the background while a finger is held, so the box darkens to about half
// brightness as press feedback.
const Color kHeldColor(128, 128, 128, 255);
const Color kDisabledTextColor(0, 0, 0, 96);
} // namespace

// Paddings 0, text scale 1, direction left, speed 0: the values the box
// returns to when it is cleared, which construction leaves open.
Widget_MovingTextBox::Widget_MovingTextBox(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_MOVING_TEXT_BOX, position, size, WO_PORTRAIT, 1), mBGColor(0, 0, 0, 255),
      mTextArea(0.0f, 0.0f, 0.0f, 0.0f), mCurrentEntry(0), mTextColor(0, 0, 0, 255), mPaddingLeft(0.0f),
      mPaddingRight(0.0f), mPaddingTop(0.0f), mPaddingBottom(0.0f), mTextScale(1.0f), mDirection(TMD_LEFT),
      mSpeed(0.0f), mHeldFinger(-1), mTouched(false)
{
    // A box built in code may never get setPadding; without this its text
    // would be clipped to an empty area.
    _updateBorders();
}

Widget_MovingTextBox::~Widget_MovingTextBox() = default;

// The UV rectangle is stored as position and size, hence the subtraction. A null texture leaves
// the old rectangle behind, which does no harm because draw tests the texture first.
void Widget_MovingTextBox::setBGTexture(SharedPtr<Texture> texture)
{
    mBGTexture = texture;
    if (mBGTexture)
        mBGUVRect = Rect(mBGTexture->minUV_, mBGTexture->maxUV_ - mBGTexture->minUV_);
}

void Widget_MovingTextBox::setPadding(float left, float right, float top, float bottom)
{
    mPaddingLeft = left;
    mPaddingRight = right;
    mPaddingTop = top;
    mPaddingBottom = bottom;
    _updateBorders();
}

// The text area is derived from the size, so it has to be rebuilt after the base class has taken
// the new one.
void Widget_MovingTextBox::setBaseSize(Vector2 size)
{
    Widget::setBaseSize(size);
    _updateBorders();
}

void Widget_MovingTextBox::appendString(const std::string& text)
{
    // The size is measured once, here, and later decides where the entry starts and when it has
    // passed. A font must therefore be set before strings are appended; without one the entry
    // keeps a size of zero.
    const Vector2 size = mFont ? mFont->measureString(text, 1.0f) : Vector2::Zero;
    mEntries.push_back(TextLineInfo{text, size});
    // Only the first entry needs placing. Later ones wait in the list and are placed when their
    // turn comes, so appending never disturbs the text now moving.
    if (mEntries.size() == 1) {
        mCurrentEntry = 0;
        _setTextStartingPos();
    }
}

// Wraps to the first entry after the last, so a single entry simply runs again. On an empty list
// the index returns to 0 and nothing is placed, since _setTextStartingPos indexes mEntries without
// a check.
void Widget_MovingTextBox::advanceToNextString()
{
    ++mCurrentEntry;
    if (mCurrentEntry >= mEntries.size())
        mCurrentEntry = 0;
    if (!mEntries.empty())
        _setTextStartingPos();
}

void Widget_MovingTextBox::reset()
{
    mHeldFinger = -1;
}

// mTextArea.position is the top left corner: the centre minus half the size, moved in by the left
// and top paddings. A box 200 wide centred at x 300 with paddings 10 and 20 gets an area from 210
// to 380.
void Widget_MovingTextBox::_updateBorders()
{
    const Vector2 size = getSize();
    mTextArea.position = getWorldPosition() - size * 0.5f + Vector2(mPaddingLeft, mPaddingTop);
    mTextArea.size = size - Vector2(mPaddingLeft + mPaddingRight, mPaddingTop + mPaddingBottom);
}

void Widget_MovingTextBox::_setTextStartingPos()
{
    const Vector2 text = mEntries[mCurrentEntry].size;
    const Vector2 box = getSize();
    switch (mDirection) {
    case TMD_LEFT:
        // Half the text plus half the box puts the text's left edge on the box's right edge. Text
        // 100 wide in a box 200 wide starts with its centre at 150 and its left edge at 100.
        mTextPosition = Vector2((text.x + box.x) * 0.5f, -text.y * 0.5f);
        break;
    case TMD_RIGHT:
        mTextPosition = Vector2(-(text.x + box.x) * 0.5f, -text.y * 0.5f);
        break;
    case TMD_UP:
        mTextPosition = Vector2(-text.x * 0.5f, (text.y + box.y) * 0.5f);
        break;
    case TMD_DOWN:
        mTextPosition = Vector2(-text.x * 0.5f, -(text.y + box.y) * 0.5f);
        break;
    default:
        break;
    }
}

bool Widget_MovingTextBox::update(float elapsed, WidgetActionRet& ret)
{
    // A direction outside this range leaves the text standing still and never advances the list.
    if (!mEntries.empty() && mDirection >= TMD_LEFT && mDirection <= TMD_DOWN) {
        const float step = mSpeed * elapsed;
        const Vector2 p = getWorldPosition();
        const Vector2 half = mEntries[mCurrentEntry].size * 0.5f;
        const Rect& area = mTextArea;
        bool passed = false;
        switch (mDirection) {
        case TMD_LEFT:
            mTextPosition.x -= step;
            // The text has passed once its trailing edge, here the right one, is beyond the area's
            // far side. With text 100 wide, a box 200 wide and no padding, that is when
            // mTextPosition.x drops below -150.
            passed = p.x + mTextPosition.x + half.x < area.position.x;
            break;
        case TMD_RIGHT:
            mTextPosition.x += step;
            passed = p.x + mTextPosition.x - half.x > area.position.x + area.size.x;
            break;
        case TMD_UP:
            mTextPosition.y -= step;
            passed = p.y + mTextPosition.y + half.y < area.position.y;
            break;
        default:
            mTextPosition.y += step;
            passed = p.y + mTextPosition.y - half.y > area.position.y + area.size.y;
            break;
        }
        if (passed)
            advanceToNextString();
    }

    if (!mTouched)
        return false;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "firing touch event\n");
    // Cleared as it is reported, so several taps between two updates give one event.
    mTouched = false;
    ret.valBool = true;
    return true;
}

void Widget_MovingTextBox::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 centre = getWorldPosition();
    if (mBGTexture) {
        // The background follows mDrawOffset, while the text below is placed without it.
        batch->drawQuad(mLayer, mBGTexture, centre + mDrawOffset * 2.0f, angle, getSize(), mBGUVRect,
                        mHeldFinger != -1 ? kHeldColor : mBGColor, VCBM_MODULATE);
    }
    if (mFont && !mEntries.empty()) {
        batch->drawStringClipped(mLayer + 1, mFont, mEntries[mCurrentEntry].text, centre + mTextPosition, mTextArea,
                                 angle, mTextScale, mEnabled ? mTextColor : kDisabledTextColor,
                                 SpriteBatch::JUSTIFY_CENTER);
    }
}

bool Widget_MovingTextBox::acceptNewFingerDown(int fingerId, FingerInfo*)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "MovinxBox::acceptfinger( %d )  mFingerId[%d]\n", fingerId,
                   mHeldFinger);
    // One finger at a time: a second one is refused until the first is lifted, leaves or is lost.
    if (mHeldFinger != -1)
        return false;
    mHeldFinger = fingerId;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "accepted.\n");
    return true;
}

// Movement does not end the hold. The answer is false for the held finger and true for a different
// one.
bool Widget_MovingTextBox::releaseFingerMoved(int fingerId, FingerInfo*)
{
    return fingerId != mHeldFinger;
}

bool Widget_MovingTextBox::releaseFingerStayed(int fingerId, FingerInfo*)
{
    return fingerId != mHeldFinger;
}

void Widget_MovingTextBox::releaseFingerUp(int fingerId, FingerInfo*)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "MovinxBox::releaseFingerUp( %d )  mFingerId[%d]\n", fingerId,
                   mHeldFinger);
    if (fingerId != mHeldFinger)
        return;
    // The tap counts on lifting, and only for the finger that was held. The event itself waits for
    // the next update.
    mTouched = true;
    mHeldFinger = -1;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "setting touched flag!\n");
}

// Sliding off cancels the tap: the finger is dropped without setting mTouched.
bool Widget_MovingTextBox::releaseFingerLeft(int fingerId, FingerInfo*)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "MovinxBox::releaseFingerLeft( %d )  mFingerId[%d]\n",
                   fingerId, mHeldFinger);
    if (fingerId != mHeldFinger)
        return false;
    mHeldFinger = -1;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "released!\n");
    return true;
}

void Widget_MovingTextBox::notifyFingerLost(int fingerId, FingerInfo*)
{
    if (fingerId == mHeldFinger)
        mHeldFinger = -1;
}

} // namespace Torvane
