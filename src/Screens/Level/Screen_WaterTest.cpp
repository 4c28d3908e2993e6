/*
 * Sets up a level screen, starts its load from the start parameters and books what the player did
 * into the player database. loadPropertyList drives the start: camera first, then the level's
 * parameters, then one counted play, then the load. Later, preloadLevel gathers the run's counters
 * into a result and _bookRun hands it on; mBookingRun, mRunBooked and the pending counts together
 * keep one run from being counted twice. Small helpers at the end reach widgets by id and
 * broadcast messages.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/ProgressBookings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Screens/Choosers/PackGreyscaleLook.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"
#include "Utilities/Utilities.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"

#include <cstdio>

namespace Rururuvo {

namespace {

// The camera until the start parameters bring their own. 16 by 24 has the shape of a 320 by 480
// screen; without a CameraSize key it is not fitted to the real one.
const Torvane::Vector2 kStartCameraPosition(32.0f, 48.0f);
const Torvane::Vector2 kStartCameraSize(16.0f, 24.0f);

// A mystery level with a challenge ID does not count as a challenge here, so preloadLevel books it
// as a level.
bool onTolvekChallenge()
{
    return GameSettings::currentLevelChallengeID >= 0 && !GameSettings::currentLevelIsMyst;
}

} // namespace

// The world, the transition and the tilt prompt start as null. mLoadFinished starts true while the
// other two flags read by finishedLoading start false, so a fresh screen does not report itself as
// loaded.
Screen_WaterTest::Screen_WaterTest()
    : VLScreen(ST_WaterTest), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mInteractive(1),
      mStepAccumulator(0.0f), mGameSpeed(1.0f), mWorld(nullptr), mLeaveTimer(0.0f), mReplayPending(false),
      mPackEndPending(false), mNextLevelPending(false), mDucksCollected(0), mDucksLost(0), mStars(0), mBestScore(0),
      mShowTopEdge(false), mShowBottomEdge(true), mCameFromEditor(false), mPlatinumRun(false), mZoomSlider(nullptr),
      mTitleTimer(0.0f), mPlayTime(0.0f), mSessionPlayTime(0.0f), mParTime(-1.0f), mCurrentCollectible(-1),
      mCollectibleFound(false), mCollectibleShown(false), mTolvekCollectible(false), mPendingPlays(0),
      mRunBooked(false), mPendingFinishes(0), mRetryCount(0), mCamera(nullptr), mCameraController(nullptr), mPobble(nullptr),
      mTransition(nullptr), mTransitionCovered(false), mLevelLoaded(false), mWidgetsLoaded(false),
      mFinalStepDone(false), mLoadFinished(true), mIsDrawPause(false), mIsBonusLevel(false), mIsMysteryLevel(false),
      mHeavyIntro(false), mHeavyIntroGameSpeed(1.0f), mLeaveRequested(false), mBonusTimer(0), mTiltPrompt(nullptr),
      mTiltPromptShown(false), mPromoTilt(false), mSkipIntro(false), mCharacterButtonId(17),
      mCameraPos(kStartCameraPosition), mCameraSize(kStartCameraSize), mPerformanceTest(false), mTolvek(nullptr),
      mTolvekChallengeId(-1), mMysteryChallengeId(-1), mBannerHeight(0.0f), mPlatinumDuckKind(0), mFrozen(false),
      mWinReportPending(false), mLossHandled(false), mLevelEnded(false), mCharacterFocusDone(false),
      mAllDucksFlag(false), mNoStars(false), mCameraHeldOnFocus(false), mWinCelebrationStarted(false),
      mFocusTimer(0.0f), mEndTimer(0.0f), mCollectibleFlyTimer(-1.0f), mShowBlocksInput(false),
      mBlockTouchesWhileCameraMoves(true), mPlatinumShowStep(0), mMegaShowStarted(false), mBabyShowStarted(false),
      mTeleportShowDone(false), mBabyShowHeavy(false), mBonusElapsed(0.0f), mBonusClockBounce(0.0f),
      mHintFadeTime(0.0f), mMusicFadeIn(false), mMusicFadeTime(0.0f), mPobbleTouchTimer(0.0f),
      mCameraBounds{0.0f, 0.0f, 0.0f, 0.0f}, mChallengeStartCountdown(0), mNewCollectible(false),
      mCollectiblePopTimer(0.0f), mPlatinumShowElapsed(0.0f), mPlatinumShowStepDuration(0.0f),
      mPlatinumTimeAcc(0.0f), mDelayedSoundTimer(0.0f), mTiltLabelTextScale(1.0f), mSliderActive(false),
      mChallengeButtonTimer(-1.0f), mIntroPan(false), mZoomHintActive(false), mZoomHintDismissed(false),
      mZoomHintDelay(0.0f), mHintShown(false), mHintDismissed(false), mHintTextFadeIn(false), mHintTimer(0.0f),
      mIdleAnimTimer(0.0f), mPlatinumShowKind(0), mHurryMusicPending(false), mTolvekVisible(false),
      mTolvekWasVisible(false), mHoldWorldLoad(false), mWorldLoadHeld(false)
{
    mCamera = new Torvane::Camera(kStartCameraPosition, kStartCameraSize);
    // The controller gets its camera only in loadPropertyList, once the camera's size and position
    // are known.
    mCameraController = new Torvane::CameraController();

    Torvane::CurveManager* curves = Torvane::CurveManager::getManager();
    curves->getCurve(&mBounceFadeCurve, "/Curves/one_to_one_bounce_fade.xml", Torvane::SharedPtr<Torvane::Callback>());
    curves->getCurve(&mBrickBounceCurve, "/Curves/brick_bounce.xml", Torvane::SharedPtr<Torvane::Callback>());

    mCharacterButtonId = 17;
    mWidgetMgr->mMultiTouch = true;

    PackGreyscaleLook::apply(GameSettings::currentLevelPackName);
}

Screen_WaterTest::~Screen_WaterTest()
{
    // The world, the tilt prompt and the transition may still be null, which delete accepts. The
    // controller goes before the camera it was given. mPobble, mTolvek and mZoomSlider are plain
    // pointers that are not freed here.
    delete mWorld;
    delete mCameraController;
    delete mCamera;
    delete mTiltPrompt;
    delete mTransition;
    // Mappings are looked up by owner, so those registered under this screen go with it.
    Torvane::ValueTweaker::removeMappingsForOwner(this);
}

void Screen_WaterTest::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* size = properties.getValueForKey("CameraSize")) {
        // The width in the property is ignored: a given height of 24 on a 768 by 1024 screen makes
        // the camera 18 by 24.
        mCameraSize = LevelScreenRules::cameraSizeForScreen(size->asVector2(), Torvane::ScreenCoord::sScreenSize);
        mCamera->setSize(mCameraSize);
    }
    if (const Torvane::Property* position = properties.getValueForKey("CameraPos")) {
        mCameraPos = position->asVector2();
        mCamera->setPosition(mCameraPos);
    }
    // Comes after both camera keys, so the controller starts from the final size and position.
    mCameraController->initCamera(mCamera);
    _readStartParameters(properties);
    // Counts the play that starts with this load; nothing is booked yet.
    preloadLevel(false);
    loadLevel(mLevelName, mMetaFile);
}

void Screen_WaterTest::_readStartParameters(const Torvane::PropertyList& properties)
{
    // Used when no Level key is given. Apart from this name and the meta file, a missing key
    // leaves its member as it was.
    mLevelName = "/Levels/test.png";
    if (const Torvane::Property* value = properties.getValueForKey("Level"))
        mLevelName = value->asString();
    mMetaFile.clear();
    if (const Torvane::Property* value = properties.getValueForKey("MetaFile"))
        mMetaFile = value->asString();
    // The key's presence is enough; its value is not read.
    if (properties.keyExists("CameFromEditor"))
        mCameFromEditor = true;
    if (const Torvane::Property* value = properties.getValueForKey("PlatinumRun"))
        mPlatinumRun = value->asInt() != 0;
    // Inverted: exactly 1 turns interaction off, and any other number leaves it on. SkipIntro and
    // PerformanceTest also want exactly 1, while PlatinumRun takes any non-zero number.
    if (const Torvane::Property* value = properties.getValueForKey("JustWatching"))
        mInteractive = value->asInt() == 1 ? 0 : 1;
    if (const Torvane::Property* value = properties.getValueForKey("SkipIntro"))
        mSkipIntro = value->asInt() == 1;
    if (const Torvane::Property* value = properties.getValueForKey("PerformanceTest"))
        mPerformanceTest = value->asInt() == 1;
    if (const Torvane::Property* value = properties.getValueForKey("LevelRequirements"))
        mLevelRequirements = value->asString();
    // Without the key the ID stays at the constructor's -1, which stands for no challenge.
    if (const Torvane::Property* value = properties.getValueForKey("ChallengeAvailable"))
        mTolvekChallengeId = value->asInt();
    // The key is matched letter by letter, so the sender must spell it exactly as here.
    if (const Torvane::Property* value = properties.getValueForKey("ChallengeMsytAvailable"))
        mMysteryChallengeId = value->asInt();
}

// A flush turns the pending counters into one result, clears them and books it. It may be called
// several times for one run: the first call books the play, and later ones add no further play but
// still carry time and finishes gathered since.
void Screen_WaterTest::preloadLevel(bool flush)
{
    if (!flush) {
        ++mPendingPlays;
        return;
    }
    // A booking can set off a screen change that asks for another flush; it must find nothing to
    // do while the first is still on its way.
    if (mBookingRun)
        return;
    // Keeps newPlays from going negative: with a booked run and no pending play, the sum is 1 - 1
    // = 0, not -1.
    if (mPendingPlays == 0)
        mPendingPlays = 1;
    // The run under way was booked by an earlier flush (the results pop-up
    // books when it opens, "Next" books again): count it once. Its time is
    // folded in now so that it lands in this level's row, not the next one's.
    const int newPlays = mPendingPlays - (mRunBooked ? 1 : 0);
    mSessionPlayTime += mPlayTime;
    mPlayTime = 0.0f;

    // A challenge result carries only its ID, plays and completions, so it leaves before stars,
    // score and unlocking are looked at.
    if (onTolvekChallenge()) {
        ProgressBookings::ChallengeResult result;
        result.challengeId = GameSettings::currentLevelChallengeID;
        result.plays = newPlays;
        result.completions = mPendingFinishes;
        // Back to 1 rather than 0, because the run under way still stands in the counter and
        // mRunBooked takes it off again. One play books 1, a second flush books 0, and a replay
        // counted in between makes it 2 - 1 = 1.
        mPendingPlays = 1;
        mPendingFinishes = 0;
        mRunBooked = true;
        _bookRun(result);
        return;
    }

    // Every level with a row of its pack is booked: the bonus packs of the
    // gallery stand outside the pack order (no pack index) and their rows are
    // not flagged as a pack's bonus slot, yet their wins count as any other.
    // Only a level without a pack (an editor's level) books nothing.
    const bool inPack = !GameSettings::currentLevelPackName.empty();
    // Secret and bonus levels pass even with an empty pack name. Leaving here resets neither the
    // pending counts nor the session time.
    if (!inPack && !GameSettings::currentLevelIsSecret && !GameSettings::currentLevelIsBonus)
        return;

    ProgressBookings::LevelResult result;
    result.packName = GameSettings::currentLevelPackName;
    result.levelName = _bookedLevelName();
    result.plays = newPlays;
    result.finishes = mPendingFinishes;
    // The retry count is set, not added; a booking with no restart since the
    // last one leaves the count that one set.
    result.retries = mRetriesToBook;
    result.stars = mStars;
    result.bestScore = mBestScore;
    // Whole seconds only: 61.9 is booked as 61 and the rest is dropped by the reset below.
    result.playTime = static_cast<int>(mSessionPlayTime);
    mSessionPlayTime = 0.0f;

    // Without a finish the result names no level to unlock.
    if (mPendingFinishes > 0) {
        bool opensNext = true;
        if (GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY) {
            // Skipped is passed as false, so the ducks alone decide whether the next mystery level
            // opens.
            opensNext = LevelScreenRules::mysteryStarEarned(mDucksCollected, mPlatinumDuckKind, false);
            // The count becomes a star of 0 or 1. Clearing mPendingFinishes below keeps a repeated
            // flush from testing this reduced number against the ten ducklings again.
            mDucksCollected = opensNext ? 1 : 0;
        }
        if (opensNext)
            result.unlockLevel = GameSettings::nextLevelToUnlock();
    }
    result.collectibleId = mCollectibleToBook;
    result.collectibleIsFood = mCollectibleToBookIsFood;

    // The run counts as booked before the booking runs, so nothing it sets
    // off can book it again.
    mPendingFinishes = 0;
    mPendingPlays = 1;
    mRunBooked = true;
    mRetriesToBook = 0;
    // The result already holds its own values, so clearing the members loses nothing. A repeated
    // flush of the same run then carries 0 stars, 0 score and no keepsake.
    mStars = 0;
    mBestScore = 0;
    mCollectibleFound = false;
    mCollectibleShown = false;
    mCurrentCollectible = -1;
    mCollectibleToBook = -1;
    mCollectibleToBookIsFood = false;
    _bookRun(result);
}

// Serves both result types of preloadLevel. The body is in this source file, so a call from
// another one with a new result type would not link.
template <typename Result>
void Screen_WaterTest::_bookRun(const Result& result)
{
    mBookingRun = true;
    // A result the database refuses is kept whole and stored later.
    ProgressBookings::book(result);
    // Must be lowered again after the booking, or every later flush would return early.
    mBookingRun = false;
}

bool Screen_WaterTest::finishedLoading() const
{
    // The world and the layout can finish in either order, so the answer rests on the flags
    // together and not on the last event.
    return mLevelLoaded && mFinalStepDone && mLoadFinished;
}

void Screen_WaterTest::_sendMessage(int id, const Torvane::PropertyList& properties)
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

Torvane::Widget* Screen_WaterTest::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

Torvane::Widget_Label* Screen_WaterTest::_label(int id) const
{
    // The cast also turns a widget of another kind into null, so callers need a single null test.
    return dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id));
}

void Screen_WaterTest::_showWidget(int id, bool shown)
{
    // An id missing from the layout is passed over, so callers can show or hide optional widgets
    // without asking first.
    if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
        widget->mVisible = shown;
}

} // namespace Rururuvo
