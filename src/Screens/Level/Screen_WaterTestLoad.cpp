/*
 * Brings a level onto the screen and takes it down again. enter loads textures and starts the
 * widget layout, while loadLevel resets the run, prepares a new world and starts its load. Both
 * loads finish through callbacks, so _loadLevelPart2 runs the final step only if the widgets are
 * ready by then. It may also be parked by mHoldWorldLoad and resumed by _releaseHeldWorldLoad, or
 * set a flag that the failed-load exit later clears. exit undoes the device-wide settings made for
 * the level.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/World.h"

namespace Rururuvo {

namespace {

using Torvane::SharedPtr;
using Torvane::Texture;

// One row per goal kind, with the empty, filled and lost picture in that order. The row number is
// the kind, so the NO_TEX rows for kinds 2 and 4 must stay to keep the later ones in place.
const char* const kDuckIcons[LevelScreenRules::kDuckKindCount][3] = {
    {"/Textures/ducky_steam_empty_hud.png", "/Textures/ducky_steam_filled.png", "/Textures/hud_skull.png"},
    {"/Textures/ducky_duck_empty_hud.png", "/Textures/ducky_duck_filled.png", "/Textures/hud_skull.png"},
    {"/Textures/NO_TEX.png", "/Textures/NO_TEX.png", "/Textures/NO_TEX.png"},
    {"/Textures/ducky_tolvek_empty_hud.png", "/Textures/ducky_tolvek_filled.png", "/Textures/hud_skull.png"},
    {"/Textures/NO_TEX.png", "/Textures/NO_TEX.png", "/Textures/NO_TEX.png"},
    {"/Textures/ducky_mega_hud_empty.png", "/Textures/ducky_mega_hud_filled.png", "/Textures/hud_skull.png"},
    {"/Textures/ducky_baby_hud_empty.png", "/Textures/ducky_baby_hud_filled.png", "/Textures/hud_skull.png"},
    {"/Textures/ducky_teleport_hud_empty.png", "/Textures/ducky_teleport_hud_filled.png",
     "/Textures/ducky_hud_skull.png"},
};

// The game's "something went wrong" message, as the sharing pop-up shows it.
const int kLoadFailedDialogue = 17;

SharedPtr<Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PlatformPolicy(0), false);
}

// A key that is present counts as true only if its value is 1; 0 or 2 both give false. The
// fallback applies only when the key is missing.
bool flagProperty(const Torvane::PropertyList& properties, const char* key, bool fallback)
{
    const Torvane::Property* value = properties.getValueForKey(key);
    return value ? value->asInt() == 1 : fallback;
}

} // namespace

// Resets the state of the last run, builds a new world, fills in its settings and starts the load.
// The level's properties are not known when this returns; they are read in _loadLevelPart2.
void Screen_WaterTest::loadLevel(const std::string& levelName, const std::string& metaFile)
{
    // A replay is not counted as a new start of the level.
    if (!mReplayPending)
        GameSettings::levelStarted();
    mLevelName = levelName;

    mLossHandled = false;
    mWinReportPending = false;
    mLevelEnded = false;
    mCharacterFocusDone = false;
    mAllDucksFlag = false;
    mNoStars = false;
    mLeaveRequested = false;
    mCameraHeldOnFocus = false;
    mWinCelebrationStarted = false;
    mShowBlocksInput = false;
    mBlockTouchesWhileCameraMoves = true;
    // These two are the counts _updateDuckSlots compares with, so they have to start at 0 along
    // with the new world.
    mDucksCollected = 0;
    mDucksLost = 0;
    mPlatinumShowStep = 0;
    mEndTimer = 0.0f;
    mTitleTimer = 0.0f;
    mFocusTimer = 0.0f;
    mCollectibleFlyTimer = 0.0f;

    mWorld = new World(0.8f, LevelScreenRules::gridCellsAcross(Torvane::ScreenCoord::sScreenSize));
    // Both callbacks point back at this screen and are hooked up before the load begins.
    mWorld->mBombCallback = SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_WaterTest>(this, &Screen_WaterTest::_bombCallback));
    mWorld->mCollectibleCallback = SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_WaterTest>(this, &Screen_WaterTest::_collectibleCallback));

    for (const char* path : {"/Textures/dirt.jpg", "/Textures/rock.jpg", "/Textures/rock_hilight.jpg",
                             "/Textures/rock_shadow.jpg"})
        mWorld->mGroundTextures.push_back(texture(path));
    for (const char* path : {"/Textures/ALGAE_S4_1.png", "/Textures/ALGAE_S4_2.png", "/Textures/ALGAE_S4_3.png"})
        mWorld->mAlgaeTextures.push_back(texture(path));
    mWorld->mBackgroundTexture = texture("/Textures/bg_tile.jpg");
    mWorld->mWaterBackgroundTexture = texture("/Textures/bg_tile_bright.jpg");
    if (GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY)
        mWorld->mBackgroundOverlayTexture = texture("/Textures/MD_stars_level_tile.jpg");

    if (!mLevelRequirements.empty())
        mWorld->setLevelRequirements(mLevelRequirements);
    if (GameSettings::currentLevelChallengeID >= 0)
        mWorld->mChallengeMode = true;
    // Mode 2 forces the lock on and mode 1 forces it off, whatever the run is. Mode 0 follows
    // mPlatinumRun, and other values leave the world's own setting.
    if (GameSettings::duckLockMode == 2)
        mWorld->mDuckLock = true;
    else if (GameSettings::duckLockMode == 1)
        mWorld->mDuckLock = false;
    else if (GameSettings::duckLockMode == 0)
        mWorld->mDuckLock = mPlatinumRun;

    SharedPtr<Torvane::Callback> loaded(
        new Torvane::MemberCallback<Screen_WaterTest>(this, &Screen_WaterTest::_loadLevelPart2));
    // A meta file name of fewer than two characters counts as none. The callback may run before
    // loadLevel returns, so all settings of the world belong above this call.
    if (metaFile.size() < 2)
        mWorld->loadLevel(levelName, loaded);
    else
        mWorld->loadLevel(levelName, metaFile, loaded);

    _sendMessage(MID_RequestBannerHeight, Torvane::PropertyList());
}

// Second half of loading, run when the world reports back. The order matters: first the hold, then
// the failure check, and only then is anything read from the world.
void Screen_WaterTest::_loadLevelPart2(void*)
{
    // Only notes that the world has reported. _releaseHeldWorldLoad calls this function again once
    // the hold is lifted.
    if (mHoldWorldLoad) {
        mWorldLoadHeld = true;
        return;
    }
    // The world may report from inside the screen manager's own push; the
    // way out is taken from the next frame.
    if (mWorld->mLoadFailed) {
        mLoadFailedPending = true;
        return;
    }
    // The time of the run just ended is added to the session before the clock restarts: 40 s so
    // far plus a run of 25 s gives 65 s.
    mSessionPlayTime += mPlayTime;
    mPlayTime = 0.0f;
    mPobble = mWorld->mCharacter;
    mPromoTilt = false;
    mIsBonusLevel = false;
    mIsMysteryLevel = false;

    const Torvane::PropertyList& properties = mWorld->mLevelProperties;
    const bool bonusKey = properties.keyExists("BonusLevel");
    if (bonusKey) {
        mIsBonusLevel = flagProperty(properties, "BonusLevel", false);
        const Torvane::Property* timer = properties.getValueForKey("BonusTimer");
        // A bonus level without a BonusTimer gets 10.
        mBonusTimer = timer ? timer->asInt() : 10;
        if (mIsBonusLevel && !mIsMysteryLevel)
            _setUpTiltPrompt();
    } else if (mWidgetsLoaded) {
        // A level with no BonusLevel key may follow one that had the prompt up, so its labels are
        // hidden here.
        _showWidget(15, false);
        _showWidget(30, false);
    }

    Torvane::PropertyList idle;
    // Tilting involves no touches, so the device would take the player for idle and dim the
    // screen. exit sends 0 to turn the idle timer back on.
    idle.setValueForKey("isDisabled", Torvane::Property(mIsBonusLevel && !mIsMysteryLevel ? 1 : 0));
    _sendMessage(MID_SetIdleTimerDisabled, idle);

    _readLevelProperties();

    mLevelLoaded = true;
    // If the widgets are not there yet, mLevelLoaded records that the world's part is done.
    if (mWidgetsLoaded)
        _finalLoadStep();
}

// Gives up on the level: the run is frozen and marked as ended, the screen stack is rebuilt from
// nothing, and an error dialogue goes on top.
void Screen_WaterTest::_leaveAfterFailedLoad()
{
    // The world has logged the file and the reason; nothing of this level is
    // played or stored, and the player chooses again.
    Torvane::Logger::printf("Game", Torvane::Logger::SEVERITY_ERROR, "level %s did not load; back to the chooser\n",
                            mLevelName.c_str());
    mLoadFailedPending = false;
    mFrozen = true;
    mLevelEnded = true;
    // The order of the pushes sets the stack: the chooser goes below and the dialogue above it.
    // One commit at the end applies all of it with a single fade.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(Screen_MenuOverlay::leaveDestination());
    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(0));
    dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("WHOOPS")));
    dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("ERROR_OCCURED")));
    dialogue.setValueForKey("ID", Torvane::Property(kLoadFailedDialogue));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    commitWithStandardFade();
}

void Screen_WaterTest::_releaseHeldWorldLoad()
{
    // The hold has to be cleared before the call below, or _loadLevelPart2 would park itself
    // again.
    mHoldWorldLoad = false;
    if (mWorldLoadHeld) {
        mWorldLoadHeld = false;
        _loadLevelPart2(nullptr);
    }
}

// Creates the prompt sprite once and reuses it afterwards, only restarting its animation. It sits
// at widget 14, or at the middle of the screen if that widget does not exist.
void Screen_WaterTest::_setUpTiltPrompt()
{
    if (!mTiltPrompt) {
        Torvane::Vector2 position = Torvane::ScreenCoord::sScreenSize * 0.5f;
        if (Torvane::Widget* anchor = _widget(14))
            position = anchor->getLocalPosition();
        mTiltPrompt = new Torvane::Sprite("tiltPrompt", position, 0.0f, Torvane::Vector2(1.0f, 1.0f), 0);
        mTiltPrompt->loadFromXML("/Sprites/tilt_prompt.sprite", SharedPtr<Torvane::Callback>());
    }
    mTiltPrompt->playAnimation("IDLE");
    if (mWidgetsLoaded) {
        _showWidget(15, true);
        if (!GameSettings::promotionSuffix.empty())
            _showWidget(30, true);
    }
    // While this is set, accelerometerChanged drops its readings and _dig delivers no finger to
    // the world.
    mTiltPromptShown = true;
    // Feeds into _titleCardDuration, so a promotion can change how long the title card stays.
    if (!GameSettings::promotionSuffix.empty())
        mPromoTilt = true;
}

void Screen_WaterTest::_readLevelProperties()
{
    const Torvane::PropertyList& properties = mWorld->mLevelProperties;
    mShowTopEdge = flagProperty(properties, "ShowTopEdge", false);
    mShowBottomEdge = flagProperty(properties, "ShowBottomEdge", true);
    // The three world settings below are written only when the level names them; otherwise the
    // world keeps its own values. The screen's own flags get a fixed fallback instead.
    if (properties.keyExists("WaterTurnsIntoMud"))
        mWorld->mFluidRuleFlags.waterTurnsIntoMud = flagProperty(properties, "WaterTurnsIntoMud", false);
    if (properties.keyExists("CementEnabled"))
        mWorld->mFluidRuleFlags.cementEnabled = flagProperty(properties, "CementEnabled", false);
    if (properties.keyExists("LegacyBalloonAlgaeCollisions"))
        mWorld->mLegacyBalloonAlgaeCollisions = flagProperty(properties, "LegacyBalloonAlgaeCollisions", false);
    // A MysteryLevel key overrides the bonus flag: 1 sets both flags and 0 clears both. That is
    // why timed bonus levels are recognised elsewhere by mIsBonusLevel without mIsMysteryLevel.
    mIsMysteryLevel = flagProperty(properties, "MysteryLevel", false);
    if (properties.keyExists("MysteryLevel"))
        mIsBonusLevel = mIsMysteryLevel;
    mHeavyIntro = flagProperty(properties, "HeavyIntro", false);
    const Torvane::Property* speed = properties.getValueForKey("HeavyIntroGameSpeed");
    // Without the key the intro runs at a factor of 1.
    mHeavyIntroGameSpeed = speed ? speed->asFloat() : 1.0f;
}

// Prepares what belongs to the screen rather than to one run: icons, textures, widgets and booking
// state.
void Screen_WaterTest::enter()
{
    Torvane::PropertyList screenEvent;
    screenEvent.setValueForKey("Event", Torvane::Property(std::string("ScreenEvent")));
    screenEvent.setValueForKey("ScreenEnter", Torvane::Property(std::string("Screen_WaterTest")));
    _sendMessage(MID_LogAnalyticsEvent, screenEvent);

    {
        // If the pack has no row, duckSuffix keeps its earlier value.
        Torvane::DatabaseIterator row("DuckTextureSuffix", "LevelPackInfo", "PackName = ?", "",
                                      {Torvane::DatabaseValue(GameSettings::currentLevelPackName)});
        if (row.next())
            GameSettings::duckSuffix = row.getStringAtIndex(0);
    }

    // Emptied first because the vectors are indexed by kind; entering a second time would
    // otherwise append a further set behind the old one.
    mDuckEmptyIcons.clear();
    mDuckFilledIcons.clear();
    mDuckLostIcons.clear();
    for (const auto& icons : kDuckIcons) {
        mDuckEmptyIcons.push_back(texture(icons[0]));
        mDuckFilledIcons.push_back(texture(icons[1]));
        mDuckLostIcons.push_back(texture(icons[2]));
    }
    mEndcapTexture = texture("/Textures/Endcap-01.jpg");
    mEndcapEdgeTexture = texture("/Textures/level_end_cap.jpg");
    mEndcapGradientTexture = texture("/Textures/level_endcap_gradient.png");
    mTeleportGlowTexture = texture("/Textures/ducky_teleport_glow.png");
    mTeleportBurstTexture = texture("/Textures/ducky_teleport_burst.png");
    mMagicStarGreenTexture = texture("/Textures/magic_star_green.png");
    mMagicStarYellowTexture = texture("/Textures/magic_star_yellow.png");

    // Cleared before the new layout is requested, so a slider from an earlier layout is not used
    // meanwhile. _updateZoomSlider and scrollWheel both accept null.
    mZoomSlider = nullptr;
    _buildUI();

    mStepAccumulator = 0.0f;
    mFrozen = false;
    mWinReportPending = false;
    mEndTimer = 0.0f;
    mPendingPlays = 1;
    mRunBooked = false;
    mCollectibleToBook = -1;
    mCollectibleToBookIsFood = false;

    {
        Torvane::DatabaseIterator row("ParTime", "LevelInfo", "Name = ?", "",
                                      {Torvane::DatabaseValue(GameSettings::currentLevelName)});
        if (row.next())
            mParTime = row.getFloatAtIndex(0);
    }
    mMusicFadeIn = false;

    if (GameSettings::currentLevelIsSecret && GameSettings::currentLevelPackName != "LP_BURSTLY_REWARD") {
        // The analytics event is sent only if the achievement call returns true.
        if (Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_SECRET_LEVEL", 100.0f, true)) {
            Torvane::PropertyList achievement;
            achievement.setValueForKey("Event", Torvane::Property(std::string("AchievementEvent")));
            achievement.setValueForKey("Achievement", Torvane::Property(std::string("ACH_SECRET_LEVEL")));
            _sendMessage(MID_LogAnalyticsEvent, achievement);
        }
    }
}

// Picks the layout and loads it, with _finishedLoadingWidgets as the callback. A challenge or the
// storyline can ask for a special layout, and the Tolvek test comes first: a Tolvek challenge
// within the mystery storyline gets the Tolvek layout.
void Screen_WaterTest::_buildUI()
{
    const bool tolvekChallenge = GameSettings::currentLevelChallengeID >= 0 && !GameSettings::currentLevelIsMyst;
    const bool mysteryChallenge = GameSettings::currentLevelChallengeID >= 0 && GameSettings::currentLevelIsMyst;
    const char* layout = "/Data/SN_Game.xml";
    if (GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK || tolvekChallenge)
        layout = "/Data/SN_Game_Tolvek.xml";
    else if (GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY || mysteryChallenge)
        layout = "/Data/SN_Game_Mystery.xml";
    Torvane::WidgetHelper::loadWidgetsXML(
        layout, mWidgetMgr,
        SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_WaterTest>(this, &Screen_WaterTest::_finishedLoadingWidgets)));
}

void Screen_WaterTest::exit()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (sound->isMusicPlaying())
        sound->stopMusic();
    // Puts the volume back to full for the next screen, but leaves it alone if the player has
    // music off.
    if (GameSettings::musicOn)
        sound->setMusicVolume(1.0f);
    // Timed bonus levels are played by tilting the device, so free rotation is given back on the
    // way out.
    if (mIsBonusLevel && !mIsMysteryLevel)
        GameSettings::AllowDeviceRotation = true;
    Torvane::PropertyList idle;
    idle.setValueForKey("isDisabled", Torvane::Property(0));
    _sendMessage(MID_SetIdleTimerDisabled, idle);
    Torvane::PushCommand::Get()->ResumeNotifications();
}

void Screen_WaterTest::recreateGraphicsContext()
{
    // The graphics context can be rebuilt while no world exists yet, so null is a normal case
    // here.
    if (mWorld)
        mWorld->recreateGraphicsContext();
}

} // namespace Rururuvo
