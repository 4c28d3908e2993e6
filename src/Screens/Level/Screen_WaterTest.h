#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace Torvane {
class Camera;
class CameraController;
class SkeletonActor;
class SpriteBatch;
class Sprite;
class Transition;
class Widget;
class Widget_FingerCatcher;
class Widget_Label;
class Widget_Slider;
} // namespace Torvane

namespace Rururuvo {

class World;

// The screen that plays a level (screen 1). It owns the level's world, the
// camera that looks at it and the heads-up layout, and counts plays, wins
// and retries until the level is left, replayed or replaced, when it books
// them into the player database. Replays and next levels swap only the
// world; the screen stays on the stack.
class Screen_WaterTest : public VLScreen, public Torvane::MessageReceiver {
public:
    Screen_WaterTest();
    ~Screen_WaterTest() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void touchDown(int fingerId, Torvane::Vector2 position) override;
    void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) override;
    void touchUp(int fingerId, Torvane::Vector2 position) override;
    void backKeyPressed() override;
    // A mouse wheel's notches, positive away from the user: they move the
    // level's scroll control and never dig. Always true: taken.
    bool scrollWheel(int steps);
    void accelerometerChanged(float x, float y, float z) override;
    void handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event) override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // Books the run's statistics: without flush it only counts one more play.
    void preloadLevel(bool flush);
    void setIsDrawPause(bool pause) { mIsDrawPause = pause; }
    // The level in play has loaded, world and heads-up layout both.
    bool finishedLoading() const;

    // Replay and next level swap the world under the screen's own fade.
    void replayLevel(bool slow);
    void nextLevel(bool slow, bool skipped);

    // Loading.
    void loadLevel(const std::string& levelName, const std::string& metaFile);
    void _loadLevelPart2(void* unused);
    // A level whose terrain picture or level file could not be read: back to
    // the chooser with the error dialogue, nothing played or stored.
    void _leaveAfterFailedLoad();
    bool mLoadFailedPending = false;
    void _buildUI();
    void _finishedLoadingWidgets(void* params);
    void _finalLoadStep();
    // Keys of the start parameters read after the camera keys.
    void _readStartParameters(const Torvane::PropertyList& properties);
    void _readLevelProperties();
    void _setUpTiltPrompt();
    void _placeDuckSlots();
    void _fitCamera();
    void _startMusic();
    void _placeTolvekActor();
    void _setUpFirstCutHint();
    void _sendMessage(int id, const Torvane::PropertyList& properties);

    // Camera.
    void _setSliderFromCamera();
    void _setCameraFromSlider();
    void _clipCameraToWorld();
    void _focusOnPosition(const Torvane::Vector2& pos, float zoomFactor, float duration, float holdTime, bool stay,
                          bool linear);
    void _focusOnPobble(bool quick);
    void _updatePobbleButtonPlacement();
    void _bombCallback(void* strong);
    void _collectibleCallback(void* params);
    void _setParticleCeilingFromCamera();

    // Widgets by id; null when the layout has none of that id or kind.
    Torvane::Widget* _widget(int id) const;
    Torvane::Widget_Label* _label(int id) const;
    void _showWidget(int id, bool shown);

    // --- State and start parameters ---
    int mInteractive;
    float mStepAccumulator;
    float mGameSpeed;
    World* mWorld;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mDuckEmptyIcons;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mDuckFilledIcons;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mDuckLostIcons;
    std::vector<Torvane::Vector2> mDuckSlotPositions;
    std::vector<Torvane::Vector2> mDuckSlotScales;
    Torvane::SharedPtr<Torvane::Texture> mEndcapTexture;
    Torvane::SharedPtr<Torvane::Texture> mEndcapEdgeTexture;
    Torvane::SharedPtr<Torvane::Texture> mEndcapGradientTexture;
    std::string mLevelName;
    std::string mMetaFile;
    float mLeaveTimer;
    bool mReplayPending;
    bool mPackEndPending;
    bool mNextLevelPending;
    std::string mNextLevelName;
    std::string mNextMetaFile;
    int mDucksCollected;
    int mDucksLost;
    int mStars;
    int mBestScore;
    bool mShowTopEdge;
    bool mShowBottomEdge;
    bool mCameFromEditor;
    bool mPlatinumRun;
    Torvane::Widget_Slider* mZoomSlider;
    float mTitleTimer;
    float mPlayTime;
    float mSessionPlayTime;
    float mParTime;
    int mCurrentCollectible;
    bool mCollectibleFound;
    bool mCollectibleShown;
    bool mTolvekCollectible;
    int mPendingPlays;
    // The play counted in mPendingPlays has already been written.
    bool mRunBooked;
    int mPendingFinishes;
    int mRetryCount;
    // Restarts since the last booking; mRetryCount is cleared by every end
    // of a run (it counts restarts in a row for an achievement), so the
    // booking keeps its own count.
    int mRetriesToBook = 0;
    // The keepsake the won run found, booked with the run's result.
    int mCollectibleToBook = -1;
    bool mCollectibleToBookIsFood = false;
    // Set while the run is being booked: anything that asks for a booking
    // from inside it (a screen change the booking sets off) finds the run
    // already booked.
    bool mBookingRun = false;
    Torvane::Camera* mCamera;
    Torvane::CameraController* mCameraController;
    Torvane::SkeletonActor* mPobble;
    Torvane::Transition* mTransition;
    bool mTransitionCovered;
    bool mLevelLoaded;
    bool mWidgetsLoaded;
    bool mFinalStepDone;
    bool mLoadFinished;
    bool mIsDrawPause;
    bool mIsBonusLevel;
    bool mIsMysteryLevel;
    bool mHeavyIntro;
    float mHeavyIntroGameSpeed;
    bool mLeaveRequested;
    int mBonusTimer;
    Torvane::Sprite* mTiltPrompt;
    bool mTiltPromptShown;
    bool mPromoTilt;
    bool mSkipIntro;
    int mCharacterButtonId;
    Torvane::Vector2 mCameraPos;
    Torvane::Vector2 mCameraSize;
    bool mPerformanceTest;
    Torvane::SkeletonActor* mTolvek;
    std::string mLevelRequirements;
    int mTolvekChallengeId;
    int mMysteryChallengeId;
    float mBannerHeight;
    int mPlatinumDuckKind;
    Torvane::SharedPtr<Torvane::Curve> mBounceFadeCurve;
    Torvane::SharedPtr<Torvane::Curve> mBrickBounceCurve;
    Torvane::SharedPtr<Torvane::Texture> mTeleportGlowTexture;
    Torvane::SharedPtr<Torvane::Texture> mTeleportBurstTexture;
    Torvane::SharedPtr<Torvane::Texture> mMagicStarGreenTexture;
    Torvane::SharedPtr<Torvane::Texture> mMagicStarYellowTexture;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mMysteryVoice;

    // --- Run state of the frame, input and shows (reset by loadLevel or enter) ---
    bool mFrozen;
    bool mWinReportPending;
    bool mLossHandled;
    bool mLevelEnded;
    bool mCharacterFocusDone;
    bool mAllDucksFlag;
    bool mNoStars;
    bool mCameraHeldOnFocus;
    bool mWinCelebrationStarted;
    float mFocusTimer;
    float mEndTimer;
    float mCollectibleFlyTimer;
    bool mShowBlocksInput;
    bool mBlockTouchesWhileCameraMoves;
    int mPlatinumShowStep;
    bool mMegaShowStarted;
    bool mBabyShowStarted;
    bool mTeleportShowDone;
    bool mBabyShowHeavy;
    float mBonusElapsed;
    float mBonusClockBounce;
    float mHintFadeTime;
    bool mMusicFadeIn;
    float mMusicFadeTime;
    float mPobbleTouchTimer;
    float mCameraBounds[4];
    int mChallengeStartCountdown;
    bool mNewCollectible;
    float mCollectiblePopTimer;
    Torvane::Vector2 mCollectibleIconStartPos;
    Torvane::Vector2 mCollectibleIconStartSize;
    float mPlatinumShowElapsed;
    float mPlatinumShowStepDuration;
    Torvane::Vector2 mPlatinumFocusPos;
    float mPlatinumTimeAcc;
    float mDelayedSoundTimer;

    // --- Heads-up display set up by the final load step ---
    Torvane::Vector2 mHudTopSize;
    Torvane::Vector2 mTiltLabelSize;
    float mTiltLabelTextScale;
    bool mSliderActive;
    Torvane::Vector2 mSliderHomePos;
    Torvane::Vector2 mChallengeButtonHome;
    Torvane::Vector2 mChallengeButtonStart;
    float mChallengeButtonTimer;
    Torvane::Vector2 mCollectibleIconHomePos;
    Torvane::Vector2 mCollectibleIconHomeSize;
    Torvane::Vector2 mCameraTopOffset;
    bool mIntroPan;
    bool mZoomHintActive;
    bool mZoomHintDismissed;
    float mZoomHintDelay;
    bool mHintShown;
    bool mHintDismissed;
    bool mHintTextFadeIn;
    float mHintTimer;
    float mIdleAnimTimer;
    int mPlatinumShowKind;
    bool mHurryMusicPending;
    bool mTolvekVisible;
    bool mTolvekWasVisible;

    // Test seam: while set, a world that reports its load is held back until
    // _releaseHeldWorldLoad, so the layout can finish first.
    bool mHoldWorldLoad;
    bool mWorldLoadHeld;
    void _releaseHeldWorldLoad();

    // --- Frame, won, lost, bonus level, replay and next level (level screen II) ---
    void _setFluidTrail(bool on);
    void _updateCameraAndMusicRamp(float dt);
    void _updatePackEnd(float dt);
    // True when the swap ends the frame.
    bool _updateOwnTransition(float dt);
    void _dropWorld();
    void _updateCameraBoundsAndPlayTime(float dt, bool isTop);
    void _stepWorld(float dt);
    void _startPlatinumShow();
    void _updateChallengeCountdown();
    // Won: the first frames of the end, the end timer shared with a loss, and
    // the results handed to the pop-up.
    void _detectWin(float dt);
    void _reportQuickFinish();
    void _updateEndTimer(float dt);
    void _reportResults();
    void _reportPobbleAchievements();
    bool _anySpoutConvertedFluid() const;
    void _handOverResults(const Torvane::PropertyList& results, int drops);
    // Lost.
    void _detectLoss();
    void _showLoss(int reason);
    void _countPoisonWaterLoss();
    // Timed bonus level; true when the frame ends here.
    bool _updateBonusLevel(float dt);
    void _leaveFailedBonusLevel();
    void _updateBonusCountdown(float dt);
    void _updateBonusClock(float dt);
    void _endBonusClock();
    // Replay, next level and the pack end.
    Torvane::PropertyList _levelEventProperties(const std::string& eventType) const;
    static void _sendAnalytics(const Torvane::PropertyList& properties);
    void _startOwnFade(float seconds);
    // Reads the row after the level in play (by ID) into the current level;
    // false when there is none or it names no file.
    bool _findNextLevelRow(std::string& fileName);
    void _offerChallengeFor(const std::string& fileName);
    void _leaveAtPackEnd();
    void _goToWorldSelectPuppetShowExists(void* parameters);
    int _levelCollectibleId() const;
    // The level in play's Filename in the pack, empty without its row.
    std::string _levelFilename() const;
    // The Name of the row a run of the level in play is booked to: the
    // level's own, or for a level's mystery side its base level's.
    std::string _bookedLevelName() const;
    template <typename Result>
    void _bookRun(const Result& result);
    // The bonus clock has shown itself since its countdown ended.
    bool mBonusClockShown = false;

    // --- Input, heads-up animations, drawing and shows (level screen III) ---

    // Heads-up animations, platinum show, collectible pick-up.
    // Frame steps of the heads-up display and the characters.
    void _updateTitleCard(float dt);
    void _startTitleCard();
    // Widget 7 gets the level's name, widget 8 its short form.
    void _setTitleTexts();
    void _updateDuckSlots();
    void _updateCollectibleIcon(float dt);
    void _updateIdleAnimation(float dt);
    // The intro focus while it runs, else the first-cut hint.
    void _updateIntroFocusOrHint(float dt);
    void _updateFirstCutHint(float dt);
    void _updateZoomHint(float dt);
    void _updateTolvekActor(float dt);
    void _updateZoomSlider(float dt);
    void _updateChallengeButton(float dt);
    // The card's duration D, worked out afresh at each use.
    float _titleCardDuration() const;
    // Text and background colours of a label or push button; either may be left.
    void _setWidgetColour(int id, const Torvane::Color& colour, bool text, bool background);
    // Set where the title card starts: its first frame shows the card's widgets.
    bool mTitleCardFirstFrame = false;

    // Platinum-duck show.
    void _goNextPlatinumDuckPS();
    void _updatePlatinumDuckPS(float dt);
    void _drawPlatinumDuck(Torvane::SpriteBatch* batch);
    // index -1 plays a random sound of the group.
    void _grabAndPlayVerarovArozSound(int group, int index);
    void _gotMysterySE(void* params);
    void _runPlatinumShowStep(int step);
    void _transformWaitingSeeds();
    void _setPlatinumShowSpeed(float speed);
    // Input, events, drawing, challenge offer.
    // A screen point as a world point under the camera.
    Torvane::Vector2 _screenToWorld(const Torvane::Vector2& point) const;
    // The gravity a tilt reading gives on a tilt level.
    static Torvane::Vector2 tiltGravity(float x, float y);
    // The room a reported advertising banner takes.
    static float bannerHeight(int reported);
    // The dialogue that offers a level's challenge: its Tolvek challenge, or
    // with none (-1) its mystery challenge.
    static Torvane::PropertyList challengeOffer(int tolvekChallengeId, int mysteryChallengeId);
    void _dig(Torvane::Widget_FingerCatcher* catcher, const Torvane::Widget::WidgetActionRet& ret);
    // Hands the fingers the catcher has lost to the world as touch-ups.
    void _passLostFingers();
    void _passLostFingers(Torvane::Widget_FingerCatcher* catcher);
    void _useZoomSlider();
    void _touchPobble();
    void _showChallengeDialog();
    void _drawWorldLayer();
    void _drawHudLayer();
    // The caps that close the level above and below the world.
    void _drawEndcaps();
};

} // namespace Rururuvo
