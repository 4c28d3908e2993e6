#pragma once

#include "Containers/SharedPtr.h"
#include "Effects/ShowerCurtain.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <memory>
#include <string>
#include <vector>

namespace Torvane {
class ParticleSet;
class RenderTexture2D;
class SkeletonActor;
class SoundEffectInstance;
class Widget_Label;
} // namespace Torvane

namespace Rururuvo {

// The results pop-up over a won level: a curtain closes over the frozen
// level, the results panel, stars, scores and messages come in, and on an
// exit the level screen below reloads under the closed curtain before the
// curtain opens again and the pop-up leaves. Pushed with "CurtainOnly" it
// only covers a level change while the mystery show plays above it.
class Screen_Popup : public VLScreen, public Torvane::MessageReceiver {
public:
    enum Layout : int { LAYOUT_STANDARD = 0, LAYOUT_TOLVEK = 1, LAYOUT_MYSTERY = 2 };

    struct CurtainMove {
        Torvane::Vector2 mFrom;
        Torvane::Vector2 mTo;
        // 1 closing, -1 opening, 0 at rest.
        int mDirection = 0;
        float mProgress = 0.0f;
        float mFromSpacing = 0.0f;
        float mToSpacing = 0.0f;
    };

    // The jingle a result plays: group -1 for none.
    struct Jingle {
        int group = -1;
        int index = 0;
    };

    static constexpr int PARTICLES_PER_SET = 50;
    static constexpr float CURTAIN_STEP = 1.0f / 30.0f;

    Screen_Popup();
    ~Screen_Popup() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;

    // Brings the level back under the curtain and leaves, as a replay does
    // but without the button effects; the mystery show calls it.
    void startExiting();

    // Which jingle a result of that storyline plays; count is the size of
    // the jingle group.
    static Jingle chooseJingle(int storyline, bool hasSoundIndex, int soundIndex, bool isBonus, bool isSecret,
                               int count);
    // The time-bonus message tail, "m:ss", of a bonus of whole seconds.
    static std::string bonusTimeText(int seconds);
    // The text key of the next button, or "" when it keeps its laid-out label.
    static std::string nextButtonKey(int challengeId);
    // The layout file of a layout and challenge.
    static std::string layoutFile(int layout, int challengeId);
    // The winter curtains advance once per ordinary level for the whole run.
    static void resetStatics();

    void _setupRenderTextureBuffer();
    void _buildUI();
    void _gotSE(void* param);
    void _finishedLoadingWidgets(void* params);
    void _curveLoadCallback(void* params);
    void _transitionEnter(float duration);
    void _transitionUpdate(float step);
    void _transitionExit(float duration);
    void _transitionExitLeft(float duration);
    void _addMysteryParticles(const Torvane::Vector2& pos, int count);

    float mPlayTime;
    float mParTime;
    bool mIsHiScore;
    int mStars;
    int mNewStars;
    int mDrops;
    int mCollectibleID;
    bool mIsNewCollectible;
    std::string mCollectibleName;
    bool mCollectibleAlert;
    bool mTolvekCollectible;
    int mChallengeID;
    Torvane::Color mMessageColor;
    Torvane::Color mCollectibleTextColor;
    std::vector<std::string> mResultMessages;
    float mMessageTimer;
    int mMessageIndex;
    bool mFadeLastMessage;
    ShowerCurtain mCurtains[2];
    CurtainMove mCurtainMoves[2];
    float mCurtainRate;
    float mCurtainDuration;
    int mNumCurtains;
    float mPopDelay;
    bool mExitLeft;
    int mScoreCounter;
    int mScoreTarget;
    bool mPreloadStarted;
    int mLayout;
    int mState;
    Torvane::SharedPtr<Torvane::Curve> mEaseInOutCurve;
    Torvane::SharedPtr<Torvane::Curve> mEaseOutCurve;
    Torvane::SharedPtr<Torvane::Curve> mBounceFadeCurve;
    float mStateTimer;
    bool mIsExiting;
    bool mExitCurtainStarted;
    bool mLevelReady;
    bool mReplayRequested;
    bool mLevelChangeIssued;
    float mCollectibleGlowAngle;
    // Owned by the character manager.
    Torvane::SkeletonActor* mCharacter;
    Torvane::Color mCharacterColor;
    float mShadeAlpha;
    bool mShowLikeWidgets;
    bool mUserLikes;
    Torvane::SharedPtr<Torvane::RenderTexture2D> mRenderTexture;
    std::string mPackTileTexture;
    Torvane::SharedPtr<Torvane::Texture> mLightingTexture;
    Torvane::Color mLightingColor;
    Torvane::SharedPtr<Torvane::Texture> mSpotlightTexture;
    Torvane::Vector2 mSpotlightPos;
    Torvane::Vector2 mSpotlightSize;
    float mSpotlightTimer;
    Torvane::Vector2 mSpotlightBasePos;
    Torvane::Vector2 mSpotlightBaseSize;
    Torvane::Color mLightingDrawColor;
    Torvane::Vector2 mStarScale;
    Torvane::Vector2 mPanelPos;
    Torvane::Vector2 mMysteryPanelPos;
    Torvane::Vector2 mButtonPos[4];
    Torvane::Vector2 mChallengeLevelsPos;
    Torvane::Vector2 mButton2ExitPos;
    Torvane::Vector2 mLikePos[2];
    int mCurvesLoaded;
    std::unique_ptr<Torvane::ParticleSet> mAmbientParticles;
    std::unique_ptr<Torvane::ParticleSet> mEffectParticles;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mParticleTextures;
    int mSteamOdds;
    int mGlowOdds;
    bool mIsBonusLevel;
    bool mIsMysteryLevel;
    bool mAttemptPackUnlock;
    bool mDrawEnabled;
    bool mUpdateEnabled;
    bool mShowAdsPending;
    int mStarType;
    int mMysteryStars;
    Torvane::Vector2 mMysteryCounterPos;
    Torvane::Color mMysteryCounterColor;
    float mMysteryCounterScale;
    int mTotalMysteryStars;
    bool mHasNewStars;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mResultSound;
    float mTimeSinceEnter;
    bool mCurtainOnly;
    bool mRestartChallengePending;
    // Whether the results carried these values: challenge results lack them.
    bool mHasPlayTime;
    bool mHasParTime;
    // The message whose text widget 26 shows already, and whether the idle
    // state has had its first frame.
    int mMessageShown;
    bool mIdleStarted;
    // The pop-up has asked the screen manager to remove it.
    bool mPopIssued;
    // The curtain name chosen on entry (without folder and extension).
    std::string mCurtainName;

    static int m_CurrentWinterCurtainID;

private:
    void _readResultKeys(const Torvane::PropertyList& properties);
    void _requestJingle(bool hasSoundIndex, int soundIndex);
    void _loadCharacter();
    void _createParticles();
    void _setUpCurtains();
    void _applyPackLook();
    Torvane::SharedPtr<Torvane::Texture> _texture(const std::string& name);

    // Frame steps.
    void _uncover(float elapsed);
    void _updateParticles(float elapsed);
    void _spawnAmbient();
    void _burstDust();
    void _stepPanelIn(float elapsed);
    void _stepFadeIn(float elapsed);
    void _stepScoreLines(float elapsed);
    void _stepButtonsIn(float elapsed);
    void _stepCollectible(float elapsed);
    void _stepIdle(float elapsed);
    void _stepMessages(float elapsed);
    void _stepExit(float elapsed);
    void _fadeOutContents(float t);
    void _restartChallenge();
    void _startIdleShow();

    // Loading steps.
    void _fillNextButton();
    void _fillMysteryStars();
    void _layOutButtonsAndLines();
    void _adjustForLanguage();
    void _fillScores();
    void _addTimeAndScoreMessages();
    void _fillCollectible();
    void _fillChallengeResult();
    void _announcePackUnlock();
    void _requestCurves();

    // Drawing steps.
    void _drawCurtains();
    void _renderShadowTexture();
    void _drawRenderTexture();

    float _ease(float x) const;
    float _bounce(float x) const;
    Torvane::Widget* _widget(int id) const;
    Torvane::Widget_Label* _label(int id) const;
    void _show(int id);
    void _hide(int id);
    void _slide(int id, const Torvane::Vector2& from, const Torvane::Vector2& to, float c);
    // The tint of a label or button.
    void _setColor(int id, const Torvane::Color& color);
    void _setTextColor(int id, const Torvane::Color& color);
    void _setText(int id, const std::string& text);
    Torvane::Vector2 _localPosition(int id) const;

    // The level screen (id 1) below; a pop-up may be pushed without one.
    bool _hasLevelScreen() const;
    void _levelPreload();
    void _levelChange(bool replay);
    bool _levelFinishedLoading() const;
    void _levelSetDrawPause(bool paused);

public:
    // Leaving the results: buttons, back key, fingers and tilt.
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    void backKeyPressed() override;
    void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) override;
    void accelerometerChanged(float x, float y, float z) override;
    void goLevelSelect();
    // How far the mystery stage has moved from its rest position.
    Torvane::Vector2 getStageTranslation() const;
    void _particleFadeOut();

    // Pack, star and collectible achievements earned by this result; each
    // returns how many it reported.
    int _checkLevelPackCompletionAchievement();
    int _check3StarPackAchievement();
    int _checkCollectibleFoundAchievements();

    // Likes and result posts, all through the host.
    bool messageRx(const Torvane::Message& message) override;
    void _publishLevelResultsToFacebook();
    void _publishNextFacebookAction();
    void _updateFacebookLikeLabel(const std::string& format);
    void _wrapLikeText();
    void _hideLikeAndEnlargenLikeLabel();
    // The like count as shown: 9999, 12.3K, 15K, 2M.
    static std::string likeCountText(int count);

    bool mInterstitialRequested = false;
    bool mLikePending = false;
    int mLikeCount = 0;
    bool mRefreshLikesAfterLike = false;
    bool mLikedThisLevel = false;
    bool mEnlargeLikeLabel = true;
    std::vector<Torvane::PropertyList> mSocialActions;
    int mSocialActionIndex = -1;

private:
    void _exitToLevel(bool replay);
    void _requestInterstitial();
    void _openCollection();
    void _pressLike();
    void _reportAchievement(const std::string& id, bool logged, int& count);
    void _onNetworkStatus(const Torvane::Message& message, bool& handled);
    void _onLoginState(const Torvane::Message& message);
    void _onLevelLikes(const Torvane::Message& message);
    void _onLikeResult(const Torvane::Message& message);
    void _showDialogue(int id, int type, const std::string& header, const std::string& body);
};

} // namespace Rururuvo
