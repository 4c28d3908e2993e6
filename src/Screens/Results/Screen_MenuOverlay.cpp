/*
 * Builds and runs the pause menu: it loads the widget layout, rearranges the buttons for the kind
 * of level in play, and tells the host when to show or remove adverts and the offer wall. Entering
 * starts the load, and its callback fills in pictures and label before moving anything. Updates
 * then announce the screen once and commit screen changes left pending by the skip button. The
 * level itself is read from GameSettings, so those values must be current before the layout
 * finishes loading.
 */
#include "Screens/Results/Screen_MenuOverlay.h"

#include "Containers/SharedPtr.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "Screen_MenuOverlay";
const char* const kLayout = "/Data/SN_MenuOverlay-Lite.xml";
// The reward pack has no chooser to leave for.
const char* const kRewardPack = "LP_BURSTLY_REWARD";

// Broadcasts an application message; without the second argument it carries no properties.
void send(int32_t id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

void showAds()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_MenuOverlay)));
    send(MID_ShowAds, ads);
}

// Does nothing for a missing widget or one that is not a push button, since the cast then gives
// null. Both button states get the same picture, so pressing does not bring back the old one.
void setButtonPicture(Torvane::Widget* widget, const char* path)
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget);
    if (!button)
        return;
    Torvane::SharedPtr<Torvane::Texture> picture = Torvane::TextureManager::getManager()->getTexture(
        path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    button->mNormalTexture = picture;
    button->mHighlightTexture = picture;
    // The textures were assigned directly to the fields, so the tile is applied again to match
    // them.
    button->_applyTile();
}

} // namespace

Screen_MenuOverlay::Screen_MenuOverlay()
    : VLScreen(ST_MenuOverlay), mAnnounceTimer(0.0f), mCommitPending(false), mReloadFonts(false)
{
}

Screen_MenuOverlay::~Screen_MenuOverlay() {}

// A missing key counts as false. The flag also steers the exits: with it set, resuming starts the
// level again instead of popping back to it.
void Screen_MenuOverlay::loadPropertyList(const Torvane::PropertyList& properties)
{
    const Torvane::Property* reload = properties.getValueForKey("ReloadFonts");
    mReloadFonts = reload && reload->asInt() == 1;
    if (mReloadFonts)
        GameSettings::reloadGameFonts();
}

void Screen_MenuOverlay::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_MenuOverlay"));
    send(MID_LogAnalyticsEvent, analytics);
    _buildUI();
}

// The leaving buttons send the same teardown message before they change screens, so the host can
// receive it more than once for one visit.
void Screen_MenuOverlay::exit()
{
    GameSettings::hideIAPADBanners();
    send(MID_TearDownOfferWall);
}

void Screen_MenuOverlay::beingStacked()
{
    VLScreen::beingStacked();
    send(MID_TearDownOfferWall);
}

// Undoes the teardown sent by beingStacked. The announcement in update runs only once, so it
// cannot bring the offer wall back here.
void Screen_MenuOverlay::regainedTop()
{
    send(MID_SetUpOfferWall);
    showAds();
}

void Screen_MenuOverlay::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_MenuOverlay>(this, &Screen_MenuOverlay::_finishedLoadingWidgets)));
}

// The argument is cast unchecked to a WidgetLoadResult, so bind this only as a widget load
// callback.
void Screen_MenuOverlay::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s did not load\n", kLayout);
        return;
    }
    _updateAudioButtons();
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_LEVEL_LABEL)))
        label->setText(GameSettings::levelShorthand(GameSettings::currentLevelPackIndex,
                                                    GameSettings::currentLevelIndex, GameSettings::currentStoryline,
                                                    GameSettings::currentLevelIsBonus, false));
    // Comes after the label text is set, because the secret arrangement measures the label's
    // height.
    _arrangeForLevelKind();
}

void Screen_MenuOverlay::_arrangeForLevelKind()
{
    Torvane::WidgetManager& widgets = *mWidgetMgr;
    auto show = [&widgets](int id, bool shown) {
        if (Torvane::Widget* widget = widgets.getWidget(id))
            widget->mVisible = shown;
    };

    // Negative challenge IDs mean the level is not being played as a challenge; 0 is a valid
    // challenge.
    const bool challenge = GameSettings::currentLevelChallengeID >= 0;
    const bool bonus = GameSettings::currentLevelIsBonus;
    const bool secret = GameSettings::currentLevelIsSecret;
    const bool mystery = GameSettings::currentLevelIsMyst;

    if (GameSettings::currentLevelPackName.empty()) {
        // No next level to skip to: the other three close up round the gap.
        show(W_SKIP, false);
        // Each button moves halfway to the next ID's position. Ascending order matters: the
        // neighbour must still be at its original place when read. With y at 100, 200, 300 and the
        // hidden skip button at 400, the three end at 150, 250 and 350.
        for (int id : {W_RESUME, W_LEAVE, W_MAIN_MENU}) {
            Torvane::Widget* widget = widgets.getWidget(id);
            Torvane::Widget* below = widgets.getWidget(id + 1);
            if (widget && below)
                widget->setLocalPosition((widget->getLocalPosition() + below->getLocalPosition()) * 0.5f);
        }
    } else if (bonus || secret || challenge) {
        if (secret || mystery) {
            // The secret decoration takes the room of the level label's height.
            Torvane::Widget* label = widgets.getWidget(W_LEVEL_LABEL);
            // Without a label the shift is 0 and the buttons stay put. With a label 40 high, a
            // button at y 300 goes to 260.
            const float rise = label ? label->getSize().y : 0.0f;
            for (int id : {W_RESUME, W_MAIN_MENU, W_LEAVE, W_SKIP, W_MUSIC, W_SOUND})
                if (Torvane::Widget* widget = widgets.getWidget(id))
                    widget->setLocalPosition(widget->getLocalPosition() - Torvane::Vector2(0.0f, rise));
            show(W_LEAVE, false);
            show(W_NORMAL_DECORATION, false);
            show(W_SECRET_DECORATION, true);
        }
        if (challenge || bonus) {
            show(W_NORMAL_DECORATION, false);
            show(W_BONUS_DECORATION, true);
        }
        show(W_SKIP, false);
        if (mystery) {
            show(W_LEAVE, false);
            Torvane::Widget* leave = widgets.getWidget(W_LEAVE);
            Torvane::Widget* mainMenu = widgets.getWidget(W_MAIN_MENU);
            // The leave button is hidden but keeps its position, which already includes the shift
            // made above, so the main menu button lands level with the others.
            if (leave && mainMenu)
                mainMenu->setLocalPosition(leave->getLocalPosition());
        }
    }

    // Tested apart from the chain above, so it applies whichever arrangement was chosen.
    if (GameSettings::currentLevelPackName == kRewardPack)
        show(W_LEAVE, false);
}

// Reads the current settings rather than toggling anything, so it serves both the first build and
// each later switch. The "_hit" pictures stand for off.
void Screen_MenuOverlay::_updateAudioButtons()
{
    setButtonPicture(mWidgetMgr->getWidget(W_SOUND), GameSettings::soundOn ? "/Textures/owall_button_sound.png"
                                                                            : "/Textures/owall_button_sound_hit.png");
    setButtonPicture(mWidgetMgr->getWidget(W_MUSIC), GameSettings::musicOn ? "/Textures/owall_button_music.png"
                                                                            : "/Textures/owall_button_music_hit.png");
}

void Screen_MenuOverlay::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
    if (mCommitPending) {
        // Cleared before committing, so one skip leads to one commit. The skip button has popped
        // this screen by then, but only queued the change.
        mCommitPending = false;
        commitWithStandardFade();
    }
    // The host's update at push time passes no time; the offer wall waits
    // for the first real frame.
    if (mAnnounceTimer >= 0.0f) {
        // With elapsed 0 the timer stays at 0 and the test below fails; a frame of 0.016 passes
        // it, and -1 then shuts this block for the life of the screen.
        mAnnounceTimer += elapsed;
        if (mAnnounceTimer > 0.0f) {
            mAnnounceTimer = -1.0f;
            showAds();
            send(MID_SetUpOfferWall);
        }
    }
}

void Screen_MenuOverlay::draw(int layer)
{
    // Layer 0 draws nothing; the widgets go out on the other layers.
    if (layer == 0)
        return;
    setScreenProjection();
    drawWidgetLayers(*mWidgetMgr, mSpriteBatch);
}

} // namespace Rururuvo
