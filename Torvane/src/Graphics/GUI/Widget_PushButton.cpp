/*
 * A button with optional text and labels that reports presses through two latches. Finger
 * callbacks set mFireLatch or mReleaseLatch, and update hands out one of them per call, as true
 * for a fire and false for a release. With mReactOnDown the button fires on touch and reports the
 * release separately; otherwise it holds the finger and fires when that finger is lifted.
 * mHighlighted follows the touch and selects texture, colours and text offset in draw.
 */
#include "Graphics/GUI/Widget_PushButton.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/SpriteBatch.h"

#include <utility>

namespace Torvane {

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_PUSH_BUTTON, position, size, WO_PORTRAIT, 1), mHeldFinger(-1), mTileFactors(1.0f, 1.0f),
      mReactOnDown(false), mFireLatch(false), mReleaseLatch(false), mHighlighted(false),
      mAcceptsSlidingFingers(false), mColor(255, 255, 255, 255), mEdgePaddingH(20.0f), mEdgePaddingV(5.0f),
      mTextScale(1.0f), mTextColor(0, 0, 0, 255), mTextHighlightColor(127, 127, 127, 255),
      mDisabledColor(127, 127, 127, 255), mDisabledTextColor(127, 127, 127, 255), mHighlightColor(127, 127, 127, 255)
{
    setFont("normal");
}

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> texture,
                                     bool reactOnDown)
    : Widget_PushButton(id, position, size)
{
    mNormalTexture = texture;
    mReactOnDown = reactOnDown;
    if (mNormalTexture) {
        mNormalUVRect = Rect(mNormalTexture->minUV_, mNormalTexture->maxUV_ - mNormalTexture->minUV_);
        // Both states start with the same UVs; _applyTile gives the highlight its own once it has
        // a texture.
        mHighlightUVRect = mNormalUVRect;
    }
}

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> texture,
                                     bool reactOnDown, std::string text, const std::string& fontName)
    : Widget_PushButton(id, position, size, texture, reactOnDown)
{
    mText = std::move(text);
    setFont(fontName);
}

Widget_PushButton::~Widget_PushButton() = default;

// Restarts the UVs at the texture's corner, so setTileOffset has to come after this call or its
// offset is lost. Factors of (2, 3) on a texture spanning 0 to 1 give a UV size of (2, 3).
void Widget_PushButton::setTile(Vector2 tiles)
{
    mTileFactors = tiles;
    _applyTile();
}

void Widget_PushButton::setTileOffset(Vector2 offset)
{
    mNormalUVRect.position = offset;
    mHighlightUVRect.position = offset;
}

// The step is added per update call, not per second; (0, 0) turns the animation off.
void Widget_PushButton::setTileAnimation(Vector2 step)
{
    mTileAnimation = step;
}

// The group is made with the first label, so a button without labels carries none. Labels are kept
// twice: in the group, which moves and updates them, and in mLabels, through which draw sets their
// colour and offset. A label must stay alive as long as the button is drawn.
void Widget_PushButton::addLabel(Widget_Label* label)
{
    if (!mLabelGroup)
        mLabelGroup = SharedPtr<Widget_Group>(new Widget_Group(-1, getWorldPosition(), Vector2(1.0f, 1.0f)));
    mLabels.push_back(label);
    mLabelGroup->addWidget(label);
}

void Widget_PushButton::setLocalPosition(const Vector2& position)
{
    // The group is moved by hand along with the button; without this the labels would stay behind.
    if (mLabelGroup)
        mLabelGroup->setLocalPosition(position);
    Widget::setLocalPosition(position);
}

void Widget_PushButton::applyPositionOffset(const Vector2& offset)
{
    if (mLabelGroup)
        mLabelGroup->applyPositionOffset(offset);
    Widget::applyPositionOffset(offset);
}

void Widget_PushButton::setLocalScale(const Vector2& scale)
{
    // The base class goes first because the fit below works from getSize().
    Widget::setLocalScale(scale);
    _resizeFont();
}

void Widget_PushButton::reloadFont()
{
    Widget::reloadFont();
    _resizeFont();
}

void Widget_PushButton::_applyTile()
{
    if (mNormalTexture) {
        mNormalUVRect.position = mNormalTexture->minUV_;
        mNormalUVRect.size = mTileFactors * (mNormalTexture->maxUV_ - mNormalTexture->minUV_);
    }
    if (mHighlightTexture) {
        mHighlightUVRect.position = mHighlightTexture->minUV_;
        mHighlightUVRect.size = mTileFactors * (mHighlightTexture->maxUV_ - mHighlightTexture->minUV_);
    }
}

// Fits the text into the button less its edge paddings, which are totals for both sides: 200 by 50
// with paddings 20 and 5 leaves 180 by 45. If nothing is left, the text stays unchanged at scale
// 1. The fitted text replaces mText.
void Widget_PushButton::_resizeFont()
{
    if (!mFont)
        return;
    mTextScale = 1.0f;
    const Vector2 size = getSize();
    const Vector2 box(size.x - mEdgePaddingH, size.y - mEdgePaddingV);
    if (box.x <= 0.0f || box.y <= 0.0f)
        return;
    mText = LabelFit::fit(*mFont, mTextScale, mText, 1.0f, box);
}

bool Widget_PushButton::update(float elapsed, WidgetActionRet& ret)
{
    // The fire goes before the release. If a quick tap sets both latches between two updates, the
    // press is reported now and the release on the next call, so neither is lost nor swapped.
    if (mFireLatch) {
        mFireLatch = false;
        ret.valBool = true;
        return true;
    }
    if (mReleaseLatch) {
        mReleaseLatch = false;
        ret.valBool = false;
        return true;
    }
    if (mLabelGroup)
        mLabelGroup->update(elapsed, ret);
    if (mTileAnimation != Vector2(0.0f, 0.0f)) {
        mNormalUVRect.position += mTileAnimation;
        mHighlightUVRect.position += mTileAnimation;
    }
    return false;
}

const Color& Widget_PushButton::_textColor() const
{
    if (!mEnabled)
        return mDisabledTextColor;
    return mHighlighted ? mTextHighlightColor : mTextColor;
}

void Widget_PushButton::draw(SpriteBatch* batch)
{
    if (!mNormalTexture)
        return;
    const Vector2 centre = getWorldPosition();
    const float angle = _getAngle();
    const bool useHighlight = mHighlightTexture && mHighlighted;
    // Disabled wins over highlighted, because a disabled button still gets highlighted by a touch.
    const Color& color = !mEnabled ? mDisabledColor : (mHighlighted ? mHighlightColor : mColor);
    batch->drawQuad(mLayer, useHighlight ? mHighlightTexture : mNormalTexture, centre + mDrawOffset * 2.0f, angle,
                    getSize(), useHighlight ? mHighlightUVRect : mNormalUVRect, color, VCBM_MODULATE);

    const Vector2 offset = mHighlighted ? mTextHighlightOffset : mTextOffset;
    if (mFont && !mText.empty()) {
        // Each line centred, so that a text its fit broke stays balanced.
        const float textHeight = mFont->measureString(mText, mTextScale).y;
        batch->drawString(mLayer + 1, mFont, mText, centre + mDrawOffset + offset - Vector2(0.0f, textHeight * 0.5f),
                          angle, mTextScale, _textColor(), SpriteBatch::JUSTIFY_CENTER, centre + mDrawOffset);
    }
    // Written at every draw, so a colour or draw offset set directly on a label does not last.
    for (Widget_Label* label : mLabels) {
        label->mDrawOffset = offset;
        label->mTextColor = _textColor();
    }
}

// Clears the latches too, so a press not yet reported is dropped.
void Widget_PushButton::reset()
{
    mHeldFinger = -1;
    mHighlighted = false;
    mFireLatch = false;
    mReleaseLatch = false;
}

bool Widget_PushButton::acceptNewFingerDown(int fingerId, FingerInfo*)
{
    mHighlighted = true;
    if (!mEnabled) {
        // Swallows the finger without an event; never fires, even on down.
        if (mHeldFinger != -1)
            return false;
        mHeldFinger = fingerId;
        return true;
    }
    if (mReactOnDown) {
        mFireLatch = true;
        // The button fires at once and holds no finger, so further fingers can press it too. The
        // later lift then does not match mHeldFinger and reaches the release branch of
        // releaseFingerUp.
        mHeldFinger = -1;
        return true;
    }
    if (mHeldFinger != -1)
        return false;
    mHeldFinger = fingerId;
    return true;
}

// A finger sliding in counts as a press only if the button allows it. A disabled button falls
// through and holds the finger, which gives no event on lifting unless the button has been enabled
// by then.
bool Widget_PushButton::acceptNewFingerEntered(int fingerId, FingerInfo*)
{
    if (!mAcceptsSlidingFingers)
        return false;
    mHighlighted = true;
    if (mReactOnDown && mEnabled) {
        mFireLatch = true;
        mHeldFinger = -1;
        return true;
    }
    if (mHeldFinger != -1)
        return false;
    mHeldFinger = fingerId;
    return true;
}

bool Widget_PushButton::releaseFingerMoved(int, FingerInfo*)
{
    return false;
}

bool Widget_PushButton::releaseFingerStayed(int, FingerInfo*)
{
    return false;
}

// A held finger fires on lifting, unless the button reacts on down: there, a held finger was taken
// while disabled and ends silently. An unheld finger gives a release if the button reacts on down.
// mEnabled is read now, so disabling the button during a press cancels its event.
void Widget_PushButton::releaseFingerUp(int fingerId, FingerInfo*)
{
    if (fingerId == mHeldFinger) {
        if (!mReactOnDown && mEnabled)
            mFireLatch = true;
        mHeldFinger = -1;
    } else if (mReactOnDown) {
        if (mEnabled)
            mReleaseLatch = true;
        mHeldFinger = -1;
    }
    mHighlighted = false;
}

// Sliding off an ordinary button cancels the press without an event. One that reacts on down has
// already fired, so it reports the release instead.
bool Widget_PushButton::releaseFingerLeft(int fingerId, FingerInfo*)
{
    if (fingerId == mHeldFinger)
        mHeldFinger = -1;
    else if (mReactOnDown && mEnabled)
        mReleaseLatch = true;
    mHighlighted = false;
    return true;
}

// Sets neither latch: a lost finger ends the press without an event.
void Widget_PushButton::notifyFingerLost(int fingerId, FingerInfo*)
{
    if (fingerId == mHeldFinger)
        mHeldFinger = -1;
    mHighlighted = false;
}

} // namespace Torvane
