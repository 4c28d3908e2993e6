#include "Graphics/GUI/Widget_ProgressBar.h"

#include "Graphics/SpriteBatch.h"

#include <algorithm>

namespace Torvane {

// Construction leaves the fill mode open; stretch needs no further settings.
Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_PROGRESS_BAR, position, size, WO_PORTRAIT, 1), mValue(0.0f), mRepeatStep(0.1f),
      mFillMode(FM_STRETCH), mChanged(false), mTintColor(255, 255, 255, 255)
{
}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background,
                                       SharedPtr<Texture> fill, float padding, FillMode mode)
    : Widget_ProgressBar(id, position, size)
{
    setBGTexture(background);
    setFillTexture(fill);
    mFillScale = Vector2(1.0f - padding, 1.0f - padding);
    mFillMode = mode;
}

Widget_ProgressBar::~Widget_ProgressBar() = default;

// The fill is centred between the paddings: half their difference off the
// bar's centre, so that unequal paddings never push it out of the bar.
void Widget_ProgressBar::setPadding(float left, float right, float top, float bottom)
{
    const Vector2 size = getSize();
    mFillScale = Vector2(1.0f - left - right, 1.0f - top - bottom);
    mPaddingOffset = Vector2(size.x * (left - right) * 0.5f, size.y * (top - bottom) * 0.5f);
}

void Widget_ProgressBar::updateValue(float value)
{
    mValue = std::clamp(value, 0.0f, 1.0f);
    mFillOffset.x = -(getSize().x * mFillScale.x) * (1.0f - mValue) * 0.5f;
    mChanged = true;
}

void Widget_ProgressBar::setBGTexture(SharedPtr<Texture> texture)
{
    mBGTexture = texture;
    if (mBGTexture)
        mBGUVRect = _wholeTexture(mBGTexture);
}

void Widget_ProgressBar::setFillTexture(SharedPtr<Texture> texture)
{
    mFillTexture = texture;
    if (mFillTexture)
        mFillUVRect = _wholeTexture(mFillTexture);
}

bool Widget_ProgressBar::update(float, WidgetActionRet& ret)
{
    if (!mChanged)
        return false;
    mChanged = false;
    ret.valFloat1 = mValue;
    return true;
}

void Widget_ProgressBar::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 centre = getWorldPosition();
    const Vector2 size = getSize();
    if (mBGTexture)
        batch->drawQuad(mLayer, mBGTexture, centre + mDrawOffset, angle, size, mBGUVRect, mTintColor, VCBM_MODULATE);
    if (!mFillTexture)
        return;

    Rect uv = mFillUVRect;
    if (mFillMode == FM_CROP)
        uv.size.x *= mValue;
    // A repeat step of zero (an unreadable layout value) would give an
    // endless repeat; such a bar stretches instead.
    else if (mFillMode == FM_REPEAT && mRepeatStep > 0.0f)
        uv.size.x *= mValue / mRepeatStep;
    batch->drawQuad(mLayer + 1, mFillTexture, centre + mFillOffset + mPaddingOffset, angle,
                    Vector2(size.x * mValue, size.y) * mFillScale, uv, mTintColor, VCBM_MODULATE);
}

} // namespace Torvane
