/*
 * Runs the settings screen, from its buttons and music to the ways out of it. Properties are read
 * first, enter then loads the layout, and _finishedLoadingWidgets fills the buttons and starts the
 * slide. Presses arrive in handleEvent, which changes the shared GameSettings or platform values
 * and refreshes the button concerned, or leaves the screen. There are two ways out: a fade
 * committed at once, or a slide that update finishes.
 */
#include "Screens/Menus/Screen_Settings.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "Screen_Settings";

// enter and _toggleMusic both use this group, so switching music back on brings back the menu's
// music.
const int kMenuMusicGroup = 1;

// The last two names mark a range, 20 to 28, which the slide moves as a whole. They share their
// values with W_MUSIC and W_DUCK_LOCK, so a button numbered outside the range, such as W_BACK,
// stays out of the slide.
enum WidgetIds : int {
    W_BACKGROUND = 0,
    W_BACK = 10,
    W_MUSIC = 20,
    W_SOUND = 21,
    W_LANGUAGES = 22,
    W_PROFILE = 23,
    W_CREDITS = 24,
    W_GRAPHICS = 26,
    W_MARKETING = 27,
    W_DUCK_LOCK = 28,
    W_FIRST_SLIDING = 20,
    W_LAST_SLIDING = 28,
};

void send(int32_t id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The textures are written straight into the button's fields, so _applyTile has to run after both
// are set.
void setButtonTextures(Torvane::Widget_PushButton* button, const std::string& normal, const std::string& highlight)
{
    button->mNormalTexture = texture(normal);
    button->mHighlightTexture = texture(highlight);
    button->_applyTile();
}

// The font is fitted after the text is assigned, since the size depends on the new text.
void setButtonText(Torvane::Widget_PushButton* button, const std::string& text)
{
    button->mText = text;
    button->_resizeFont();
}

// The value comes first and the name second, in the order the stored write takes them.
void storeSetting(const char* name, bool on)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {on ? 1 : 0, name});
}

} // namespace

// The slide is skipped unless the properties ask for it with a SkipIntro value other than 1.
Screen_Settings::Screen_Settings()
    : VLScreen(ST_Settings), mSkipIntro(true)
{
}

Screen_Settings::~Screen_Settings() {}

void Screen_Settings::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Only the presence of the key counts; its value is not read.
    if (properties.keyExists("ReloadFonts"))
        GameSettings::reloadGameFonts();
    mSlide.readKeys(properties);
    // Without the key the current choice stands. The flag is read when the widgets have loaded, so
    // the properties must arrive before that.
    if (const Torvane::Property* value = properties.getValueForKey("SkipIntro"))
        mSkipIntro = value->asInt() == 1;
}

// The slide's curve is requested before the layout, because the layout's callback may start the
// slide.
void Screen_Settings::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_Settings"));
    send(MID_LogAnalyticsEvent, analytics);

    mSlide.loadCurve(Torvane::SharedPtr<Torvane::Callback>());
    _buildUI();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music from this group that is already playing goes on without a restart. Any other music, or
    // silence, is replaced, but only with music switched on.
    const bool menuMusicPlays = sound->getCurrentMusicGroup() == kMenuMusicGroup && sound->isMusicPlaying();
    if (!menuMusicPlays && GameSettings::musicOn)
        sound->playMusicFromGroup(kMenuMusicGroup, false);

    // Entering sends the same ad request as coming back to the top, so both paths share it.
    regainedTop();
}

void Screen_Settings::regainedTop()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Settings)));
    send(MID_ShowAds, ads);
}

// Nothing is saved here, as _toggleMusic stores its setting at the press. Only the cloud sync is
// left to ask for.
void Screen_Settings::exit()
{
    if (GameSettings::getCloudSyncSetting())
        send(MID_SyncCloudIfEnabled);
}

void Screen_Settings::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_Settings-Lite.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Settings>(this, &Screen_Settings::_finishedLoadingWidgets)));
}

// Called with a WidgetLoadResult when the layout load ends. The two requests and the slide run
// even after a failed load; only the button setup depends on success.
void Screen_Settings::_finishedLoadingWidgets(void* data)
{
    send(MID_RequestDropboxLoginState);
    send(MID_RequestDownloadAvailable);

    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    if (result->ok) {
        _updateAudioButtons();
        // These two buttons are hidden here, though handleEvent still has cases for them.
        for (int id : {W_MARKETING, W_DUCK_LOCK})
            if (Torvane::Widget* hidden = mWidgetMgr->getWidget(id))
                hidden->mVisible = false;
        if (auto* languages = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_LANGUAGES)))
            setButtonText(languages, Torvane::TextManager::getString("LANGUAGE_BUTTON"));
    } else {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "settings layout did not load\n");
    }

    // The buttons are moved aside before the slide in begins, so it has somewhere to bring them
    // from. With the intro skipped they stay where the layout put them, while the background
    // starts either way.
    if (!mSkipIntro) {
        mSlide.placeOffside(*mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING);
        mSlide.startIn();
    }
    mSlide.startBackground(*mWidgetMgr);
}

// Shows each switch's state through its picture, reading the flags in GameSettings, so it must be
// called after a flag changes. Normal and highlight get the same picture, so a press by itself
// doesn't alter the look.
void Screen_Settings::_updateAudioButtons()
{
    if (auto* sound = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_SOUND))) {
        const char* picture =
            GameSettings::soundOn ? "/Textures/owall_button_sound.png" : "/Textures/owall_button_sound_hit.png";
        setButtonTextures(sound, picture, picture);
    }
    if (auto* music = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_MUSIC))) {
        const char* picture =
            GameSettings::musicOn ? "/Textures/owall_button_music.png" : "/Textures/owall_button_music_hit.png";
        setButtonTextures(music, picture, picture);
    }
}

// Picks the text from the platform's memory class, for example GFX_2 for 128. A class outside the
// five listed leaves the text as it was. 256 and 1024 are covered although _cycleGraphicsQuality
// never sets them, since the platform may start with them.
void Screen_Settings::_updateGraphicsButtonText()
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_GRAPHICS));
    if (!button)
        return;
    const char* key = nullptr;
    switch (Torvane::PlatformManager::getInstancePtr()->mMemoryClass) {
    case 64:
        key = "GFX_1";
        break;
    case 128:
        key = "GFX_2";
        break;
    case 256:
        key = "GFX_3";
        break;
    case 512:
        key = "GFX_4";
        break;
    case 1024:
        key = "GFX_5";
        break;
    default:
        return;
    }
    setButtonText(button, Torvane::TextManager::getString(key));
}

void Screen_Settings::update(float elapsed, bool)
{
    // A true result means the slide out is over, and only then is the screen left. This completes
    // what the profile button begins with startOut.
    if (mSlide.updateDelta(elapsed, *mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING))
        mSlide.leave(*mWidgetMgr, Torvane::PropertyList());
    mWidgetMgr->update(elapsed);
}

void Screen_Settings::draw(int layer)
{
    // Drawing happens in one layer only, so the widgets aren't drawn again when other layers are
    // passed.
    if (layer != 1)
        return;
    setScreenProjection();
    drawWidgetLayers(*mWidgetMgr, mSpriteBatch);
}

// Profile leaves by sliding out and changes screens later, from update. Languages and credits go
// through _leaveFor, which commits a fade at once.
void Screen_Settings::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    switch (widgetId) {
    case W_BACK:
        backKeyPressed();
        break;
    case W_MUSIC:
        _toggleMusic();
        break;
    case W_SOUND:
        _toggleSound();
        break;
    case W_LANGUAGES:
        _leaveFor(ST_Languages);
        break;
    case W_PROFILE:
        mSlide.startOut(ST_SettingsProfile, false);
        break;
    case W_CREDITS:
        _leaveFor(ST_Credits);
        break;
    case W_GRAPHICS:
        _cycleGraphicsQuality();
        break;
    case W_MARKETING:
        _toggleMarketingMode();
        break;
    case W_DUCK_LOCK:
        _cycleDuckLockMode();
        break;
    default:
        break;
    }
}

// Clears the whole stack before pushing, so the new screen has no settings screen beneath it to
// return to. Both changes are committed together with the fade.
void Screen_Settings::_leaveFor(unsigned int screen)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(screen);
    commitWithStandardFade();
}

// Flips the music and then stores and shows the result. The flag must change before the last two
// calls, as both read it.
void Screen_Settings::_toggleMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (GameSettings::musicOn) {
        sound->setMusicVolume(0.0f);
        GameSettings::musicOn = false;
        if (sound->isMusicPlaying())
            sound->stopMusic();
    } else {
        // The volume was set to zero when music was switched off, so without this line it would
        // start again unheard.
        sound->setMusicVolume(1.0f);
        GameSettings::musicOn = true;
        sound->playMusicFromGroup(kMenuMusicGroup, false);
    }
    storeSetting("MusicOn", GameSettings::musicOn);
    _updateAudioButtons();
}

void Screen_Settings::_toggleSound()
{
    // Switching sound on chimes once, so the player hears it is back.
    GameSettings::setSFXOn(!GameSettings::soundOn);
    // Follows the switch because the pictures are chosen from the flag.
    _updateAudioButtons();
}

// Steps the memory class from 64 to 128 to 512 and back to 64. Any other class, such as 256 or
// 1024, also goes to 64, so a device that starts on one of those can't return to it with this
// button.
void Screen_Settings::_cycleGraphicsQuality()
{
    Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
    Torvane::PropertyList quality;
    switch (platform->mMemoryClass) {
    case 128:
        platform->mMemoryClass = 512;
        break;
    case 64:
        platform->mMemoryClass = 128;
        quality.setValueForKey("percent", Torvane::Property(1.0f));
        break;
    default:
        platform->mMemoryClass = 64;
        quality.setValueForKey("percent", Torvane::Property(0.75f));
        break;
    }
    // The step from 128 to 512 sets no percent and sends nothing, so the 1.0 sent on reaching 128
    // stays in force.
    if (quality.keyExists("percent"))
        send(MID_SetQualityPercent, quality);
    // Rebuilt from all four parts, since adding the new class to the old flags would leave the
    // previous class's bit set.
    platform->mPlatformFlags =
        platform->mDisplayClass | platform->mDeviceFamily | platform->mPerformanceClass | platform->mMemoryClass;
    _updateGraphicsButtonText();
    // Comes after the flags are rebuilt, so the textures are loaded with the new class in place.
    GameSettings::loadFluidTextures();
}

// The mode flips even when the button is missing; only the new look and text need the widget.
void Screen_Settings::_toggleMarketingMode()
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_MARKETING));
    GameSettings::marketingMode = !GameSettings::marketingMode;
    if (!button)
        return;
    if (GameSettings::marketingMode) {
        setButtonTextures(button, "/Textures/button_disabled.png", "/Textures/button_disabled_highlight.png");
        setButtonText(button, "Marketing ON!");
    } else {
        setButtonTextures(button, "/Textures/button.png", "/Textures/button_highlight.png");
        setButtonText(button, "Marketing OFF");
    }
}

// Steps through 0, 1, 2 and back to 0, naming the mode just entered. Any other value is left alone
// and the text stays the same.
void Screen_Settings::_cycleDuckLockMode()
{
    const char* text = nullptr;
    switch (GameSettings::duckLockMode) {
    case 0:
        GameSettings::duckLockMode = 1;
        text = "Regular duck lock";
        break;
    case 1:
        GameSettings::duckLockMode = 2;
        text = "Platinum duck lock";
        break;
    case 2:
        GameSettings::duckLockMode = 0;
        text = "Normal mode";
        break;
    default:
        return;
    }
    if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_DUCK_LOCK)))
        setButtonText(button, text);
}

void Screen_Settings::backKeyPressed()
{
    // The back button and the back key both end up here. A second press during the fade is
    // ignored, so the main menu isn't requested twice.
    if (mLeaving)
        return;
    mLeaving = true;
    GameSettings::goMainMenu(false);
    commitWithStandardFade();
}

// Takes the arguments of the shared interface but uses neither: it asks the host for the store
// page and pushes no screen.
void Screen_Settings::goUpsell(Torvane::PropertyList, bool)
{
    Torvane::PropertyList store;
    store.setValueForKey("skipSKStore", Torvane::Property(1));
    send(MID_OpenFullVersionStorePage, store);
}

// Pushes on top without popping, so the settings stay underneath, and commits without the standard
// fade.
void Screen_Settings::goKorrinUpsell(Torvane::PropertyList properties)
{
    Torvane::ScreenManager::pushScreen(ST_KorrinUpsell, properties);
    Torvane::ScreenManager::commitScreenChanges();
}

// Works like goKorrinUpsell, passing the caller's properties on to the new screen.
void Screen_Settings::goTillowmere2Upsell(Torvane::PropertyList properties)
{
    Torvane::ScreenManager::pushScreen(ST_UpsellTillowmere2, properties);
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace Rururuvo
