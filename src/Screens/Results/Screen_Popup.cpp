/*
 * Prepares the results pop-up and handles its entry, its departure and being covered by another
 * screen. loadPropertyList copies the result into members and picks the layout, and that layout
 * then decides the character, the curtains, the widget file and whether a jingle plays. enter
 * builds particles, widgets and curtains from those members, so the properties have to be loaded
 * before it runs. beingStacked and regainedTop work as a pair around a screen on top, sharing the
 * draw and update flags and the result sound.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Screens/Base/HostMessage.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Message.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"

namespace Rururuvo {

// Shared by all pop-ups, so it outlives each of them until resetStatics puts it back to 0.
int Screen_Popup::m_CurrentWinterCurtainID = 0;

namespace {

const int kResultJingleGroup = 121;
const int kMysteryJingleGroup = 295;
// Compared with mDeviceFamily in enter to choose between the two sets of particle odds.
const uint32_t kTabletFamily = 16384;

// An absent key gives the fallback, so callers pass the member's present value to leave it
// unchanged. A present key counts as true for any non-zero integer.
bool flag(const Torvane::PropertyList& properties, const char* key, bool fallback)
{
    const Torvane::Property* value = properties.getValueForKey(key);
    return value ? value->asInt() != 0 : fallback;
}

} // namespace

// An mChallengeID of -1 means no challenge. Later tests ask for >= 0, so 0 is a real challenge.
// mLevelChangeIssued starts out true because no level change is due until _exitToLevel clears it.
Screen_Popup::Screen_Popup()
    : VLScreen(ST_Popup), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mPlayTime(-1.0f), mParTime(-1.0f),
      mIsHiScore(false), mStars(-1), mNewStars(0),
      mDrops(-1), mCollectibleID(-1), mIsNewCollectible(false), mCollectibleAlert(false), mTolvekCollectible(false),
      mChallengeID(-1), mMessageColor(0, 0, 0, 255), mCollectibleTextColor(0, 0, 0, 255), mMessageTimer(0.0f),
      mMessageIndex(0), mFadeLastMessage(false), mCurtainRate(0.0f), mCurtainDuration(0.15f), mNumCurtains(1),
      mPopDelay(0.0f), mExitLeft(false), mScoreCounter(-1), mScoreTarget(0), mPreloadStarted(false),
      mLayout(LAYOUT_STANDARD), mState(0), mStateTimer(0.0f), mIsExiting(false), mExitCurtainStarted(false),
      mLevelReady(false), mReplayRequested(false), mLevelChangeIssued(true), mCollectibleGlowAngle(0.0f),
      mCharacter(nullptr), mCharacterColor(0, 0, 0, 0), mShadeAlpha(0.0f), mShowLikeWidgets(true), mUserLikes(false),
      mLightingColor(0, 0, 0, 255), mSpotlightTimer(0.0f), mLightingDrawColor(0, 0, 0, 0), mCurvesLoaded(0),
      mSteamOdds(3), mGlowOdds(8), mIsBonusLevel(false), mIsMysteryLevel(false), mAttemptPackUnlock(true),
      mDrawEnabled(true), mUpdateEnabled(true), mShowAdsPending(false), mStarType(0), mMysteryStars(-1),
      mMysteryCounterColor(0, 0, 0, 255), mMysteryCounterScale(0.0f), mTotalMysteryStars(0), mHasNewStars(false),
      mTimeSinceEnter(0.0f), mCurtainOnly(false), mRestartChallengePending(false), mHasPlayTime(false),
      mHasParTime(false), mMessageShown(-1), mIdleStarted(false), mPopIssued(false)
{
    // Hands out the address of a member, which ties the mapping to this object's lifetime.
    Torvane::ValueTweaker::mapTweakableValue("CURTAIN_DURATION", &mCurtainDuration, this);
    _setupRenderTextureBuffer();
}

Screen_Popup::~Screen_Popup()
{
    // The mapping made in the constructor points into this object, so it has to go before the
    // object does.
    Torvane::ValueTweaker::removeMappingsForOwner(this);
}

void Screen_Popup::resetStatics()
{
    m_CurrentWinterCurtainID = 0;
}

// Makes a texture of half the screen's pixel size in each direction. The screen size is cut to a
// whole number before scaling, and the halving is an integer division: a width of 375.5 at scale 1
// becomes 375 and then 187, while at scale 2 it becomes 750 and then 375.
void Screen_Popup::_setupRenderTextureBuffer()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float scale = Torvane::PlatformManager::getInstancePtr()->mContentScale;
    const auto width = static_cast<unsigned int>(scale * static_cast<float>(static_cast<int>(screen.x))) / 2;
    const auto height = static_cast<unsigned int>(scale * static_cast<float>(static_cast<int>(screen.y))) / 2;
    Torvane::TextureSettings settings;
    settings.premultiplyAlpha = false;
    settings.greyscale = false;
    settings.alphaScale = 1.0f;
    settings.minFilter = GL_LINEAR;
    settings.magFilter = GL_LINEAR;
    settings.wrapU = GL_CLAMP_TO_EDGE;
    settings.wrapV = GL_CLAMP_TO_EDGE;
    settings.alwaysInMemory = false;
    mRenderTexture = Torvane::SharedPtr<Torvane::RenderTexture2D>(
        new Torvane::RenderTexture2D(width, height, settings, Torvane::RenderTexture2D::BF_RGBA8888));
}

void Screen_Popup::recreateGraphicsContext()
{
    // Has to happen before the setup call, which overwrites the pointer and with it this object's
    // hold on the old texture.
    if (mRenderTexture)
        mRenderTexture->invalidate();
    _setupRenderTextureBuffer();
}

Torvane::SharedPtr<Torvane::Texture> Screen_Popup::_texture(const std::string& name)
{
    return Torvane::TextureManager::getManager()->getTexture(
        name, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

void Screen_Popup::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Must come before the jingle request, which depends on the mIsBonusLevel and mLayout values
    // read here.
    _readResultKeys(properties);
    const Torvane::Property* soundIndex = properties.getValueForKey("SoundIndex");
    // The 0 for a missing key is only a filler. The separate flag lets chooseJingle tell it from a
    // real index of 0.
    _requestJingle(soundIndex != nullptr, soundIndex ? soundIndex->asInt() : 0);
    // The music stops even when no jingle was chosen.
    Torvane::SoundManager::getInstancePtr()->stopMusic();
}

// A missing key leaves its member as it was, so the constructor's defaults stand for whatever the
// result does not carry.
void Screen_Popup::_readResultKeys(const Torvane::PropertyList& properties)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // The presence of a key picks the layout, whatever value it holds, and IsTolvek wins if both
    // are there. With neither, the standard layout and its single curtain stay and no spotlight
    // texture is loaded.
    if (properties.keyExists("IsTolvek")) {
        mLayout = LAYOUT_TOLVEK;
        mCurtainDuration = 0.35f;
        mNumCurtains = 1;
        mSpotlightTexture = _texture("/Textures/tolvek_spotlight.jpg");
        mSpotlightPos = Torvane::Vector2(0.5f * screen.x, 0.69f * screen.y);
        // The width serves for both sides, which keeps the spotlight square on any screen shape.
        mSpotlightSize = Torvane::Vector2(screen.x, screen.x);
    } else if (properties.keyExists("IsMystery")) {
        mLayout = LAYOUT_MYSTERY;
        mNumCurtains = 2;
        mSpotlightTexture = _texture("/Textures/MD_result_spotlight.jpg");
        mSpotlightPos = Torvane::Vector2(0.5f * screen.x, 0.49f * screen.y);
        mSpotlightSize = Torvane::Vector2(0.65f * screen.x, 0.65f * screen.x);
    }
    // touchMoved drags mSpotlightPos around in the Tolvek layout, so the starting place and size
    // are kept separately.
    mSpotlightBasePos = mSpotlightPos;
    mSpotlightBaseSize = mSpotlightSize;

    if (const Torvane::Property* value = properties.getValueForKey("ChallengeID"))
        mChallengeID = value->asInt();
    if (const Torvane::Property* value = properties.getValueForKey("PlayTime")) {
        mPlayTime = value->asFloat();
        mHasPlayTime = true;
    }
    if (const Torvane::Property* value = properties.getValueForKey("ParTime")) {
        mParTime = value->asFloat();
        mHasParTime = true;
    }
    if (const Torvane::Property* value = properties.getValueForKey("Stars"))
        mStars = value->asInt();
    if (const Torvane::Property* value = properties.getValueForKey("NewStars")) {
        mNewStars = value->asInt();
        mHasNewStars = mNewStars >= 1;
    }
    if (const Torvane::Property* value = properties.getValueForKey("Drops"))
        mDrops = value->asInt();
    mIsHiScore = flag(properties, "IsHiScore", mIsHiScore);
    mIsBonusLevel = flag(properties, "IsBonusLevel", mIsBonusLevel);
    // A mystery level of the mystery storyline comes with the key that also
    // picks the mystery layout; a level's mystery side, played in its base
    // level's storyline, with a key of its own.
    for (const char* key : {"IsMystery", "IsMysteryLevel"})
        if (const Torvane::Property* value = properties.getValueForKey(key))
            mIsMysteryLevel = mIsMysteryLevel || value->asInt() == 1;
    if (const Torvane::Property* value = properties.getValueForKey("StarType"))
        mStarType = value->asInt();
    if (const Torvane::Property* value = properties.getValueForKey("MysteryStars"))
        mMysteryStars = value->asInt();
    if (const Torvane::Property* value = properties.getValueForKey("TotalMysteryStars"))
        mTotalMysteryStars = value->asInt();
    // The name, the new flag and the Tolvek flag are read only together with an ID. Without one
    // they are ignored even if present.
    if (const Torvane::Property* value = properties.getValueForKey("CollectibleID")) {
        mCollectibleID = value->asInt();
        mIsNewCollectible = flag(properties, "IsNewCollectible", mIsNewCollectible);
        if (const Torvane::Property* name = properties.getValueForKey("CollectibleName"))
            mCollectibleName = Torvane::TextManager::getString(name->asString());
        // Only the value 1 counts here, while the flag helper would take 2 as true as well.
        if (const Torvane::Property* tolvek = properties.getValueForKey("TolvekCollectible"))
            mTolvekCollectible = tolvek->asInt() == 1;
    }
    mCollectibleAlert = flag(properties, "CollectibleAlert", mCollectibleAlert);
    // Set first so that a missing key means true, even if an earlier load had turned it off.
    mAttemptPackUnlock = true;
    mAttemptPackUnlock = flag(properties, "AttemptPackUnlock", mAttemptPackUnlock);
    mCurtainOnly = flag(properties, "CurtainOnly", mCurtainOnly);
}

// Storylines other than 0 and 2 are settled first: 3 gets the mystery group at index 0, the rest
// no jingle. For 0 and 2 with a sound index and a count of 5, a bonus result takes index 4, an
// ordinary index of 2 stays 2, and an index of 7 or -1 is out of range and is replaced by a random
// one.
Screen_Popup::Jingle Screen_Popup::chooseJingle(int storyline, bool hasSoundIndex, int soundIndex, bool isBonus,
                                                bool isSecret, int count)
{
    Jingle jingle;
    if (storyline != 0 && storyline != 2) {
        if (storyline == 3)
            jingle.group = kMysteryJingleGroup;
        return jingle;
    }
    // An empty group has nothing to pick from.
    if (count <= 0)
        return jingle;
    jingle.group = kResultJingleGroup;
    // Without a sound index the first jingle of the group is used, even on a bonus or secret
    // level.
    if (!hasSoundIndex)
        return jingle;
    jingle.index = isBonus ? count - 1 : soundIndex;
    // A secret level gets a random jingle even when its index is in range, and this overrides the
    // bonus choice too.
    if (jingle.index < 0 || jingle.index >= count || isSecret)
        jingle.index = Torvane::Random::index(count);
    return jingle;
}

void Screen_Popup::_requestJingle(bool hasSoundIndex, int soundIndex)
{
    Torvane::SoundManager* sounds = Torvane::SoundManager::getInstancePtr();
    // The count is that of the ordinary result group. This does no harm to storyline 3, which
    // chooseJingle settles before it looks at the count.
    const Jingle jingle = chooseJingle(GameSettings::currentStoryline, hasSoundIndex, soundIndex, mIsBonusLevel,
                                       GameSettings::currentLevelIsSecret,
                                       sounds->soundCountForGroup(kResultJingleGroup));
    // A group of -1 means that nothing is to be played.
    if (jingle.group < 0 || !GameSettings::musicOn || mLayout == LAYOUT_TOLVEK)
        return;
    // The sound arrives through _gotSE, so mResultSound stays empty until that call.
    sounds->newSoundSpecific(
        jingle.group, jingle.index,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_Popup>(this, &Screen_Popup::_gotSE)),
        Torvane::PropertyList());
}

// A null parameter clears mResultSound, which is why exit, beingStacked and regainedTop test it
// before use.
void Screen_Popup::_gotSE(void* param)
{
    const auto* loaded = static_cast<const Torvane::SoundManager::SoundInstanceLoadedParameters*>(param);
    mResultSound = loaded ? loaded->sound : Torvane::SharedPtr<Torvane::SoundEffectInstance>();
    if (mResultSound)
        mResultSound->play(1.0f);
}

// The challenge matters only to the Tolvek layout, where any id from 0 up selects the challenge
// file. A layout value that is neither Tolvek nor mystery falls back to the standard file.
std::string Screen_Popup::layoutFile(int layout, int challengeId)
{
    if (layout == LAYOUT_TOLVEK)
        return challengeId < 0 ? "/Data/SN_Popup_Tolvek.xml" : "/Data/SN_Popup_TolvekChallenge.xml";
    if (layout == LAYOUT_MYSTERY)
        return "/Data/SN_Popup_Mystery-Lite.xml";
    return "/Data/SN_Popup-Lite.xml";
}

// mLayout and mChallengeID must be settled by now, since they choose the file. Work that needs the
// loaded widgets belongs in _finishedLoadingWidgets, which is called back after the load.
void Screen_Popup::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        layoutFile(mLayout, mChallengeID), mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Popup>(this, &Screen_Popup::_finishedLoadingWidgets)));
}

void Screen_Popup::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_Popup"));
    sendToHost(MID_LogAnalyticsEvent, analytics);
    mTimeSinceEnter = 0.0f;

    _loadCharacter();
    mState = 0;
    _createParticles();
    _buildUI();
    _setUpCurtains();
    _applyPackLook();
    // Comes after _setUpCurtains so that the curtains and the end points of their moves are in
    // place when the transition starts.
    _transitionEnter(mCurtainDuration);

    const bool tablet = Torvane::PlatformManager::getInstancePtr()->mDeviceFamily == kTabletFamily;
    // Both odds double on a tablet, from 3 to 6 and from 8 to 16.
    mSteamOdds = tablet ? 6 : 3;
    mGlowOdds = tablet ? 16 : 8;

    if (!mCurtainOnly) {
        // Adding the counts makes all three checks run. Joining them with a logical or would stop
        // at the first one that reported something.
        const int reported = _checkLevelPackCompletionAchievement() + _check3StarPackAchievement() +
                             _checkCollectibleFoundAchievements();
        mShowAdsPending = reported != 0;
    }
    // Runs for a curtain-only pop-up too, unlike the blocks around it. The flag keeps a second
    // enter from preloading again.
    if (!mPreloadStarted && _hasLevelScreen()) {
        mPreloadStarted = true;
        _levelPreload();
    }
    if (!mCurtainOnly) {
        sendToHost(MID_AnnounceLevelResults, Torvane::PropertyList());
        // The advert message is held back when an achievement was reported just above.
        if (!mShowAdsPending) {
            Torvane::PropertyList ads;
            ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Popup)));
            sendToHost(MID_ShowAds, ads);
        }
    }
}

// A bonus level and the mystery layout leave mCharacter as it was, null by default, so its users
// have to test it.
void Screen_Popup::_loadCharacter()
{
    if (mIsBonusLevel)
        return;
    Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
    if (mLayout == LAYOUT_TOLVEK) {
        // The actor is looked up first and created only when missing, so one left by an earlier
        // result is reused without loading its skeleton again.
        mCharacter = characters->getSkeletonActorWithID(1);
        if (!mCharacter) {
            mCharacter = characters->createSkeletonActorWithID(1);
            if (mCharacter)
                mCharacter->loadSkeletonWithAnimationDescriptions("TOLVEK", "/Skeletons/tolvekNew.skeleton",
                                                                  "/Animations/TolvekNew.xml");
        }
    } else if (mLayout == LAYOUT_STANDARD) {
        // Actor 0 is only borrowed here and never created, so the pointer can stay null.
        mCharacter = characters->getSkeletonActorWithID(0);
    }
}

void Screen_Popup::_createParticles()
{
    mAmbientParticles = std::make_unique<Torvane::ParticleSet>(PARTICLES_PER_SET);
    mEffectParticles = std::make_unique<Torvane::ParticleSet>(PARTICLES_PER_SET);
    mEffectParticles->mIntegrator.mDamping = 0.07f;
    // Without this a second enter would append the whole list again behind the first.
    mParticleTextures.clear();
    // The order of the names fixes the indices in mParticleTextures: 0 to 2 steam, 3 to 9 dust
    // clouds, 10 to 15 pebbles with A and B alternating, then 16 glow, 17 sparkle, 18 yellow star,
    // 19 green star and 20 puff. A name inserted in the middle shifts all those after it.
    std::vector<std::string> names;
    for (int i = 1; i <= 3; ++i)
        names.push_back("/Textures/PARTICLE_BIG_STEAM_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 7; ++i)
        names.push_back("/Textures/particles_dust_cloud_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 3; ++i) {
        names.push_back("/Textures/particles_dust_pebble_A" + std::to_string(i) + ".png");
        names.push_back("/Textures/particles_dust_pebble_B" + std::to_string(i) + ".png");
    }
    for (const char* name : {"/Textures/MD_stage_glow.png", "/Textures/MD_stage_sparkle.png",
                             "/Textures/magic_star_yellow.png", "/Textures/magic_star_green.png",
                             "/Textures/magic_puff.png"})
        names.push_back(name);
    for (const std::string& name : names)
        mParticleTextures.push_back(_texture(name));
}

// The Tolvek layout matches neither branch, so its curtain keeps its default state and its move
// has no end points.
void Screen_Popup::_setUpCurtains()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float w = screen.x;
    const float h = screen.y;
    if (mLayout == LAYOUT_STANDARD) {
        // On a screen 1000 wide the curtain is 1400 wide and goes from x 1200 to x -200. The start
        // point and the spacing of 0.2 are given both here and in the move, and have to agree for
        // the move to begin where the curtain hangs.
        mCurtains[0].init(1.4f * w, h, 9, 12, Torvane::Vector2(1.2f * w, 0.0f), 1.0f, 0.2f);
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.2f * w, 0.0f);
        mCurtainMoves[0].mTo = Torvane::Vector2(-0.2f * w, 0.0f);
        mCurtainMoves[0].mFromSpacing = 0.2f;
        mCurtainMoves[0].mToSpacing = 1.0f;
    } else if (mLayout == LAYOUT_MYSTERY) {
        // On a screen 1000 wide the first curtain goes from x 1250 to 415. The second starts and
        // ends at -250, so only its spacing changes, from 0.1 to 1.0.
        const Torvane::Vector2 starts[2] = {Torvane::Vector2(1.25f * w, 0.0f), Torvane::Vector2(-0.25f * w, 0.0f)};
        const Torvane::Vector2 ends[2] = {Torvane::Vector2(0.415f * w, 0.0f), Torvane::Vector2(-0.25f * w, 0.0f)};
        const float masses[2] = {0.52f, 0.5f};
        for (int i = 0; i < 2; ++i) {
            mCurtains[i].init(0.85f * w, 0.83f * h, 5, 12, starts[i], masses[i], 0.1f);
            mCurtains[i].mVelocityRetention = 0.85f;
            // Scaled by the vertical resolution factor, so that the fall keeps its proportion to
            // the screen.
            mCurtains[i].mGravity = 700.0f * Torvane::ScreenCoord::sResConvert.y;
            mCurtains[i].mTextureRepeat = 5.0f;
            mCurtainMoves[i].mFrom = starts[i];
            mCurtainMoves[i].mTo = ends[i];
            mCurtainMoves[i].mFromSpacing = 0.1f;
            mCurtainMoves[i].mToSpacing = 1.0f;
        }
    }
}

void Screen_Popup::exit()
{
    if (mResultSound)
        mResultSound->stop();
    // The actor belongs to the character manager and outlives the pop-up, so a tint left on it
    // here would show wherever it is used next.
    if (mCharacter)
        mCharacter->setColor(Torvane::Color::White);
    GameSettings::hideIAPADBanners();
}

void Screen_Popup::beingStacked()
{
    VLScreen::beingStacked();
    // A results pop-up freezes and disappears under the screen stacked on
    // it; a curtain goes on covering the level change.
    mDrawEnabled = mUpdateEnabled = mCurtainOnly;
    // Only stopped, not released, because regainedTop plays the same instance again.
    if (mResultSound)
        mResultSound->stop();
}

void Screen_Popup::regainedTop()
{
    // Undoes what beingStacked set, whether or not the pop-up is curtain-only.
    mDrawEnabled = mUpdateEnabled = true;
    Torvane::SoundManager* sounds = Torvane::SoundManager::getInstancePtr();
    // The music is paused before the jingle plays again, so that the two do not overlap.
    sounds->pauseMusic();
    if (mResultSound)
        mResultSound->play(1.0f);
    // A challenge result goes further and stops the music. The restart itself is only noted in a
    // flag here, not carried out.
    if (mChallengeID >= 0) {
        if (sounds->isMusicPlaying())
            sounds->stopMusic();
        mRestartChallengePending = true;
    }
    // Follows the same rule as enter: no advert message while mShowAdsPending is set.
    if (!mShowAdsPending) {
        Torvane::PropertyList ads;
        ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Popup)));
        sendToHost(MID_ShowAds, ads);
    }
}

} // namespace Rururuvo
