/*
 * Sets up the title screen, which runs in one of two modes. With "FirstLoad" among its properties,
 * enter() queues nine boot steps and update() works through them until mLoadingDone is set;
 * otherwise _goEnter() is called at once and update() goes straight to the menu's frame.
 * loadPropertyList() has to run before enter(), which reads the flag it sets. Part of the boot
 * state is static because the queued steps are static functions that are handed no screen. Leaving
 * or covering the screen hides its ad zones, and regaining the top shows them again.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Text/TextManager.h"

namespace Rururuvo {

using namespace MainMenuSupport;

// The boot loads these in this order, one per frame. _atlasLoaded() finds the row again by
// comparing the path, and fetches the atlas texture at once where the flag is true. ATLAS_COUNT
// has to grow with the table; if it were larger than the number of rows, the rest would hold null
// paths.
const Screen_MainMenu::AtlasEntry Screen_MainMenu::mAtlasesToLoad[ATLAS_COUNT] = {
    {"/Textures/new_particle_atlas.imagelist", false},
    {"/Textures/ui_atlas.imagelist", true},
    {"/Textures/objects.imagelist", false},
    {"/Textures/splash_screen.imagelist", true},
    {"/Textures/collectibles.imagelist", false},
    {"/Textures/collectible_screen.imagelist", false},
    {"/Textures/collectible_wall.imagelist", false},
    {"/Textures/pobble.imagelist", true},
    {"/Textures/pobble_level.imagelist", false},
    {"/Textures/achievements_atlas.imagelist", false},
    {"/Textures/vintrope.imagelist", false},
    {"/Textures/settings.imagelist", false},
    {"/Textures/duckies.imagelist", false},
    {"/Textures/mystery_atlas.imagelist", false},
    {"/Textures/ui_mystery_atlas.imagelist", false},
    {"/Textures/Languages.imagelist", false},
    {"/Textures/world_select_atlas_lite.imagelist", false},
    {"/Textures/calendar_level_icons.imagelist", false},
    {"/Textures/upsell_atlas_lite.imagelist", false},
};
int Screen_MainMenu::mAtlasesToLoadCount = ATLAS_COUNT;
int Screen_MainMenu::mCurrentAtlas = 0;
int Screen_MainMenu::mNumUpdateSteps = 0;
bool Screen_MainMenu::mGotNumUpdateSteps = false;
int Screen_MainMenu::mLoadingAlpha = 255;
bool Screen_MainMenu::sBootFinished = false;
bool Screen_MainMenu::sGameLoadedAnnounced = false;
const Torvane::Language Screen_MainMenu::mLanguageList[LANGUAGE_COUNT] = {
    Torvane::LANGUAGE_ENGLISH_NTSC,        Torvane::LANGUAGE_FRENCH_NTSC,    Torvane::LANGUAGE_ITALIAN,
    Torvane::LANGUAGE_GERMAN,              Torvane::LANGUAGE_SPANISH_NTSC,   Torvane::LANGUAGE_JAPANESE,
    Torvane::LANGUAGE_KOREAN,              Torvane::LANGUAGE_CHINESE_SIMPLIFIED,
    Torvane::LANGUAGE_CHINESE_TRADITIONAL, Torvane::LANGUAGE_RUSSIAN,
};
const int Screen_MainMenu::MELODY[6] = {4, 1, 1, 2, 4, 3};
const int Screen_MainMenu::CHEAT[10] = {3, 1, 4, 1, 0, 2, 5, 0, 4, 2};
// A developer's knock on the television and the title; the television
// reacts on finger-down, so each tap on it is recorded twice (press and
// release). The trigger closes the sequence.
const int Screen_MainMenu::DEBUG_ORDER[10] = {50 - 1000, 50 - 1000, 52 - 1000, 50 - 1000, 50 - 1000,
                                              52 - 1000, 52 - 1000, 50 - 1000, 50 - 1000, 202 - 1000};

Screen_MainMenu::Screen_MainMenu()
    : VLScreen(ST_MainMenu), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mPlatformRequestsSent(false),
      mFirstLoad(false), mPobbleActor(nullptr), mNumPackIcons(0), mNoteParticles(nullptr), mTitlePopTimer(0.0f),
      mBounceCurveLoaded(false), mThemeCooldown(0.0f), mCurtainAmount(0.0f), mCurtainSpeed(0.0f),
      mCurtainDirection(0), mCurrentLoadStep(0), mLoadProgress(0), mLoadProgressTotal(0), mButtonLockTimer(0.0f),
      mLoadingDone(false), mNetworkCheckSent(false), mNoteInput(5), mSecretSequence(0), mSecretLevelCountdown(0),
      mSecretLevel(0), mPressHistory(5), mHolidayLights{nullptr, nullptr}, mHolidayTheme(false), mTVSprite(nullptr),
      mTVAnimationPending(false), mTVAnimationTimer(0.0f), mRewardPromptOpen(false), mAdZonePollTimer(0.0f),
      mRewardZoneTime(-1.0f), mRewardZoneViewLogged(false), mGameLoadedAnnounced(false), mCovered(false)
{
    mWaitingForNetwork = false;
    // Ten is the length of CHEAT and DEBUG_ORDER, the longest of the sequences; a shorter buffer
    // could not hold either of them whole.
    mNoteInput.setCapacity(10);
    mPressHistory.setCapacity(10);
}

Screen_MainMenu::~Screen_MainMenu()
{
    // The constructor sets these four pointers to null, so deleting them is fine even if the boot
    // never got as far as creating them. mPobbleActor is not deleted here: the boot creates the
    // character through the CharacterManager.
    delete mNoteParticles;
    delete mTVSprite;
    delete mHolidayLights[0];
    delete mHolidayLights[1];
}

void Screen_MainMenu::resetStatics()
{
    // A new static that changes at run time needs its line here too, or its value carries over
    // into the next run.
    mAtlasesToLoadCount = ATLAS_COUNT;
    mCurrentAtlas = 0;
    mNumUpdateSteps = 0;
    mGotNumUpdateSteps = false;
    mLoadingAlpha = 255;
    sBootFinished = false;
    sGameLoadedAnnounced = false;
}

void Screen_MainMenu::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (properties.keyExists("FirstLoad")) {
        mFirstLoad = true;
        mLoadingDone = false;
        mCurrentAtlas = 0;
        mLoadProgress = 0;
        // The bar's total starts with one unit per atlas, 19 in all. _reportedUpdateSteps() adds
        // the database steps once the host has told their number.
        mLoadProgressTotal = mAtlasesToLoadCount;
        return;
    }
    if (properties.keyExists("ReloadAtlases") && mAtlasesToLoadCount >= 1)
        for (int i = 0; i < mAtlasesToLoadCount; ++i)
            Torvane::TextureManager::getManager()->reloadTextureAtlas(mAtlasesToLoad[i].path,
                                                                      Torvane::SharedPtr<Torvane::Callback>());
    // Without "FirstLoad" nothing is left to load, and update() goes to the menu's frame from the
    // start.
    mLoadingDone = true;
}

void Screen_MainMenu::enter()
{
    send(MID_LogAnalyticsEvent,
         list({{"Event", Torvane::Property("ScreenEvent")}, {"ScreenEnter", Torvane::Property("Screen_MainMenu")}}));

    std::string theme;
    // A missing or empty entry leaves the suffix that is already set.
    if (playerDataText("ThemeSuffix", theme) && !theme.empty())
        GameSettings::themeSuffix = theme;

    if (mFirstLoad) {
        mCurrentLoadStep = 0;
        mLoadingAlpha = 255;
        // The order counts: the database is brought up to date before the achievements are read
        // from it, and the fade of the progress bar comes last. Each step is called once per frame
        // until it reports that it is done.
        for (void (*step)(void*) : {&_updateDatabase, &_loadAtlases, &_loadPobble, &_loadAchievementsFromDB,
                                    &_loadAchievements, &_loadFonts, &_loadFluidTextures, &_loadSounds, &_loadOutro})
            mLoadSteps.push_back(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(step)));
        // Taken at the first start only, so that a later entry, when the player may have picked
        // another language, does not overwrite it.
        GameSettings::systemLanguage = Torvane::TextManager::mCurrentLanguage;
    } else {
        _goEnter();
    }

    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // The curtain is 1.4 screens wide and 1.2 high. Closed, it reaches from -0.2 to 1.2 across and
    // from -0.1 to 1.1 down, so its edges stay out of sight; open, it begins at 1.2, beyond the
    // right edge.
    mCurtainOpenPos = Torvane::Vector2(1.2f * screen.x, -0.1f * screen.y);
    mCurtainClosedPos = Torvane::Vector2(-0.2f * screen.x, -0.1f * screen.y);
    if (mFirstLoad) {
        mCurtain.init(1.4f * screen.x, 1.2f * screen.y, 9, 12, mCurtainClosedPos, 1.0f, 1.0f);
    } else {
        mCurtain.init(1.4f * screen.x, 1.2f * screen.y, 9, 12, mCurtainOpenPos, 1.0f, 0.1f);
        mRewardZoneTime = 0.0f;
        send(MID_ShowAdZone, list({{"zone", Torvane::Property(3)}}));
    }
    mCurtain.setTexture(Torvane::TextureManager::getManager()->getTexture(
        "/Textures/shower_curtain_01.png", Torvane::SharedPtr<Torvane::Callback>(),
        Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false));
    mCurtainDirection = 0;

    if (mFirstLoad) {
        // Thirty steps of 1/30 give the curtain one second of movement before it is first shown,
        // so that it can settle.
        for (int i = 0; i < 30; ++i)
            mCurtain.update(CURTAIN_STEP);
        // Both sides are derived from the screen width, which keeps the bar's proportions on any
        // display: at a width of 1000 it measures 400 by about 139. The widget manager holds the
        // bar until _finishBoot() destroys it.
        auto* bar = new Torvane::Widget_ProgressBar(
            PROGRESS_BAR_ID, Torvane::Vector2(0.5f * screen.x, 0.6875f * screen.y),
            Torvane::Vector2(0.4f * screen.x, 0.4f * screen.x * 0.34765625f),
            Torvane::TextureManager::getManager()->getTexture("/Textures/ui_progress_bar_bg.png",
                                                              Torvane::SharedPtr<Torvane::Callback>(),
                                                              Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false),
            Torvane::TextureManager::getManager()->getTexture("/Textures/ui_progress_bar_fg.png",
                                                              Torvane::SharedPtr<Torvane::Callback>(),
                                                              Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false),
            0.0f, Torvane::Widget_ProgressBar::FM_CROP);
        bar->updateValue(0.0f);
        mWidgetMgr->addWidget(bar, 0);
    }

    mLogoTexture = Torvane::TextureManager::getManager()->getTexture(
        "/Textures/ombrel_mobile.png", Torvane::SharedPtr<Torvane::Callback>(),
        Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    mRewardZoneViewLogged = false;
    // Counts the menu entries down and stops at 0.
    if (GameSettings::menuEntriesUntilPopup > 0)
        --GameSettings::menuEntriesUntilPopup;
}

void Screen_MainMenu::update(float elapsed, bool isTop)
{
    // A screen lying on top halts the boot as well as the menu, since the boot steps are run from
    // here.
    if (!isTop)
        return;
    if (!mLoadingDone)
        _runBootFrame();
    else
        _updateMenu(elapsed);
}

void Screen_MainMenu::_hideAdZones(bool hidePromotion)
{
    send(MID_HideAdZone, list({{"zone", Torvane::Property(2)}}));
    send(MID_HideAdZone, list({{"zone", Torvane::Property(3)}}));
    mCovered = true;
    if (hidePromotion)
        GameSettings::hideIAPADBanners();
}

void Screen_MainMenu::exit()
{
    _hideAdZones(true);
}

void Screen_MainMenu::beingStacked()
{
    // A touch begun here may end on the screen above, so it is dropped now instead of staying
    // held.
    mWidgetMgr->_clearFingers();
    _hideAdZones(false);
}

void Screen_MainMenu::regainedTop()
{
    mCovered = false;
    // Zone 2 comes back only when there are levels in the list, while zone 3 is shown again in any
    // case.
    if (!GameSettings::getLevelList().empty())
        send(MID_ShowAdZone, list({{"zone", Torvane::Property(2)}}));
    send(MID_ShowAdZone, list({{"zone", Torvane::Property(3)}}));
    send(MID_ShowAds, list({{"ScreenName", Torvane::Property(static_cast<int>(ST_MainMenu))}}));
}

void Screen_MainMenu::backKeyPressed()
{
    Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    // The key is ignored during the boot, during a transition and while another screen is on top.
    // Otherwise the host is sent a message; no screen is popped here.
    if (!top || top->mName != ST_MainMenu || !mLoadingDone || Torvane::ScreenManager::isTransitioning())
        return;
    send(MID_ExitFromMainMenu);
}

} // namespace Rururuvo
