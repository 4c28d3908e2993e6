/*
 * An on/off switch that flips on touch-down and shows one of two textures, with both captions
 * beside it whichever state is set. The touch changes mOn and raises mChanged, and the next update
 * reports the new state once. The rest of the gesture has no effect.
 */
#include "Graphics/GUI/Widget_Toggle.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"

namespace Torvane {

namespace {
const float kCaptionGap = 16.0f;
} // namespace

// Construction leaves the caption layout open; stacked is what any layout
// value other than "leftright" gives.
Widget_Toggle::Widget_Toggle(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_TOGGLE, position, size, WO_PORTRAIT, 1), mUVRectOn(0.0f, 0.0f, 0.0f, 0.0f),
      mUVRectOff(0.0f, 0.0f, 0.0f, 0.0f), mTextScale(1.0f), mTextColor(0, 0, 0, 255),
      mCaptionLayout(CL_RIGHT_STACKED), mOn(false), mChanged(false)
{
}

Widget_Toggle::~Widget_Toggle() = default;

void Widget_Toggle::setTextureOn(SharedPtr<Texture> texture)
{
    // A null texture keeps the old UV rectangle, which goes unused because draw wants both
    // textures before it paints the switch.
    mTextureOn = texture;
    if (mTextureOn)
        mUVRectOn = Rect(mTextureOn->minUV_, mTextureOn->maxUV_ - mTextureOn->minUV_);
}

void Widget_Toggle::setTextureOff(SharedPtr<Texture> texture)
{
    mTextureOff = texture;
    if (mTextureOff)
        mUVRectOff = Rect(mTextureOff->minUV_, mTextureOff->maxUV_ - mTextureOff->minUV_);
}

bool Widget_Toggle::update(float, WidgetActionRet& ret)
{
    if (!mChanged)
        return false;
    // Cleared as it is reported. Two touches between updates give a single report, carrying the
    // final state.
    mChanged = false;
    ret.valBool = mOn;
    return true;
}

bool Widget_Toggle::acceptNewFingerDown(int, FingerInfo*)
{
    if (!mEnabled)
        return false;
    mOn = !mOn;
    mChanged = true;
    return true;
}

bool Widget_Toggle::acceptNewFingerEntered(int, FingerInfo*)
{
    // A finger dragged across the switch must not flip it; only a fresh touch does.
    return false;
}

bool Widget_Toggle::releaseFingerMoved(int, FingerInfo*)
{
    return false;
}

bool Widget_Toggle::releaseFingerStayed(int, FingerInfo*)
{
    return false;
}

void Widget_Toggle::releaseFingerUp(int, FingerInfo*) {}

bool Widget_Toggle::releaseFingerLeft(int, FingerInfo*)
{
    // Lets the finger go, since the switch already acted on touch-down and needs nothing more from
    // it.
    return true;
}

void Widget_Toggle::notifyFingerLost(int, FingerInfo*) {}

void Widget_Toggle::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 centre = getWorldPosition();
    const Vector2 size = getSize();
    if (mTextureOn && mTextureOff) {
        batch->drawQuad(mLayer, mOn ? mTextureOn : mTextureOff, centre + mDrawOffset, angle, size,
                        mOn ? mUVRectOn : mUVRectOff, Color::White, VCBM_MODULATE);
    }
    if (!mFont)
        return;

    // Measured at scale 1 and then multiplied, so the size fits the text drawn below with
    // mTextScale.
    const Vector2 on = mFont->measureString(mTextOn, 1.0f) * mTextScale;
    const Vector2 off = mFont->measureString(mTextOff, 1.0f) * mTextScale;
    Vector2 onPosition;
    Vector2 offPosition;
    if (mCaptionLayout == CL_LEFT_RIGHT) {
        onPosition = Vector2(size.x * 0.5f + kCaptionGap, on.y * 0.5f);
        // The caption's own width is taken off as well, so that it ends at the gap: a switch 100
        // wide and a caption 30 wide put its left edge at -50 - 16 - 30 = -96.
        offPosition = Vector2(-size.x * 0.5f - kCaptionGap - off.x, off.y * 0.5f);
    } else if (mCaptionLayout == CL_RIGHT_STACKED) {
        // Both stacked captions start just beyond the right edge: 51 from the centre for a width
        // of 100.
        onPosition = Vector2(size.x * 0.51f, -size.y * 0.5f);
        offPosition = Vector2(size.x * 0.51f, size.y * 0.5f - off.y);
    } else {
        // A layout that is neither of the two draws no captions.
        return;
    }
    const Vector2 origin = centre + mDrawOffset;
    batch->drawString(mLayer, mFont, mTextOn, origin + onPosition, angle, mTextScale, mTextColor,
                      SpriteBatch::JUSTIFY_LEFT);
    batch->drawString(mLayer, mFont, mTextOff, origin + offPosition, angle, mTextScale, mTextColor,
                      SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Torvane
