/*
 * Shows an advert page and opens the advertised game's store page through the host. Entering logs
 * a page view and loads the layout; the load callback then scales a few widgets, adds a sheen to
 * the store button and looks up a logo for the language. A store press opens nothing by itself: it
 * asks for a network check, and the reply, matched by mStorePending, sends the request for the
 * page.
 */
#include "Screens/Extras/Screen_KorrinUpsell.h"

#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/LocalisedImage.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Widgets/Button_Sheen.h"

namespace Rururuvo {

Screen_KorrinUpsell::Screen_KorrinUpsell()
    : VLScreen(ST_KorrinUpsell), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mStorePending(false)
{
}

Screen_KorrinUpsell::~Screen_KorrinUpsell() = default;

void Screen_KorrinUpsell::enter()
{
    Torvane::PropertyList view;
    view.setValueForKey("Event", Torvane::Property("page_view"));
    view.setValueForKey("location", Torvane::Property("screen_korrinupsell"));
    sendToHost(MID_LogAnalyticsEvent, view);
    _buildUI();
    sendToHost(MID_HideAds);
}

void Screen_KorrinUpsell::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_KorrinUpsell.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_KorrinUpsell>(this, &Screen_KorrinUpsell::_finishedLoadingWidgets)));
}

void Screen_KorrinUpsell::_finishedLoadingWidgets(void* result)
{
    // After a failed load none of the widget changes or the logo lookup run, but the back key
    // still closes the page.
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_KorrinUpsell: /Data/SN_KorrinUpsell.xml did not load\n");
        return;
    }
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    if (language == Torvane::LANGUAGE_KOREAN) {
        if (Torvane::Widget* stretched = mWidgetMgr->getWidget(KOREAN_STRETCH))
            stretched->setLocalScale(Torvane::Vector2(1.1f, 1.6f));
    }
    auto* store = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(STORE_BUTTON));
    if (store) {
        // The sheen is built on the store button, so without that button no sheen is added.
        auto* shine = new Button_Sheen(SHINE, store, "/Sprites/shineanimation.sprite");
        mWidgetMgr->addWidget(shine, 3);
        if (language == Torvane::LANGUAGE_RUSSIAN || language == Torvane::LANGUAGE_ITALIAN) {
            store->setLocalScale(Torvane::Vector2(1.4f, 1.0f));
            // The sheen takes the same 1.4 widening as the button, so that the two keep matching
            // for Russian and Italian.
            shine->setRegularSize(Torvane::Vector2(1.4f, 1.0f));
        }
    }
    _setGameLogoForLanguage();
}

std::string Screen_KorrinUpsell::logoPath()
{
    // Korean gives "/Textures/JQX_Logo_upsell_ko.png"; Japanese is mapped to "en" first and gives
    // "/Textures/JQX_Logo_upsell_en.png".
    std::string code = Torvane::TextManager::getISOCodeForCurrentLanguage();
    if (code == "es" || code == "ja" || code == "pt")
        code = "en";
    return "/Textures/JQX_Logo_upsell_" + code + ".png";
}

void Screen_KorrinUpsell::_setGameLogoForLanguage()
{
    Torvane::PropertyList lookup;
    lookup.setValueForKey(kLocalisedTextureKey, Torvane::Property(1));
    Torvane::FileManager::getInstancePtr()->fileExists(
        logoPath(),
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_KorrinUpsell>(this, &Screen_KorrinUpsell::_localizedLogoExists)),
        lookup, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

void Screen_KorrinUpsell::_localizedLogoExists(void* result)
{
    showFoundLocalisedImage(result, *mWidgetMgr, LOGO);
}

void Screen_KorrinUpsell::regainedTop()
{
    // Repeats the request from enter(), in case ads came back while another screen was on top.
    sendToHost(MID_HideAds);
}

void Screen_KorrinUpsell::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_KorrinUpsell::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_KorrinUpsell::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == STORE_BUTTON) {
        Torvane::PropertyList pressed;
        pressed.setValueForKey("Event", Torvane::Property("navigation_action"));
        pressed.setValueForKey("button_pressed", Torvane::Property("buy_full_version"));
        pressed.setValueForKey("from_location", Torvane::Property("screen_korrinupsell"));
        sendToHost(MID_LogAnalyticsEvent, pressed);
        // Set before the check is sent, so that even an immediate reply finds it. A second press
        // before the reply leaves it true, and one reply still opens one page.
        mStorePending = true;
        sendToHost(MID_CheckNetwork);
    } else if (widgetId == CLOSE_BUTTON) {
        backKeyPressed();
    }
}

bool Screen_KorrinUpsell::messageRx(const Torvane::Message& message)
{
    if (message.mID != MID_ReportNetworkStatus || !mStorePending)
        return false;
    // Cleared first, so later status reports, including those other screens asked for, do not open
    // the page again.
    mStorePending = false;
    const Torvane::Property* connected = message.mProperties.getValueForKey("IsConnected");
    Torvane::PropertyList store;
    // Only an explicit "IsConnected" of 0 gives 1 here; a missing value, like any other number,
    // gives 0.
    store.setValueForKey("skipSKStore", Torvane::Property(connected && connected->asInt() == 0 ? 1 : 0));
    sendToHost(MID_OpenKorrinStorePage, store);
    // Other screens may be waiting for the same answer.
    return false;
}

void Screen_KorrinUpsell::backKeyPressed()
{
    // The close button comes through here too, so pressing it and the back key together pops one
    // screen, not two.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace Rururuvo
