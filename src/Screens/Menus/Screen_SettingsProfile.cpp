/*
 * Drives a page of buttons whose column is laid out again on each update from one timer per
 * button. Once the layout has loaded, it takes the column's origin and spacing from two widgets,
 * resets the timers and asks the host for login states; the replies arrive in messageRx and set
 * timers to shown. Logging out starts a timer that update runs down, fading the button and then
 * closing its gap. Page movement belongs to mSlide: a press only starts a slide, and the change of
 * screen follows in update when the slide-out has ended.
 */
#include "Screens/Menus/Screen_SettingsProfile.h"

#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const uint32_t kTabletFamily = 16384;

// The numbers matter beyond lookup: mButtonTimers is keyed by them, so a lower id stands earlier
// in the column. W_RESET_ALL and W_AGE_GATE are never entered there, so the column code neither
// moves nor hides them.
enum WidgetIds : int {
    W_BACK = 10,
    W_RESET_PAGE = 20,
    W_CLOUD = 21,
    W_FACEBOOK = 22,
    W_TWITTER = 23,
    W_DROPBOX = 24,
    W_RESET_ALL = 25,
    W_POSTING = 26,
    W_AGE_GATE = 27,
};

void send(int32_t id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

void sendShowAds()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_SettingsProfile)));
    send(MID_ShowAds, ads);
}

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The switch look shared by the cloud and posting buttons.
void showSwitch(Torvane::Widget_PushButton* button, bool on, const char* onKey, const char* offKey)
{
    button->mText = Torvane::TextManager::getString(on ? onKey : offKey);
    button->_resizeFont();
    button->mNormalTexture = texture(on ? "/Textures/button.png" : "/Textures/button_disabled.png");
    button->_applyTile();
    button->mHighlightTexture =
        texture(on ? "/Textures/button_highlight.png" : "/Textures/button_disabled_highlight.png");
    button->_applyTile();
}

// Input 0..1 of a curve whose useful input runs over 0..0.75.
float curveInput(float k)
{
    // The clamp comes before the scaling: 0.5 gives 0.375, 1.2 gives 0.75 and -0.02 gives 0.
    // Slightly negative input does occur, for timers between 0.5 and 0.51 in _placeColumn.
    return 0.75f * (k <= 0.0f ? 0.0f : std::min(k, 1.0f));
}

// A missing key reads as 0, which messageRx treats like "not logged in", so an incomplete report
// shows no button.
int reportedValue(const Torvane::Message& message, const char* key)
{
    const Torvane::Property* value = message.mProperties.getValueForKey(key);
    return value ? value->asInt() : 0;
}

} // namespace

Screen_SettingsProfile::Screen_SettingsProfile()
    : VLScreen(ST_SettingsProfile), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mColumnStart(1.0f, 1.0f),
      mColumnStep(0.0f, 20.0f), mCurveLoaded(false)
{
}

Screen_SettingsProfile::~Screen_SettingsProfile() {}

void Screen_SettingsProfile::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Only the presence of the key counts, not its value. The reset page adds it after a finished
    // reset, so the fonts are reloaded here, before this page builds its widgets.
    if (properties.keyExists("ReloadFonts"))
        GameSettings::reloadGameFonts();
    mSlide.readKeys(properties);
}

void Screen_SettingsProfile::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_SettingsProfile"));
    send(MID_LogAnalyticsEvent, analytics);

    mSlide.loadCurve(Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_SettingsProfile>(this, &Screen_SettingsProfile::_curveLoadCallback)));
    _buildUI();
    sendShowAds();
}

void Screen_SettingsProfile::regainedTop()
{
    sendShowAds();
}

void Screen_SettingsProfile::exit()
{
    // The setting is read on the way out, so a player who has just switched cloud sync off on this
    // page triggers no sync.
    if (GameSettings::getCloudSyncSetting())
        send(MID_SyncCloudIfEnabled);
}

// Until this sets mCurveLoaded, update leaves the column alone: buttons keep their layout
// positions and no leaving timer runs down. The path is compared so that a load of another curve
// cannot release the column early.
void Screen_SettingsProfile::_curveLoadCallback(void* data)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(data);
    if (loaded && loaded->path == SettingsPageSlide::CURVE_PATH)
        mCurveLoaded = true;
}

void Screen_SettingsProfile::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_SettingsProfile.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_SettingsProfile>(
            this, &Screen_SettingsProfile::_finishedLoadingWidgets)));
}

void Screen_SettingsProfile::_finishedLoadingWidgets(void* data)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    if (!result || !result->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "/Data/SN_SettingsProfile.xml: the profile layout did not load\n");
        return;
    }
    // The distance between the first two layout buttons becomes the spacing of the whole column.
    // If either is missing, the constructor's values stay: origin (1, 1) and step (0, 20).
    Torvane::Widget* first = mWidgetMgr->getWidget(W_RESET_PAGE);
    Torvane::Widget* second = mWidgetMgr->getWidget(W_CLOUD);
    if (first && second) {
        mColumnStart = first->getWorldPosition();
        mColumnStep = second->getWorldPosition() - mColumnStart;
    }
    _updateCloudButton();

    // Set before the login requests go out: the host answers inside the send.
    mButtonTimers[W_RESET_PAGE] = SHOWN;
    // Zero means hidden and without a slot, so these buttons stay out of the column until a report
    // calls _showButton. Zeroing them after the requests would wipe out answers already received.
    for (int id : {W_POSTING, W_CLOUD, W_FACEBOOK, W_TWITTER, W_DROPBOX})
        mButtonTimers[id] = 0.0f;

    mSlide.startBackground(*mWidgetMgr);
    if (Torvane::Widget* cloud = mWidgetMgr->getWidget(W_CLOUD))
        cloud->mVisible = false;

    send(MID_RequestFacebookLoginState);
    send(MID_RequestTwitterLoginState);
    send(MID_RequestDropboxLoginState);

    mSlide.startIn();
}

void Screen_SettingsProfile::update(float elapsed, bool)
{
    // Starts one step before the first slot, because _placeColumn adds a step before it places a
    // shown button. The reset button, first in the map, therefore lands exactly on mColumnStart.
    Torvane::Vector2 base = mColumnStart - mColumnStep;
    bool slideOutEnded = false;
    base = base + mSlide.updateAbsolute(elapsed, slideOutEnded);
    if (slideOutEnded) {
        auto visible = [this](int id) {
            Torvane::Widget* widget = mWidgetMgr->getWidget(id);
            return widget && widget->mVisible ? 1 : 0;
        };
        // The reset page reads the two login keys to decide which accounts to log out. They are
        // taken from button visibility, since this screen keeps no separate login flags.
        Torvane::PropertyList keys;
        keys.setValueForKey("SkipIntro", Torvane::Property(0));
        keys.setValueForKey("FacebookLoggedIn", Torvane::Property(visible(W_FACEBOOK)));
        keys.setValueForKey("TwitterLoggedIn", Torvane::Property(visible(W_TWITTER)));
        mSlide.leave(*mWidgetMgr, keys);
    }
    if (mCurveLoaded)
        _placeColumn(base, elapsed);
    mWidgetMgr->update(elapsed);
}

// Walks the map in id order with a running position that each button pushes on by its own share of
// a step. With timers 20 = 2, 21 = 0 and 22 = 2, button 20 sits at the column start, 21 is hidden
// and adds nothing, and 22 moves up to one step below the start. Later buttons thus close a gap
// without any code of their own.
void Screen_SettingsProfile::_placeColumn(Torvane::Vector2 position, float elapsed)
{
    const auto curve = [this](float k) { return mSlide.mCurve ? mSlide.mCurve->evaluate(curveInput(k)) : k; };
    for (auto& entry : mButtonTimers) {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(entry.first));
        float& timer = entry.second;
        // Shown timers are not counted down, so SHOWN holds until something sets LEAVING. LEAVING
        // is exactly 1, which fails this test and enters the fade.
        if (timer > 1.0f) {
            position = position + mColumnStep;
        } else if (timer > 0.0f) {
            // First half of leaving: the slot keeps its full step while the button fades. The
            // factor 2.0408163 is 1 / 0.49, so a timer of 1.0 gives curve input 1 and 0.51 gives
            // 0.
            if (timer > 0.5f) {
                position = position + mColumnStep;
                const float weight = curve((timer - 0.51f) * 2.0408163f);
                // The weight is capped before the conversion, since a curve may overshoot 1 and
                // the result must fit a byte. A weight of 0.5 gives 127, and all four channels
                // take the same value.
                const int v =
                    weight <= 0.0f ? 0 : std::clamp(static_cast<int>(std::min(weight, 1.0f) * 255.0f), 0, 255);
                const auto c = static_cast<uint8_t>(v);
                if (button) {
                    button->mColor = Torvane::Color(c, c, c, c);
                    button->mTextColor = Torvane::Color(c, c, c, c);
                }
            } else {
                // Second half: the slot shrinks from a full step at 0.5 towards none at 0, drawing
                // the buttons below upwards. A timer of 0.25 feeds 0.5 to the curve.
                position = position + mColumnStep * curve(2.0f * timer);
            }
            timer -= elapsed;
            if (timer <= 0.0f && button)
                button->mVisible = false;
        } else if (button) {
            button->mVisible = false;
        }
        if (button)
            button->setLocalPosition(position);
    }
}

void Screen_SettingsProfile::draw(int layer)
{
    SettingsPageSlide::drawPage(layer, *mWidgetMgr, mSpriteBatch);
}

void Screen_SettingsProfile::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    // Presses during a slide are dropped, so a button cannot redirect a page change that is
    // already under way.
    if (mSlide.isSliding())
        return;
    switch (widgetId) {
    case W_BACK:
        backKeyPressed();
        break;
    case W_RESET_PAGE:
        mSlide.startOut(ST_SettingsReset, false);
        break;
    case W_CLOUD:
        GameSettings::setCloudSyncSetting(!GameSettings::getCloudSyncSetting());
        _updateCloudButton();
        break;
    case W_FACEBOOK:
        send(MID_LogOutFacebook);
        // The posting switch depends on the Facebook login, so both leave together. Storing -1
        // also keeps the switch hidden at a later login report, until the setting holds another
        // value.
        mButtonTimers[W_FACEBOOK] = LEAVING;
        mButtonTimers[W_POSTING] = LEAVING;
        GameSettings::setAllowFacebookPublishing(-1);
        break;
    case W_TWITTER:
        send(MID_LogOutTwitter);
        mButtonTimers[W_TWITTER] = LEAVING;
        break;
    case W_DROPBOX:
        send(MID_LogOutDropbox);
        mButtonTimers[W_DROPBOX] = LEAVING;
        break;
    // Acts at once, without the confirmation the reset page asks for, and clears the cloud data as
    // well, which that page does not do.
    case W_RESET_ALL:
        send(MID_ResetDatabase);
        send(MID_ClearCloudData);
        Torvane::AchievementManager::getInstancePtr()->resetAchievementProgress();
        break;
    case W_POSTING: {
        const int value = GameSettings::getAllowFacebookPublishing();
        // Swaps 0 and 1 and passes any other value through, so -1 is not turned into a choice by a
        // press.
        GameSettings::setAllowFacebookPublishing(value == 1 ? 0 : value == 0 ? 1 : value);
        _updateAllowFacebookPostsButton();
        break;
    }
    case W_AGE_GATE:
        mSlide.startOut(ST_AgeGate, false);
        break;
    default:
        break;
    }
}

void Screen_SettingsProfile::backKeyPressed()
{
    // The back key can arrive without passing through handleEvent and its sliding check, so this
    // flag stops a second press from starting the slide again. The true given to startOut marks a
    // return to the parent page; the deeper pages get false.
    if (mLeaving)
        return;
    mLeaving = true;
    mSlide.startOut(ST_Settings, true);
}

// Reports only ever add buttons: a value other than 1 leaves the column as it is. Removal happens
// through the logout presses in handleEvent.
bool Screen_SettingsProfile::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ReportDropboxLoginState:
        if (reportedValue(message, "loggedIn") == 1)
            _showButton(W_DROPBOX);
        return true;
    case MID_ReportTwitterLoginState:
        if (reportedValue(message, "isLoggedInTwitter") == 1)
            _showButton(W_TWITTER);
        return true;
    case MID_ReportFacebookLoginState:
        if (reportedValue(message, "isLoggedIn") == 1) {
            _showButton(W_FACEBOOK);
            if (GameSettings::getAllowFacebookPublishing() != -1) {
                _showButton(W_POSTING);
                _updateAllowFacebookPostsButton();
            }
        }
        return true;
    case MID_ReportICloudAvailable:
        if (reportedValue(message, "iCloudAvailable") == 1) {
            _showButton(W_CLOUD);
            _updateCloudButton();
        }
        return true;
    default:
        return false;
    }
}

// Jumps straight to SHOWN with no fade in. At the next placement the button takes a full step and
// those with higher ids move along by one; a leaving timer still running is overwritten.
void Screen_SettingsProfile::_showButton(int id)
{
    if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
        widget->mVisible = true;
    mButtonTimers[id] = SHOWN;
}

void Screen_SettingsProfile::_updateCloudButton()
{
    if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_CLOUD)))
        showSwitch(button, GameSettings::getCloudSyncSetting(), "CLOUD_SYNC_ON", "CLOUD_SYNC_OFF");
}

void Screen_SettingsProfile::_updateAllowFacebookPostsButton()
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_POSTING));
    if (!button)
        return;
    const int value = GameSettings::getAllowFacebookPublishing();
    // With any other value the label and textures stay as they were.
    if (value == 0 || value == 1)
        showSwitch(button, value == 1, "FB_POST_ON", "FB_POST_OFF");

    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    if (language != Torvane::LANGUAGE_ITALIAN && language != Torvane::LANGUAGE_SPANISH_NTSC)
        return;
    // These translations run long: wrap them into the button at a size that fits.
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    if (!font)
        return;
    const Torvane::Vector2 scale = button->getWorldScale();
    // The text area is the scaled button less its padding, with only 65 percent of the remaining
    // height used. A scaled height of 100 with padding 20 leaves 52.
    const Torvane::Vector2 box(scale.x * button->mBaseSize.x - button->mEdgePaddingH,
                               (scale.y * button->mBaseSize.y - button->mEdgePaddingV) * 0.65f);
    float start = SettingsPageSlide::textScale(*font);
    const bool tablet = Torvane::PlatformManager::getInstancePtr()->mDeviceFamily == kTabletFamily;
    if (language == Torvane::LANGUAGE_ITALIAN && tablet)
        start *= 0.95f;
    float fitted = start;
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, button->mText, start, box);
    button->mText = wrapped;
    button->_resizeFont();
    // Written last, so the fitted scale stands whatever _resizeFont does with the size for the
    // wrapped text.
    button->mTextScale = fitted;
}

} // namespace Rururuvo
