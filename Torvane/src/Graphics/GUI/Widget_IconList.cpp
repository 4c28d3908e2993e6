/*
 * A scrolling grid of icons in which a tap selects one and a drag scrolls. The finger handlers
 * note the touched icon and move mScrollOffset; update then measures the speed, lets the list
 * glide on and spring back after release, and reports a tap. mScrollOffset is 0 at the top and
 * falls to mLowestOffset at the end, which must be computed again whenever icons or sizes change.
 * Drawing clips icons to the inner area and loads named textures when first needed.
 */
#include "Graphics/GUI/Widget_IconList.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {
const float kDegreesToRadians = 0.017453292f;
const Color kShade(0, 0, 0, 153);
const Color kHighlight(255, 0, 0, 255);
const float kScrollBarWidth = 12.0f;
const float kThumbWidth = 6.0f;
// The background reaches under the scroll bar.
const float kBackgroundExtraRight = 14.0f;

} // namespace

// One icon per row until setIconListSizes says otherwise, so that icons
// added first still have rows to go in.
Widget_IconList::Widget_IconList(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_ICON_LIST, position, size, WO_PORTRAIT, 1), mIconsPerRow(1), mEdgePadding(0), mIconPadding(0),
      mScrollVelocity(0.0f), mFriction(0.9f), mScrollOffset(0.0f), mLastDelta(0.0f), mLowestOffset(0.0f),
      mTouchedIcon(-1), mSelectedIcon(-1), mFire(false), mHeldFinger(nullptr)
{
}

Widget_IconList::~Widget_IconList() = default;

void Widget_IconList::setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                                       int iconPadding)
{
    if (iconsPerRow < 1) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "Widget_IconList: %d icons per row refused; using one per row\n", iconsPerRow);
        iconsPerRow = 1;
    }
    // Four icons of width 64 with edge padding 8 and icon padding 4 give 256 + 16 + 12 = 284.
    setBaseSize(Vector2(iconSize.x * iconsPerRow + 2.0f * edgePadding + (iconsPerRow - 1) * iconPadding,
                        static_cast<float>(listHeight)));
    mIconSize = iconSize;
    mIconsPerRow = iconsPerRow;
    mEdgePadding = edgePadding;
    mIconPadding = iconPadding;
    // Comes last because it reads the sizes stored above.
    _updateLowestOffset();
}

void Widget_IconList::addIcon(SharedPtr<Texture> texture, int id)
{
    mIcons.push_back(Icon{texture, std::string(), id});
    _updateLowestOffset();
}

// Keeps only the name; draw fetches the texture once the icon comes into view.
void Widget_IconList::addIcon(std::string textureName, int id)
{
    mIcons.push_back(Icon{SharedPtr<Texture>(), textureName, id});
    _updateLowestOffset();
}

void Widget_IconList::_updateLowestOffset()
{
    // Adding 0.999 rounds a started row up: with four per row, 9 icons give 3.249 and so 3 rows,
    // while 8 give 2.999 and so 2.
    const float rows = std::trunc(static_cast<float>(mIcons.size()) / mIconsPerRow + 0.999f);
    const float content = rows * (mIconSize.y + mIconPadding);
    const float inner = getSize().y - 2.0f * mEdgePadding;
    // Zero or negative. Three rows of 68 need 204; in an inner height of 150 the list can scroll
    // down to -54. A list that fits does not scroll.
    mLowestOffset = content > inner ? inner - content : 0.0f;
}

void Widget_IconList::setBGTexture(SharedPtr<Texture> texture)
{
    mBGTexture = texture;
    if (mBGTexture)
        mBGUVRect = _wholeTexture(mBGTexture);
}

void Widget_IconList::setScrollBarTexture(SharedPtr<Texture> texture)
{
    mScrollBarTexture = texture;
    if (mScrollBarTexture)
        mScrollBarUVRect = _wholeTexture(mScrollBarTexture);
}

void Widget_IconList::setIconHilightTexture(SharedPtr<Texture> texture)
{
    mIconHilightTexture = texture;
    if (mIconHilightTexture)
        mIconHilightUVRect = _wholeTexture(mIconHilightTexture);
}

// Only lets go of the finger; scroll position and selection stay.
void Widget_IconList::reset()
{
    mHeldFinger = nullptr;
}

// Gives the index of the icon at a point relative to the list's centre, or -1. The step includes
// the padding, so a gap counts towards the icon before it.
int Widget_IconList::_iconFromPos(Vector2 local)
{
    const Vector2 size = getSize();
    const float stepX = mIconSize.x + mIconPadding;
    const float stepY = mIconSize.y + mIconPadding;
    // Icons of no size cannot be hit.
    if (stepX <= 0.0f || stepY <= 0.0f)
        return -1;
    // Top left corner of the first icon, which moves with the scrolling.
    const Vector2 origin(-size.x * 0.5f + mEdgePadding, mScrollOffset - size.y * 0.5f + mEdgePadding);
    const int column = static_cast<int>(std::trunc((local.x - origin.x) / stepX));
    const int row = static_cast<int>(std::trunc((local.y - origin.y) / stepY));
    // With steps of 68 and four icons per row, a point (150, 80) from the origin is column 2, row
    // 1, and so index 6.
    const int index = row * mIconsPerRow + column;
    if (index < 0 || index >= static_cast<int>(mIcons.size()))
        return -1;
    return index;
}

void Widget_IconList::_updateFinger()
{
    if (!mHeldFinger)
        return;
    const float o = _orientationDegrees(mOrientation) * kDegreesToRadians;
    // Keeps only the movement along the list's own vertical axis, so that scrolling works in each
    // orientation. At 0 degrees the axis is (0, 1) and the result is the change in y.
    mLastDelta = (mHeldFinger->curPosition - mHeldFinger->lastPosition).dot(Vector2(-std::sin(o), std::cos(o)));
    // At offset 0, a pull of 10 moves the list by 5. Pulling back from 5 by 4 goes at full speed
    // and gives 1. mLastDelta keeps the full movement for the speed.
    float n = mScrollOffset + mLastDelta;
    // Rubber band: half speed while going further out of range.
    if ((n > 0.0f && n > mScrollOffset) || (n < mScrollOffset && n < mLowestOffset))
        n = mScrollOffset + mLastDelta * 0.5f;
    mScrollOffset = n;
}

bool Widget_IconList::acceptNewFingerDown(int, FingerInfo* finger)
{
    // One finger at a time; a second would disturb the scrolling of the first.
    if (mHeldFinger)
        return false;
    mHeldFinger = finger;
    const float screenAngle = -_orientationDegrees(mOrientation) * kDegreesToRadians;
    // Looked up before _updateFinger scrolls, so the icon is the one that was under the finger.
    mTouchedIcon = _iconFromPos((finger->curPosition - getWorldPosition()).rotated(screenAngle));
    _updateFinger();
    return true;
}

bool Widget_IconList::acceptNewFingerEntered(int, FingerInfo*)
{
    return false;
}

bool Widget_IconList::releaseFingerStayed(int, FingerInfo*)
{
    _updateFinger();
    return false;
}

bool Widget_IconList::releaseFingerMoved(int, FingerInfo*)
{
    // Any movement turns the tap into a drag.
    mTouchedIcon = -1;
    _updateFinger();
    return false;
}

void Widget_IconList::releaseFingerUp(int, FingerInfo*)
{
    // Only marks the tap; update reports it. A drag has already set the index to -1.
    if (mTouchedIcon != -1)
        mFire = true;
    mHeldFinger = nullptr;
}

bool Widget_IconList::releaseFingerLeft(int, FingerInfo*)
{
    // Leaving the list ends the hold without firing, even if the finger never moved.
    mHeldFinger = nullptr;
    return true;
}

void Widget_IconList::notifyFingerLost(int, FingerInfo*)
{
    mHeldFinger = nullptr;
}

bool Widget_IconList::update(float elapsed, WidgetActionRet& ret)
{
    if (mHeldFinger) {
        // A frame without time has no speed to measure.
        if (elapsed > 0.0f)
            mScrollVelocity = mLastDelta / elapsed;
    } else {
        mScrollOffset += mScrollVelocity * elapsed;
        // Applied once per update, whatever the elapsed time: after ten updates about 35 percent
        // of the speed is left.
        mScrollVelocity *= mFriction;
        float d = 0.0f;
        // Without any speed left, an offset of 21 goes to 11, 6, 3.5 and then 1. Offsets between 0
        // and 1 are left alone.
        if (mScrollOffset > 1.0f)
            d = 1.0f - mScrollOffset;
        else if (mScrollOffset < mLowestOffset)
            d = mLowestOffset - mScrollOffset;
        // Springs back over a few frames, the last 3 points at once.
        mScrollOffset += std::fabs(std::trunc(d)) > 3.0f ? d * 0.5f : d;
    }

    if (!mFire)
        return false;
    mFire = false;
    // The index is tested again because a new touch may have replaced it since the lift.
    if (mTouchedIcon < 0 || mTouchedIcon >= static_cast<int>(mIcons.size()))
        return false;
    ret.valBool = true;
    // The caller gets the id given to addIcon, while mSelectedIcon keeps the index that draw
    // highlights.
    ret.valInt1 = mIcons[mTouchedIcon].id;
    mSelectedIcon = mTouchedIcon;
    mTouchedIcon = -1;
    return true;
}

// Turns a point relative to the list's centre into screen coordinates; draw computes its layout
// unrotated and passes it through here.
Vector2 Widget_IconList::_toScreen(const Vector2& local, float angle)
{
    return getWorldPosition() + mDrawOffset + local.rotated(angle);
}

void Widget_IconList::draw(SpriteBatch* batch)
{
    const float a = _getAngle();
    const Vector2 size = getSize();
    const float e = static_cast<float>(mEdgePadding);
    const float p = static_cast<float>(mIconPadding);
    const Vector2 s = mIconSize;

    if (mBGTexture) {
        // Moved right by half the extra width, so that all of the extra lies on the right side.
        batch->drawQuad(mLayer, mBGTexture, _toScreen(Vector2(kBackgroundExtraRight * 0.5f, 0.0f), a), a,
                        Vector2(size.x + 2.0f * e + kBackgroundExtraRight, size.y + 2.0f * e), mBGUVRect,
                        Color::White, VCBM_MODULATE);
    } else {
        batch->drawQuadColored(mLayer, _toScreen(Vector2::Zero, a), a, size, kShade);
    }

    const float innerTop = -size.y * 0.5f + e;
    const float innerBottom = size.y * 0.5f - e;
    const float innerLeft = -size.x * 0.5f + e;
    const float innerRight = size.x * 0.5f - e;
    for (size_t k = 0; k < mIcons.size(); ++k) {
        const int column = static_cast<int>(k) % mIconsPerRow;
        const int row = static_cast<int>(k) / mIconsPerRow;
        const Vector2 centre(-size.x * 0.5f + e + s.x * 0.5f + column * (s.x + p),
                             mScrollOffset - size.y * 0.5f + e + s.y * 0.5f + row * (s.y + p));
        const float top = centre.y - s.y * 0.5f;
        const float bottom = centre.y + s.y * 0.5f;
        // Icons wholly outside are skipped before the texture is fetched, so scrolling to an icon
        // is what loads it.
        if (centre.x + s.x * 0.5f < innerLeft || centre.x - s.x * 0.5f > innerRight || bottom < innerTop ||
            top > innerBottom)
            continue;

        Icon& icon = mIcons[k];
        if (!icon.texture && !icon.name.empty()) {
            icon.texture = TextureManager::getManager()->getTexture(icon.name, SharedPtr<Callback>(),
                                                                     FileManager::PP_PLATFORM_TAGS_FIRST, false);
        }
        // An icon whose picture cannot be had is left out.
        if (!icon.texture || icon.texture->name_ == NO_TEXTURE)
            continue;

        const float clippedTop = std::max(top, innerTop);
        const float clippedBottom = std::min(bottom, innerBottom);
        // Skips an icon that merely touches the edge, and keeps the divisions by the icon height
        // below from being by zero.
        if (clippedBottom <= clippedTop || s.y <= 0.0f)
            continue;
        Rect uv = _wholeTexture(icon.texture);
        // The texture is cut by the same share as the icon: one 64 high with 16 above the edge has
        // a topCut of 0.25, so it starts a quarter down and shows three quarters.
        const float topCut = (clippedTop - top) / s.y;
        const float bottomCut = (bottom - clippedBottom) / s.y;
        uv.position.y += uv.size.y * topCut;
        uv.size.y *= 1.0f - topCut - bottomCut;
        const Vector2 clippedSize(s.x, clippedBottom - clippedTop);
        const Vector2 position = _toScreen(Vector2(centre.x, (clippedTop + clippedBottom) * 0.5f), a);

        // The highlight follows the clipped icon and stands out by the icon padding on each side.
        // The icon goes one layer higher so that it stays visible.
        if (static_cast<int>(k) == mSelectedIcon) {
            const Vector2 highlightSize = clippedSize + Vector2(2.0f * p, 2.0f * p);
            if (mIconHilightTexture) {
                batch->drawQuad(mLayer, mIconHilightTexture, position, a, highlightSize, mIconHilightUVRect,
                                kHighlight, VCBM_MODULATE);
            } else {
                batch->drawQuadColored(mLayer, position, a, highlightSize, kHighlight);
            }
        }
        batch->drawQuad(mLayer + 1, icon.texture, position, a, clippedSize, uv, Color::White, VCBM_MODULATE);
    }

    const Vector2 strip(size.x * 0.5f + kScrollBarWidth * 0.5f, 0.0f);
    // A background texture already reaches under the bar.
    if (!mBGTexture)
        batch->drawQuadColored(mLayer, _toScreen(strip, a), a, Vector2(kScrollBarWidth, size.y), kShade);
    const float h = size.y - 2.0f * e;
    const float m = std::fabs(std::trunc(mLowestOffset));
    if (h <= 0.0f)
        return;
    // The thumb is to the track as the visible part is to the whole: a track of 150 with 54 to
    // scroll gives 22500 / 204, about 110.
    const float t = h * h / (m + h);
    const float r = h - t;
    const float ratio = mLowestOffset != 0.0f ? mScrollOffset / mLowestOffset : 0.0f;
    // The ratio is 0 at the top and 1 at the end, which puts the thumb at either end of its
    // travel. The clamp keeps it on the track while the list is pulled out of range.
    const float thumbY = std::clamp(r * (ratio - 0.5f), -r * 0.5f, r * 0.5f);
    const Vector2 thumbSize(kThumbWidth, std::trunc(t));
    const Vector2 thumb = _toScreen(strip + Vector2(0.0f, thumbY), a);
    if (mScrollBarTexture)
        batch->drawQuad(mLayer, mScrollBarTexture, thumb, a, thumbSize, mScrollBarUVRect, Color::White, VCBM_MODULATE);
    else
        batch->drawQuadColored(mLayer, thumb, a, thumbSize, Color::White);
}

} // namespace Torvane
