/*
 * A text fitted into a box over an optional background that can be tiled and animated. Text
 * changes run in a fixed order: _measureText, then _setTextScale, which may shrink the text or
 * break its lines, then _setTextTopLeft, which needs the final size. Paddings are stored in units
 * of the widget, not as fractions, so a later change of size does not adapt them. draw only uses
 * the stored results.
 */
#include "Graphics/GUI/Widget_Label.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>

namespace Torvane {

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_LABEL, position, size, WO_PORTRAIT, 1), mTileFactors(1.0f, 1.0f), mBGColor(255, 255, 255, 255),
      mTextColor(0, 0, 0, 255), mPaddingLeft(0.0f), mPaddingRight(0.0f), mPaddingTop(0.0f), mPaddingBottom(0.0f),
      mBaseTextScale(1.0f), mTextScale(1.0f), mVAlign(VA_CENTER), mHAlign(HA_CENTER)
{
    setFont("normal");
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background)
    : Widget_Label(id, position, size)
{
    setBGTexture(background);
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                           const std::string& text, const std::string& fontName, float edgePaddingPercent,
                           VAlign vAlign, HAlign hAlign)
    : Widget_Label(id, position, size, background)
{
    const Vector2 widgetSize = getSize();
    // A fraction of the size: 0.05 on a label of 200 by 40 gives 10 at the sides and 2 above and
    // below. Padding, alignment and font are set before the text because setText fits with them.
    mPaddingLeft = mPaddingRight = widgetSize.x * edgePaddingPercent;
    mPaddingTop = mPaddingBottom = widgetSize.y * edgePaddingPercent;
    mVAlign = vAlign;
    mHAlign = hAlign;
    setFont(fontName);
    if (!text.empty() && mFont)
        setText(text);
}

Widget_Label::~Widget_Label() = default;

void Widget_Label::setText(const std::string& text)
{
    mText = text;
    if (!mFont || mText.empty())
        return;
    _measureText();
    // Starts again from the base scale, so that a short text does not inherit the shrinking of a
    // longer one before it.
    mTextScale = mBaseTextScale;
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::setBGTexture(SharedPtr<Texture> texture)
{
    mBGTexture = texture;
    if (mBGTexture)
        mBGUVRect = Rect(mBGTexture->minUV_, mBGTexture->maxUV_ - mBGTexture->minUV_);
    // Sets the texture rectangle anew with the tile factors, which also drops an offset set by
    // setTileOffset or built up by the animation.
    _applyTile();
}

void Widget_Label::setTile(const Vector2& tiles)
{
    mTileFactors = tiles;
    _applyTile();
}

void Widget_Label::setTile(const Vector2& tiles, float aspect)
{
    const Vector2 size = getSize();
    // Derives the vertical count from the label's shape: 200 by 100 with 4 tiles across and aspect
    // 1 gives 2 tiles down. A label without width takes tiles.y as given.
    mTileFactors = Vector2(tiles.x, size.x != 0.0f ? size.y * aspect * tiles.x / size.x : tiles.y);
    _applyTile();
}

// Holds until the next setTile or setBGTexture, since both put the position back to the texture's
// corner.
void Widget_Label::setTileOffset(const Vector2& offset)
{
    mBGUVRect.position = offset;
}

void Widget_Label::setTileAnimation(const Vector2& step)
{
    mTileAnimation = step;
}

// Takes fractions of the current size, so 0.1 of a width of 200 is 20, and fits the text again at
// once.
void Widget_Label::setPadding(float left, float right, float top, float bottom)
{
    const Vector2 size = getSize();
    mPaddingLeft = left * size.x;
    mPaddingRight = right * size.x;
    mPaddingTop = top * size.y;
    mPaddingBottom = bottom * size.y;
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::setTextEdgePaddingPercentSize(float percent)
{
    setTextEdgePaddingPercentSize(percent, percent, percent, percent);
}

// Works from the base size and world scale and only stores the paddings. The text is not fitted
// again until a call such as setText or setBaseSize.
void Widget_Label::setTextEdgePaddingPercentSize(float left, float right, float top, float bottom)
{
    const Vector2 scale = getWorldScale();
    mPaddingLeft = mBaseSize.x * left * scale.x;
    mPaddingRight = mBaseSize.x * right * scale.x;
    mPaddingTop = mBaseSize.y * top * scale.y;
    mPaddingBottom = mBaseSize.y * bottom * scale.y;
}

void Widget_Label::setBaseSize(Vector2 size)
{
    // The base class goes first, because fitting and placing read the new size.
    Widget::setBaseSize(size);
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::reloadFont()
{
    Widget::reloadFont();
    // Another font has other measures, so the stored text size must be renewed before fitting.
    _measureText();
    _setTextScale();
    _setTextTopLeft();
}

bool Widget_Label::update(float, WidgetActionRet&)
{
    // One step per update, independent of the elapsed time.
    if (mTileAnimation != Vector2(0.0f, 0.0f))
        mBGUVRect.position += mTileAnimation;
    return false;
}

void Widget_Label::draw(SpriteBatch* batch)
{
    const Vector2 centre = getWorldPosition();
    const float angle = _getAngle();
    bool background = false;
    // Without a texture, white means no background at all; the text then stays on the label's own
    // layer instead of one above.
    if (mBGTexture) {
        batch->drawQuad(mLayer, mBGTexture, centre + mDrawOffset * 2.0f, angle, getSize(), mBGUVRect, mBGColor,
                        VCBM_MODULATE);
        background = true;
    } else if (mBGColor != Color::White) {
        batch->drawQuadColored(mLayer, centre + mDrawOffset * 2.0f, angle, getSize(), mBGColor);
        background = true;
    }
    if (!mFont || mText.empty())
        return;

    // The smaller of both scales is used for the text, so uneven scaling does not distort the
    // letters.
    const Vector2 localScale = getLocalScale();
    SpriteBatch::Justification justification = SpriteBatch::JUSTIFY_CENTER;
    if (mHAlign == HA_LEFT)
        justification = SpriteBatch::JUSTIFY_LEFT;
    else if (mHAlign == HA_RIGHT)
        justification = SpriteBatch::JUSTIFY_RIGHT;
    // A tilted label turns its text with its frame, about its centre.
    batch->drawString(background ? mLayer + 1 : mLayer, mFont, mText, centre - mTextTopLeft + mDrawOffset, angle,
                      mTextScale * std::min(localScale.x, localScale.y),
                      mEnabled ? mTextColor : Color(0, 0, 0, 96), justification, centre + mDrawOffset);
}

void Widget_Label::_applyTile()
{
    if (!mBGTexture)
        return;
    mBGUVRect.position = mBGTexture->minUV_;
    mBGUVRect.size = mTileFactors * (mBGTexture->maxUV_ - mBGTexture->minUV_);
}

void Widget_Label::_measureText()
{
    // Measured at scale 1; users of mTextSize multiply by mTextScale.
    if (mFont)
        mTextSize = mFont->measureString(mText, 1.0f);
}

void Widget_Label::_setTextScale()
{
    // An empty text has nothing to fit; lines an earlier fit broke stay broken.
    if (!mFont || mText.empty())
        return;
    const Vector2 size = getSize();
    const Vector2 box(size.x - mPaddingLeft - mPaddingRight, size.y - mPaddingTop - mPaddingBottom);
    // Paddings that leave no room keep the text and scale as they are.
    if (box.x <= 0.0f || box.y <= 0.0f)
        return;
    // Too wide a text takes the width's scale outright, whatever the scale
    // was; unless that is too small to read, and breaking its lines can
    // keep it larger.
    const float room = LabelFit::inner(box).x;
    const float width = LabelFit::measure(*mFont, mText).x;
    // A text 240 wide in a room of 180 gets 0.75. One that fits keeps its scale.
    const float widthScale = width > room && width > 0.0f ? room / width : mTextScale;
    const float start =
        widthScale >= LabelFit::smallestScale(*mFont) ? widthScale : std::max(mTextScale, widthScale);
    mText = LabelFit::fit(*mFont, mTextScale, mText, start, box);
    // The fit may have changed the line breaks, and with them the text's size.
    _measureText();
}

// draw subtracts the result from the label's centre, so positive values move the text up and left.
void Widget_Label::_setTextTopLeft()
{
    // Text set against an edge keeps the fit's margin from it.
    const float margin = LabelFit::margin();
    const Vector2 size = getSize();
    const float textHeight = mTextSize.y * mTextScale;
    switch (mVAlign) {
    case VA_TOP:
        mTextTopLeft = Vector2(0.0f, size.y * 0.5f - mPaddingTop - margin);
        break;
    case VA_CENTER:
        // A text 30 high starts 15 above the centre. The vertical paddings do not shift it here.
        mTextTopLeft = Vector2(0.0f, textHeight * 0.5f);
        break;
    case VA_BOTTOM:
        // The text's bottom edge sits the bottom padding above the label's bottom edge.
        mTextTopLeft = Vector2(0.0f, textHeight + mPaddingBottom + margin - size.y * 0.5f);
        break;
    default:
        break;
    }
    // Centred text moves by half the difference of the paddings: 20 on the left and 10 on the
    // right shift it 5 to the right.
    if (mHAlign == HA_LEFT)
        mTextTopLeft.x += size.x * 0.5f - mPaddingLeft - margin;
    else if (mHAlign == HA_RIGHT)
        mTextTopLeft.x -= size.x * 0.5f - mPaddingRight - margin;
    else
        mTextTopLeft.x -= (mPaddingLeft - mPaddingRight) * 0.5f;
}

} // namespace Torvane
