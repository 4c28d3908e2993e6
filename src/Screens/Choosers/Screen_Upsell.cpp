/*
 * Shows a page with a description and a picture, and handles leaving it. After the layout loads,
 * the description is filled in and scaled to its box, then a localised version of the picture is
 * looked up and shown through a second callback. mFromLevel, read from the properties, decides the
 * way out: back to the screen below, or on to the next level or the world select screen. The same
 * flag decides whether the music stops on exit.
 */
#include "Screens/Choosers/Screen_Upsell.h"

#include "Effects/Blending.h"
#include "Screens/Base/HostMessage.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Menus/LocalisedImage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>

namespace Rururuvo {

Screen_Upsell::Screen_Upsell() : VLScreen(ST_Upsell), mFromLevel(false) {}

Screen_Upsell::~Screen_Upsell() = default;

void Screen_Upsell::loadPropertyList(const Torvane::PropertyList& properties)
{
    const Torvane::Property* fromLevel = properties.getValueForKey("FromLevel");
    // A missing key and any value other than 1 both count as not coming from a level.
    mFromLevel = fromLevel && fromLevel->asInt() == 1;
    // Kept because backKeyPressed hands the same properties on to the world select screen.
    mProperties = properties;
}

void Screen_Upsell::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_Upsell"));
    sendToHost(MID_LogAnalyticsEvent, entered);

    _buildUI();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music of the right group that is already playing is left alone, so entering does not restart
    // the track.
    if (GameSettings::musicOn && (sound->getCurrentMusicGroup() != MUSIC_GROUP || !sound->isMusicPlaying()))
        sound->playMusicFromGroup(MUSIC_GROUP, false);
    sendToHost(MID_HideAds);
}

void Screen_Upsell::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_Upsell.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Upsell>(this, &Screen_Upsell::_finishedLoadingWidgets)));
}

void Screen_Upsell::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Upsell: /Data/SN_Upsell.xml did not load\n");
        return;
    }
    // Done before the picture, because the checks below may return early and the text must be laid
    // out in any case.
    _layOutDescription();

    auto* picture = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(PICTURE));
    if (!picture || !picture->mBGTexture)
        return;
    const std::string localised = localisedImagePath(picture->mBGTexture->getFileName());
    // An empty path means there is nothing to look for, and the picture from the layout stays.
    if (localised.empty())
        return;
    Torvane::PropertyList lookup;
    lookup.setValueForKey(kLocalisedTextureKey, Torvane::Property(1));
    Torvane::FileManager::getInstancePtr()->fileExists(
        localised,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Upsell>(this, &Screen_Upsell::_fileExistsCallback)),
        lookup, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Turns the page width into a text scale. The factor is 1 up to a width of 320, rises evenly to 2
// at 768 and stays there; a width of 544 gives 1.5, or 1.25 for Japanese on a tablet. Dividing by
// lineHeight makes the result independent of the font's own size, so lineHeight must not be 0.
float Screen_Upsell::textScaleFor(float pageWidth, float lineHeight)
{
    const float k = (pageWidth - 320.0f) / 448.0f;
    float m = k > 0.0f ? 1.0f + std::min(k, 1.0f) : 1.0f;
    // Japanese on a tablet grows half as much.
    if (Torvane::PlatformManager::getInstancePtr()->mDeviceFamily == Torvane::PlatformManager::FAMILY_TABLET &&
        Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE)
        m = 1.0f + 0.5f * (m - 1.0f);
    return m * RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / lineHeight;
}

void Screen_Upsell::_layOutDescription()
{
    auto* description = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(DESCRIPTION));
    Torvane::Widget* page = mWidgetMgr->getWidget(PAGE);
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    // The line height is checked here because textScaleFor divides by it.
    if (!description || !page || !font || font->getLineHeight() <= 0.0f)
        return;
    Torvane::PropertyList count;
    // Supplies the number of free levels for the placeholder named d in the layout's text.
    count.setValueForKey("d", Torvane::Property(RururuvoConstants::NUM_LEVELS_FREE_CALLOUT));
    const std::string text = Torvane::StringHelper::formatString(description->mText, count);
    const Torvane::Vector2 size = description->getSize();
    // The text may use only the area inside the padding, so the padding is taken off before
    // fitting.
    const Torvane::Vector2 box(size.x - description->mPaddingLeft - description->mPaddingRight,
                               size.y - description->mPaddingTop - description->mPaddingBottom);
    const float start = textScaleFor(page->getSize().x, font->getLineHeight());
    // Starts at the wanted scale and is read again after the fit, since the text may need a
    // smaller one to stay inside the box.
    float fitted = start;
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, text, start, box);
    description->setText(wrapped);
    description->mBaseTextScale = fitted;
    description->mTextScale = fitted;
    description->_setTextTopLeft();
    description->mVisible = true;
    description->mVAlign = Torvane::Widget_Label::VA_CENTER;
    // The vertical alignment has changed since the previous call, so the text origin is worked out
    // once more.
    description->_setTextTopLeft();
}

void Screen_Upsell::_fileExistsCallback(void* result)
{
    showFoundLocalisedImage(result, *mWidgetMgr, PICTURE);
}

void Screen_Upsell::exit()
{
    if (mFromLevel)
        Torvane::SoundManager::getInstancePtr()->stopMusic();
}

// Sends the request to hide ads again, as enter does, for when a screen above this one has closed.
void Screen_Upsell::regainedTop()
{
    sendToHost(MID_HideAds);
}

void Screen_Upsell::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_Upsell::draw(int layer)
{
    // Layer 0 is skipped; the whole page is drawn on the other layers.
    if (layer == 0)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Upsell::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == ANNOUNCE_BUTTON)
        sendToHost(MID_PressUpsellButton4);
    else if (widgetId == BACK_BUTTON)
        backKeyPressed();
}

// Serves both the back key and the on-screen back button.
void Screen_Upsell::backKeyPressed()
{
    // A second press during the fade would otherwise pop or push screens again.
    if (mLeaving)
        return;
    mLeaving = true;
    if (mFromLevel) {
        // The next level of the pack starts with its own screen change.
        if (!GameSettings::onLastLevelInPack() && GameSettings::goNextLevel())
            return;
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_WorldSelect, mProperties);
    } else {
        Torvane::ScreenManager::popScreen(false, false);
    }
    // Reached by both remaining ways out, the plain pop and the move to world select.
    commitWithStandardFade();
}

} // namespace Rururuvo
