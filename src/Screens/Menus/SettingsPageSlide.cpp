/*
 * Slides one page's widgets in and out sideways and hands the scrolling background on to the page
 * that follows. readKeys takes what the previous page passed, startIn or startOut arms a timer,
 * and one of the two update methods counts it down through weight and endPoints. When an update
 * reports the end of a slide out, leave packs the background offset and direction into the next
 * page's keys and swaps the screen stack. mReversed thus carries over the change of page, so both
 * halves of the movement run the same way.
 */
#include "Screens/Menus/SettingsPageSlide.h"

#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/Texture.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/VLScreen.h"

#include <algorithm>

namespace Rururuvo {

const char* const SettingsPageSlide::CURVE_PATH = "/Curves/ease_in_out.xml";

SettingsPageSlide::SettingsPageSlide() : mTimer(0.0f), mSlidingOut(false), mReversed(false), mNextScreen(0) {}

// A missing key leaves its member as it was, so a page opened without them keeps the constructor's
// unreversed direction.
void SettingsPageSlide::readKeys(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* value = properties.getValueForKey("TileOffset"))
        mTileOffset = value->asVector2();
    if (const Torvane::Property* value = properties.getValueForKey("ReverseIntro"))
        mReversed = value->asInt() == 1;
}

void SettingsPageSlide::loadCurve(Torvane::SharedPtr<Torvane::Callback> loaded)
{
    Torvane::CurveManager::getManager()->getCurve(&mCurve, CURVE_PATH, loaded);
}

void SettingsPageSlide::startBackground(Torvane::WidgetManager& widgets) const
{
    if (auto* background = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(0))) {
        background->setTileAnimation(RururuvoConstants::TILE_SPEED);
        background->setTileOffset(RururuvoConstants::TILE_SPEED + mTileOffset);
    }
}

// mReversed is left alone here, since readKeys has set it for the entrance; startOut overwrites it
// for the exit.
void SettingsPageSlide::startIn()
{
    mSlidingOut = false;
    mTimer = SLIDE_SECONDS;
}

void SettingsPageSlide::startOut(unsigned int nextScreen, bool reversed)
{
    mNextScreen = nextScreen;
    mSlidingOut = true;
    mReversed = reversed;
    mTimer = SLIDE_SECONDS;
}

Torvane::Vector2 SettingsPageSlide::distance()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    return Torvane::Vector2(RururuvoConstants::SETTINGS_OFFSET.x * screen.x,
                            RururuvoConstants::SETTINGS_OFFSET.y * screen.y);
}

// Coming in runs from o to 0 and going out from 0 to -o, so start minus end is o either way;
// reversing negates both ends. With o = (480, 0), a reversed exit runs from 0 to +480.
void SettingsPageSlide::endPoints(Torvane::Vector2& start, Torvane::Vector2& end) const
{
    const Torvane::Vector2 o = distance();
    start = mSlidingOut ? Torvane::Vector2() : o;
    end = mSlidingOut ? o * -1.0f : Torvane::Vector2();
    if (mReversed) {
        start = start * -1.0f;
        end = end * -1.0f;
    }
}

float SettingsPageSlide::weight(float timer) const
{
    // A long frame can push the timer below 0, hence the limits: 0.05 s left gives 0.2, -0.01 s
    // gives 0.
    const float k = timer / SLIDE_SECONDS <= 0.0f ? 0.0f : std::min(timer / SLIDE_SECONDS, 1.0f);
    return mCurve ? mCurve->evaluate(k) : k;
}

void SettingsPageSlide::placeOffside(Torvane::WidgetManager& widgets, int firstId, int lastId) const
{
    const Torvane::Vector2 o = distance();
    const Torvane::Vector2 offset = mReversed ? o * -1.0f : o;
    for (int id = firstId; id <= lastId; ++id)
        if (Torvane::Widget* widget = widgets.getWidget(id))
            widget->applyPositionOffset(offset);
}

// Moves by differences, so other changes to a widget's position during the slide are kept. With a
// curve from 0 to 1 the steps add up to -o, which brings widgets set aside by placeOffside back to
// rest.
bool SettingsPageSlide::updateDelta(float elapsed, Torvane::WidgetManager& widgets, int firstId, int lastId)
{
    if (mTimer <= 0.0f)
        return false;
    Torvane::Vector2 start, end;
    endPoints(start, end);
    const float before = weight(mTimer);
    mTimer -= elapsed;
    const float after = weight(mTimer);
    const Torvane::Vector2 step = (start - end) * (after - before);
    for (int id = firstId; id <= lastId; ++id)
        if (Torvane::Widget* widget = widgets.getWidget(id))
            widget->applyPositionOffset(step);
    return mTimer <= 0.0f && mSlidingOut;
}

// Once the timer has run out this returns (0, 0) even after a slide out, so the page must leave in
// the update that sets outEnded, or its widgets jump back to rest.
Torvane::Vector2 SettingsPageSlide::updateAbsolute(float elapsed, bool& outEnded)
{
    outEnded = false;
    if (mTimer <= 0.0f)
        return Torvane::Vector2();
    Torvane::Vector2 start, end;
    endPoints(start, end);
    mTimer -= elapsed;
    outEnded = mTimer <= 0.0f && mSlidingOut;
    return end + (start - end) * weight(mTimer);
}

void SettingsPageSlide::leave(Torvane::WidgetManager& widgets, const Torvane::PropertyList& extraKeys)
{
    // Once only: the stack changes at the next update, which may run this
    // page once more.
    mSlidingOut = false;
    Torvane::PropertyList next = extraKeys;
    auto* background = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(0));
    next.setValueForKey("TileOffset", Torvane::Property(background ? background->mBGUVRect.position : mTileOffset));
    if (mReversed)
        next.setValueForKey("ReverseIntro", Torvane::Property(1));
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(mNextScreen, next);
    Torvane::ScreenManager::commitScreenChanges();
}

void SettingsPageSlide::drawPage(int layer, Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch)
{
    if (layer == 0)
        return;
    VLScreen::setScreenProjection();
    VLScreen::drawWidgetLayers(widgets, batch);
}

bool SettingsPageSlide::backgroundCoversView(Torvane::WidgetManager& widgets)
{
    auto* background = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(0));
    if (!background || !background->mVisible || background->getLayer() != 0 || !background->mBGTexture ||
        background->mBGColor.a != 255 || background->_getAngle() != 0.0f)
        return false;
    const Torvane::Texture& texture = *background->mBGTexture;
    if (texture.name_ == Torvane::NO_TEXTURE || !texture.opaque_)
        return false;
    const Torvane::Vector2 half = background->getSize() * 0.5f;
    const Torvane::Vector2 centre = background->getWorldPosition() + background->mDrawOffset * 2.0f;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    return centre.x - half.x <= 0.0f && centre.y - half.y <= 0.0f && centre.x + half.x >= screen.x &&
           centre.y + half.y >= screen.y;
}

float SettingsPageSlide::textScale(const Torvane::BitmapFont& font)
{
    // 0.002232143 is about 1/448, the span from 320 to 768: a width of 544 gives growth 0.5 and
    // factor 1.5, and a line height of 42 then gives 0.5 x 1.5 = 0.75.
    const float growth = (Torvane::ScreenCoord::sScreenSize.x - 320.0f) * 0.002232143f;
    const float factor = growth > 0.0f ? 1.0f + std::min(growth, 1.0f) : 1.0f;
    const float lineHeight = font.getLineHeight();
    return lineHeight > 0.0f ? 21.0f / lineHeight * factor : factor;
}

} // namespace Rururuvo
