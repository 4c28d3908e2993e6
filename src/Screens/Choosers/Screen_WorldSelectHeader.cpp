/*
 * Dresses the world select page once its widgets exist, announces its ad zones to the host and
 * passes touches on to the widgets. _finishHeader() and _closeLayout() find widgets by ID and skip
 * those the layout lacks. Messages leave through _send(), with _sendZone() and _sendZoneRect()
 * building the property lists for zones. mHasSecondAdZone, set in _closeLayout(), decides whether
 * regainedTop() shows zone 1 again after beingStacked() has hidden both zones.
 */
#include "Screens/Choosers/Screen_WorldSelect.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"

namespace Rururuvo {

using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

// Meant to run once per loaded layout: the Japanese offset is added to the counter's present
// position, so another run on the same widgets would lower it again.
void Screen_WorldSelect::_finishHeader()
{
    const auto storyline = static_cast<RururuvoConstants::StorylineType>(GameSettings::currentStoryline);
    mStoryStarCount = GameSettings::getStarCount(storyline);
    if (auto* counter = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(1003))) {
        const int total = GameSettings::getMostStarCount(storyline);
        counter->setText(std::to_string(mStoryStarCount) + "/" + std::to_string(total));
        if (Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE) {
            const Torvane::Vector2 at = counter->getLocalPosition();
            // A quarter of the label's own height: a counter 40 high at y 100 goes to y 110.
            counter->setLocalPosition(Torvane::Vector2(at.x, at.y + 0.25f * counter->getSize().y));
            counter->setText(counter->mText);
        }
    }
    // -1 stands for no calendar pack; any other value is used directly as the ID of the widget to
    // hide.
    if (mCalendarPromoPackID != -1) {
        if (Torvane::Widget* calendar = mWidgetMgr->getWidget(mCalendarPromoPackID))
            calendar->mVisible = false;
    }
    // The highlight needs all three conditions. With 30 stars in ST_POBBLE, or a single one in
    // ST_TOLVEK, the slider is left as it is.
    if (GameSettings::currentStoryline == RururuvoConstants::ST_POBBLE &&
        GameSettings::getStarCount(RururuvoConstants::ST_TOLVEK) == 0 &&
        GameSettings::getStarCount(RururuvoConstants::ST_POBBLE) >= 31) {
        if (auto* slider = dynamic_cast<Torvane::Widget_Slider*>(mWidgetMgr->getWidget(1200))) {
            slider->mHighlightedStep = mTolvekTeaserRow;
            slider->mHighlightTime = 0.0f;
            slider->mHighlightColor = Torvane::Color::Red;
        }
    }
    for (int id : {1007, 1002}) {
        if (Torvane::Widget* developer = mWidgetMgr->getWidget(id))
            developer->mVisible = false;
    }
    for (int id : {1006, 1004}) {
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id))) {
            button->mText.clear();
            button->_resizeFont();
        }
    }
}

// Each zone is loaded, shown and then given its rectangle, in that order. The flags are reset
// first, so a rebuilt layout does not inherit a second zone from the previous one.
void Screen_WorldSelect::_closeLayout()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_WorldSelect)));
    _send(MID_ShowAds, ads);
    mHasSecondAdZone = false;
    mAdZonesLoaded = true;
    // A zone without a tile to sit on is not announced at all.
    if (mComingSoonID >= 1 && mWidgetMgr->getWidget(mComingSoonID)) {
        _sendZone(MID_LoadAdZone, 0);
        _sendZone(MID_ShowAdZone, 0);
        _sendZoneRect(0, mComingSoonID, false);
    }
    if (mMoreOmbrelID >= 1) {
        mHasSecondAdZone = true;
        if (mWidgetMgr->getWidget(mMoreOmbrelID)) {
            _sendZone(MID_LoadAdZone, 1);
            _sendZone(MID_ShowAdZone, 1);
            _sendZoneRect(1, mMoreOmbrelID, false);
        }
    }
}

void Screen_WorldSelect::_sendZone(int messageId, int zone)
{
    Torvane::PropertyList properties;
    properties.setValueForKey("zone", Torvane::Property(zone));
    _send(messageId, properties);
}

// The layout's end sends the tile as it stands; the frame nudges it onto the
// page's face (placed).
void Screen_WorldSelect::_sendZoneRect(int zone, int widgetId, bool placed)
{
    Torvane::Widget* tile = widgetId >= 1 ? mWidgetMgr->getWidget(widgetId) : nullptr;
    if (!tile)
        return;
    Torvane::Vector2 position = tile->getWorldPosition();
    Torvane::Vector2 size = tile->getSize();
    // The placed size starts from the base size, not from getSize(): a 100 x 50 base becomes 96 x
    // 48. The shift is relative to the screen, 2.24 points on a width of 320.
    if (placed) {
        position.x += 0.007f * Torvane::ScreenCoord::sScreenSize.x;
        size = Torvane::Vector2(tile->mBaseSize.x * 0.96f, tile->mBaseSize.y * 0.96f);
    }
    Torvane::PropertyList properties;
    properties.setValueForKey("zone", Torvane::Property(zone));
    properties.setValueForKey("pos", Torvane::Property(position));
    properties.setValueForKey("size", Torvane::Property(size));
    _send(MID_SetAdZoneRect, properties);
}

// mLeaving makes a second press during the fade harmless to the stack: it returns before anything
// is popped or pushed again. The fade is committed last, after both stack changes are queued.
void Screen_WorldSelect::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_MainMenu);
    commitWithStandardFade();
}

void Screen_WorldSelect::beingStacked()
{
    // Touches still held are forgotten here, so no widget stays pressed under the covering screen.
    mWidgetMgr->_clearFingers();
    _sendZone(MID_HideAdZone, 0);
    _sendZone(MID_HideAdZone, 1);
    mAdZonesHidden = true;
}

// Mirrors beingStacked(), but only shows the zones: loading and rectangles were sent by
// _closeLayout() and are not repeated.
void Screen_WorldSelect::regainedTop()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_WorldSelect)));
    _send(MID_ShowAds, ads);
    mAdZonesHidden = false;
    _sendZone(MID_ShowAdZone, 0);
    if (mHasSecondAdZone)
        _sendZone(MID_ShowAdZone, 1);
}

void Screen_WorldSelect::touchDown(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchDown(fingerId, position);
}

void Screen_WorldSelect::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    mWidgetMgr->touchMoved(fingerId, position, previousPosition);
}

void Screen_WorldSelect::touchUp(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchUp(fingerId, position);
}

} // namespace Rururuvo
