#pragma once

#include "Containers/RingBuffer.h"
#include "Containers/SharedPtr.h"
#include "Effects/ShowerCurtain.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Text/Language.h"
#include "Utilities/Callback.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {
class ParticleSet;
class SkeletonActor;
class Sprite;
} // namespace Torvane

namespace Rururuvo {

// The title screen and, on the first start of the process, the boot loader of
// the whole game: one boot step per frame behind the closed curtain (database
// handshake with the host, atlases, character, achievements, notices, fonts,
// fluids, sounds, logo fade), then the menu itself: the character, the
// television, the buttons, the secret sequences and the host's answers.
class Screen_MainMenu : public VLScreen, public Torvane::MessageReceiver {
public:
    // What every boot step is handed: it adds the units it completed and
    // says whether it wants to be called again next frame.
    struct BootStepParameters {
        int progress;
        bool done;
    };

    struct AtlasEntry {
        const char* path;
        bool preload;
    };

    static constexpr int ATLAS_COUNT = 19;
    static constexpr int LANGUAGE_COUNT = 10;
    static constexpr int PROGRESS_BAR_ID = 9998;
    // The fixed curtain step per frame, whatever the frame's length.
    static constexpr float CURTAIN_STEP = 1.0f / 30.0f;

    Screen_MainMenu();
    ~Screen_MainMenu() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void accelerometerChanged(float x, float y, float z) override;
    void handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event) override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    void triggerAccelerometerTheme();

    // The statics back to their start values; for tests.
    static void resetStatics();

    // Boot.
    void _runBootFrame();
    void _finishBoot();
    static void _updateDatabase(void* params);
    static void _loadAtlases(void* params);
    static void _loadPobble(void* params);
    static void _loadAchievementsFromDB(void* params);
    static void _loadAchievements(void* params);
    static void _loadFonts(void* params);
    static void _loadFluidTextures(void* params);
    static void _loadSounds(void* params);
    static void _loadOutro(void* params);
    static void _atlasLoaded(void* params);
    static void _curveCollectionLoaded(void* params);
    void _reportedUpdateSteps(const Torvane::Message& message);

    // Entering and the menu's frame.
    void _goEnter();
    void _readSuffixes();
    void _logPlayTime();
    void _migrateOldLanguage();
    void _applyStoredLanguage();
    void _migrateFood();
    void _applyStoredAudio();
    void _placeCharacter();
    void _enterAgeGateOrAds();
    void _updateMenu(float dt);
    void _updatePops(float dt);
    void _announceGameLoaded();
    void _loadedHolidayLights(void* params);
    void _curveLoadCallback(void* params);

    // Layout, buttons and drawing.
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* params);
    void _loadSprites();
    void _spriteAnimationEventCallback(void* event);
    void _showPerfectPackIcons();
    void _showWishLevel();
    void _secretSequencePress(int index, bool& wrongNotePlayed);
    void _completeSecretSequence(int level, const char* announcement);
    void _checkDebugOrder();
    void _titleParticles();
    void _hideAdZones(bool hidePromotion);
    void _updateCurtain(float dt);
    void _stepCurtainAndCheckOpened();

    // Messages.
    bool _dialogueAnswer(const Torvane::Message& message);
    void _networkStatus(const Torvane::Message& message);
    void _offerRewardLevel();
    void _showBuildInfo(const Torvane::Message& message);
    void _pushDialogue(const Torvane::PropertyList& properties);

    bool mPlatformRequestsSent;
    // The version answer is taken only while the menu waits for its own:
    // a screen above (the credits) asks for it too.
    bool mAwaitingVersion = false;
    bool mFirstLoad;
    Torvane::Vector2 mTitleSize;
    Torvane::Vector2 mPackIconSize;
    std::map<int, float> mPackIconPopTimers;
    Torvane::SkeletonActor* mPobbleActor;
    int mNumPackIcons;
    Torvane::SharedPtr<Torvane::Texture> mLogoTexture;
    Torvane::ParticleSet* mNoteParticles;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mNoteTextures;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    float mTitlePopTimer;
    bool mBounceCurveLoaded;
    float mThemeCooldown;
    ShowerCurtain mCurtain;
    float mCurtainAmount;
    float mCurtainSpeed;
    Torvane::Vector2 mCurtainOpenPos;
    Torvane::Vector2 mCurtainClosedPos;
    int mCurtainDirection;
    std::vector<Torvane::SharedPtr<Torvane::Callback>> mLoadSteps;
    int mCurrentLoadStep;
    int mLoadProgress;
    int mLoadProgressTotal;
    float mButtonLockTimer;
    bool mLoadingDone;
    bool mNetworkCheckSent;
    Torvane::RingBuffer<int> mNoteInput;
    int mSecretSequence;
    int mSecretLevelCountdown;
    int mSecretLevel;
    Torvane::RingBuffer<int> mPressHistory;
    Torvane::Sprite* mHolidayLights[2];
    bool mHolidayTheme;
    Torvane::Sprite* mTVSprite;
    bool mTVAnimationPending;
    float mTVAnimationTimer;
    bool mRewardPromptOpen;
    float mAdZonePollTimer;
    float mRewardZoneTime;
    bool mRewardZoneViewLogged;
    bool mGameLoadedAnnounced;
    bool mCovered;

    static const AtlasEntry mAtlasesToLoad[ATLAS_COUNT];
    static int mAtlasesToLoadCount;
    static int mCurrentAtlas;
    static int mNumUpdateSteps;
    static bool mGotNumUpdateSteps;
    static int mLoadingAlpha;
    // This run's boot has finished / some menu has announced the loaded game.
    static bool sBootFinished;
    static bool sGameLoadedAnnounced;
    static const Torvane::Language mLanguageList[LANGUAGE_COUNT];
    static const int MELODY[6];
    static const int CHEAT[10];
    static const int DEBUG_ORDER[10];
};

} // namespace Rururuvo
