/*
 * Prepares the level screen once its parts are loaded: labels, duck slots, camera, hints, music
 * and the Tolvek actor. _finishedLoadingWidgets() records the layout's positions and fills in
 * texts, then calls _finalLoadStep() if the level is loaded too. That step works on mWorld and
 * depends on its order, since _fitCamera() moves title widgets centred before it and decides
 * whether the zoom slider shows, which _placeTolvekActor() then reads. Widgets are looked up by
 * number, and work on a missing one is skipped. The screen can load another level later, so saved
 * home positions matter on a second pass.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/StarSeed.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "World/GameState.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

const char* const kTutorialLevel = "LN_LITE_YOU_NEED_A_NEW_PLUMBER";
const float kHandScreenFraction = 0.175f;

float normalTextScale(float factor)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    // Dividing by the font's own line height evens out fonts of different sizes: a line height of
    // 42 gives 21 / 42 = 0.5 before the screen factor. A missing font or a height of zero counts
    // as 21, so the division is always defined.
    const float lineHeight = font && font->getLineHeight() > 0.0f ? font->getLineHeight() : 21.0f;
    return 21.0f / lineHeight * LevelScreenRules::textScaleFactor(Torvane::ScreenCoord::sScreenSize.x) * factor;
}

// Returns the text unwrapped when the font is missing. The scale has to be the one the label will
// draw with, or the line breaks won't fit the width.
std::string wrapNormal(const std::string& text, float scale, float width)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    return font ? Torvane::LabelFit::wrap(*font, text, scale, width) : text;
}

float wrappedTextHeight(const std::string& text, float scale)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    const float lineHeight = font && font->getLineHeight() > 0.0f ? font->getLineHeight() : 21.0f;
    // Lines are newlines plus one, so an empty text still counts as one line. Two newlines, a line
    // height of 30 and a scale of 0.7 give 3 * 30 * 0.7 = 63.
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    return static_cast<float>(lines) * lineHeight * scale;
}

void setLabelTextScale(Torvane::Widget_Label* label, float scale)
{
    label->mBaseTextScale = scale;
    label->mTextScale = scale;
    label->_setTextTopLeft();
}

void colourWhite(Torvane::Widget* widget)
{
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget)) {
        label->mBGColor = Torvane::Color::White;
        label->mTextColor = Torvane::Color::White;
    }
}

// The file name of a level path without its folders and extension.
std::string bareFileName(const std::string& path)
{
    // The folders go first so that a dot in a folder name can't cut the result: "a.b/pipe.v2.png"
    // becomes "pipe.v2.png" and then "pipe.v2".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A pendingPlays of 1 stands for the play now starting; higher values are treated as replays by
// the camera and music code. _finalLoadStep() uses the answer to choose between the title card and
// the focus on Pobble.
bool firstPlayOfPacksFirstLevel(int pendingPlays)
{
    return GameSettings::currentLevelIndex == 0 && !GameSettings::currentLevelIsBonus && pendingPlays == 1;
}

} // namespace

void Screen_WaterTest::_finishedLoadingWidgets(void* params)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(params);
    // Null params count as a failed load. The level still starts then, because the end of this
    // method runs in both cases.
    const bool loaded = result && result->ok;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    if (!loaded)
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR,
                                "level screen layout did not load; the level runs without its heads-up widgets\n");
    if (loaded) {
        mDuckSlotPositions.clear();
        mDuckSlotScales.clear();
        // A missing slot still gets an entry, which keeps index k matched to widget 600 + k.
        // _placeDuckSlots() restores the slots from these values.
        for (int id = 600; id < 600 + LevelScreenRules::kDuckSlotCount; ++id) {
            Torvane::Widget* slot = _widget(id);
            mDuckSlotPositions.push_back(slot ? slot->getLocalPosition() : Vector2());
            mDuckSlotScales.push_back(slot ? slot->getLocalScale() : Vector2(1.0f, 1.0f));
        }
        if (auto* catcher = dynamic_cast<Torvane::Widget_FingerCatcher*>(_widget(5)))
            catcher->mAcceptsSlidingFingers = false;

        if (Torvane::Widget_Label* title = _label(7))
            title->setText(Torvane::TextManager::getString(GameSettings::currentLevelName));
        if (Torvane::Widget_Label* shorthand = _label(8))
            shorthand->setText(GameSettings::levelShorthand(GameSettings::currentLevelPackIndex,
                                                            GameSettings::currentLevelIndex,
                                                            GameSettings::currentStoryline,
                                                            GameSettings::currentLevelIsBonus, true));

        if (mTiltPrompt) {
            Torvane::Widget* title = _widget(7);
            Torvane::Widget* explanation = _widget(15);
            // The title's height mirrors the explanation's about the middle of the screen: at a
            // height of 768, an explanation at 600 puts the title at 168. This must precede the
            // shift below, which would otherwise enter the mirrored value.
            if (title && explanation)
                title->setLocalPosition(
                    Vector2(title->getLocalPosition().x, screen.y - explanation->getLocalPosition().y));
            if (!GameSettings::promotionSuffix.empty()) {
                const Vector2 down(0.0f, 0.175f * screen.y);
                if (title)
                    title->applyPositionOffset(down);
                mTiltPrompt->applyPositionOffset(down);
                if (explanation)
                    explanation->applyPositionOffset(down);
            }
            if (Torvane::Widget_Label* clock = _label(11)) {
                mTiltLabelSize = clock->getSize();
                mTiltLabelTextScale = clock->mBaseTextScale;
            }
            if (GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK)
                if (Torvane::Widget_Label* text = _label(15))
                    text->setText(Torvane::TextManager::getString("TILT_EXPLANATION_TOLVEK"));
        }

        mZoomSlider = dynamic_cast<Torvane::Widget_Slider*>(_widget(6));
        if (mZoomSlider) {
            mZoomSlider->mMaxMove = 0.1f;
            mSliderHomePos = mZoomSlider->getLocalPosition();
        }
        // Stays off until _fitCamera() finds that the level scrolls.
        mSliderActive = false;

        if (Torvane::Widget* challenge = _widget(40)) {
            if (mTolvekChallengeId < 0 && mMysteryChallengeId < 0) {
                challenge->mVisible = false;
            } else {
                auto* button = dynamic_cast<Torvane::Widget_PushButton*>(challenge);
                auto* mystery = dynamic_cast<Torvane::Widget_PushButton*>(_widget(42));
                if (mMysteryChallengeId >= 0 && button && mystery) {
                    button->mNormalTexture = mystery->mNormalTexture;
                    button->_applyTile();
                }
                challenge->mVisible = true;
                mChallengeButtonHome = challenge->getLocalPosition();
                // The start lies one and a half button heights from home: a base height of 80 at
                // scale 0.5 is 40, so a home y of 700 gives 640.
                mChallengeButtonStart =
                    Vector2(mChallengeButtonHome.x,
                            mChallengeButtonHome.y - 1.5f * challenge->mBaseSize.y * challenge->getWorldScale().y);
                mChallengeButtonTimer = -1.0f;
            }
        }

        if (GameSettings::currentLevelChallengeID >= 0) {
            if (Torvane::Widget_Label* description = _label(41)) {
                bool completed = false;
                const std::string text =
                    GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, completed);
                // The wrap width is 95 % of the label's scaled width, so 400 at scale 0.5 gives
                // 190. Wrapping and drawing use the same scale, which keeps the breaks valid.
                const float width = description->mBaseSize.x * description->getWorldScale().x * 0.95f;
                const float scale = normalTextScale(0.875f);
                description->setText(wrapNormal(text, scale, width));
                setLabelTextScale(description, scale);
            }
        }
    }

    if (Torvane::Widget* top = _widget(1))
        mHudTopSize = top->getSize();
    mWidgetsLoaded = true;

    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_WaterTest)));
    _sendMessage(MID_ShowAds, ads);
    _sendMessage(MID_RequestBannerHeight, Torvane::PropertyList());

    // If the level isn't ready yet, the last step is left for later, and update() keeps returning
    // early until it has run.
    if (mLevelLoaded)
        _finalLoadStep();
}

// Needs a loaded mWorld, which the helpers called here use without a check. Setting mFinalStepDone
// is what lets update() run whole frames.
void Screen_WaterTest::_finalLoadStep()
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mLoadFinished = true;
    mFinalStepDone = true;
    mGameSpeed = 1.0f;
    GameSettings::AllowDeviceRotation = true;

    Torvane::Widget_Label* shorthand = _label(8);
    if (shorthand)
        shorthand->mHAlign = Torvane::Widget_Label::HA_LEFT;
    mCharacterButtonId = 17;
    // Pobble's side of x = 0 picks the alignment and the button id. Without mPobble, HA_LEFT and
    // 17 stay.
    if (mPobble && mPobble->getPosition().x < 0.0f) {
        if (shorthand)
            shorthand->mHAlign = Torvane::Widget_Label::HA_RIGHT;
        mCharacterButtonId = 18;
    }

    Torvane::Widget_Label* title = _label(7);
    // The first play of a pack's first level gets no title card; the focus on Pobble further down
    // takes its place.
    if (!firstPlayOfPacksFirstLevel(mPendingPlays) && title) {
        _startTitleCard();
        for (int id : {7, 41})
            if (Torvane::Widget* label = _widget(id))
                label->setLocalPosition(Vector2(screen.x * 0.5f, label->getLocalPosition().y));
        for (int id : {7, 8, 17, 18})
            _showWidget(id, false);
        if (mTiltPrompt) {
            for (int id : {15, 30}) {
                colourWhite(_widget(id));
                _showWidget(id, false);
            }
            mTiltPrompt->mVisible = false;
            mTiltPrompt->setLocalPosition(Vector2(screen.x * 0.5f, mTiltPrompt->getLocalPosition().y));
            if (Torvane::Widget* explanation = _widget(15))
                explanation->setLocalPosition(Vector2(screen.x * 0.5f, explanation->getLocalPosition().y));
        }
        _setTitleTexts();
    }

    _placeDuckSlots();

    if (Torvane::Widget* collectible = _widget(16)) {
        mCollectibleIconHomePos = collectible->getLocalPosition();
        mCollectibleIconHomeSize = collectible->getSize();
    }
    _showWidget(12, false);

    // Has to follow the centring above, because a scrolling level moves the title widgets from 0.5
    // to 0.55 of the width. It must also come before the slider is hidden below, since it may show
    // it.
    _fitCamera();

    if (mInteractive != 1 && mZoomSlider)
        mZoomSlider->mVisible = false;

    mHintShown = false;
    _showWidget(500, false);
    _showWidget(501, false);

    if (firstPlayOfPacksFirstLevel(mPendingPlays)) {
        const bool tolvekStory = GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK;
        if (mPobble) {
            mPobble->playAnimation(tolvekStory ? "IdleHungry" : "IdleTurnNob",
                                   Torvane::SkeletonActor::SOUND_STATE_ON, 0.0f, Torvane::APM_ONCE, -1, true);
            // The timer is a multiple of the zoom duration: a duration of 2 s would give 6.5 s in
            // the Tolvek story and 5 s otherwise.
            mIdleAnimTimer = RururuvoConstants::POBBLE_FOCUS_ZOOM_DURATION * (tolvekStory ? 3.25f : 2.5f);
        }
        _focusOnPobble(false);
        if (GameSettings::currentLevelPackIndex == 0 && GameSettings::currentStoryline == RururuvoConstants::ST_POBBLE)
            _setUpFirstCutHint();
    }

    _showWidget(11, false);

    if (!mFrozen && mWorld && !mWorld->mSpecialDucks.empty()) {
        // The first special duck sets the kind, but one STARTYPE_BABY anywhere in the list
        // overrides it. This has to be settled before _startMusic(), which passes the kind on to
        // the music choice.
        mPlatinumShowKind = mWorld->mSpecialDucks.front()->mStarType;
        for (const StarSeed* duck : mWorld->mSpecialDucks)
            if (duck->mStarType == StarSeed::STARTYPE_BABY)
                mPlatinumShowKind = StarSeed::STARTYPE_BABY;
    }

    if (mInteractive == 1)
        _startMusic();

    {
        // Only the first collectible counts. Without one, without its CollectibleID, or with an id
        // of -1, the icon is hidden.
        const InteractiveObject* collectible = nullptr;
        for (const InteractiveObject* object : mWorld->mObjects)
            if (object->mObjectType == InteractiveObject::OT_COLLECTIBLE) {
                collectible = object;
                break;
            }
        const Torvane::Property* id = collectible ? collectible->mProperties.getValueForKey("CollectibleID") : nullptr;
        if (id && id->asInt() != -1) {
            colourWhite(_widget(16));
            _showWidget(16, true);
        } else {
            _showWidget(16, false);
        }
    }

    _placeTolvekActor();

    mWorld->mRemoveAboveTop = mShowTopEdge;
    // When the top edge isn't shown, the height rises to the top of the camera's view if that is
    // higher: a world top of 90, with the camera at 60 and a view 80 high, gives max(90, 100) =
    // 100. The camera must be fitted by now.
    if (mShowTopEdge)
        mWorld->mTopRemovalHeight = mWorld->mWorldBounds.Max.y;
    else
        mWorld->mTopRemovalHeight =
            std::max(mWorld->mWorldBounds.Max.y, mCamera->getPosition().y + mCamera->getSize().y * 0.5f);

    // Moved a hundred screen widths away instead of hidden, so that making it visible later won't
    // bring it into view.
    if (mIsBonusLevel)
        if (Torvane::Widget* button = _widget(10))
            button->setLocalPosition(Vector2(100.0f * screen.x, 0.0f));

    if (mPerformanceTest)
        Torvane::ScreenManager::pushScreen(ST_PerformanceTest);

    _sendMessage(MID_AnnounceLevelLoaded, Torvane::PropertyList());
}

// Sets the same texts as the layout's load did, this time for the level now starting, since a swap
// inside this screen changes the current level.
void Screen_WaterTest::_setTitleTexts()
{
    if (Torvane::Widget_Label* title = _label(7)) {
        std::string name = Torvane::TextManager::getString(GameSettings::currentLevelName);
        // A level called "NULL" is shown by its file name instead of a looked-up text, for example
        // "levels/pipe.png" as "pipe".
        if (GameSettings::currentLevelName == "NULL") {
            const int index = GameSettings::currentLevelIndex;
            const bool listed = index >= 0 && index < static_cast<int>(GameSettings::mLevelList.size());
            name = bareFileName(listed ? GameSettings::mLevelList[static_cast<size_t>(index)] : mLevelName);
        }
        title->setText(name);
    }
    if (Torvane::Widget_Label* shorthand = _label(8))
        shorthand->setText(GameSettings::levelShorthand(GameSettings::currentLevelPackIndex,
                                                        GameSettings::currentLevelIndex,
                                                        GameSettings::currentStoryline,
                                                        GameSettings::currentLevelIsBonus, true));
}

void Screen_WaterTest::_placeDuckSlots()
{
    const GameState* goals = mWorld->mGameState.get();
    std::array<int, LevelScreenRules::kDuckKindCount> goalsOfKind{};
    int total = 0;
    if (goals) {
        total = goals->getNumSecondaryGoalsOfType(-1);
        for (int kind = 0; kind < LevelScreenRules::kDuckKindCount; ++kind)
            goalsOfKind[kind] = goals->getNumSecondaryGoalsOfType(kind);
    }
    const std::array<int, LevelScreenRules::kDuckSlotCount> kinds = LevelScreenRules::duckSlotKinds(goalsOfKind, total);
    for (int k = 0; k < LevelScreenRules::kDuckSlotCount; ++k) {
        auto* slot = _label(600 + k);
        const int kind = kinds[k];
        // A slot with a negative kind, or one whose home was not recorded, is left as it is;
        // whether it shows is decided after the loop from the total.
        if (!slot || kind < 0 || k >= static_cast<int>(mDuckSlotPositions.size()))
            continue;
        // Back to the layout's values first, since the baby case below moves and shrinks the slots
        // and a second level would otherwise start from there.
        slot->setLocalPosition(mDuckSlotPositions[k]);
        slot->setLocalScale(mDuckSlotScales[k]);
        if (kind < static_cast<int>(mDuckEmptyIcons.size()) && mDuckEmptyIcons[kind]) {
            const Torvane::SharedPtr<Torvane::Texture>& icon = mDuckEmptyIcons[kind];
            slot->setBGTexture(icon);
            // The height stays and the width follows the icon's proportions: a slot 40 high with a
            // 60 by 80 icon becomes 30 by 40. An icon without height is not used for sizing, as it
            // would divide by zero.
            const float h = slot->mBaseSize.y;
            const Vector2 size = icon->contentSize_;
            if (size.y > 0.0f)
                slot->setBaseSize(Vector2(h * size.x / size.y, h));
        }
    }
    const int shown = std::min(total, LevelScreenRules::kDuckSlotCount);
    for (int k = 0; k < LevelScreenRules::kDuckSlotCount; ++k)
        _showWidget(600 + k, k < shown);

    // Stays 0 unless the storyline is ST_MYSTERY and the world has stars; then the first star
    // alone decides how the slots are laid out.
    mPlatinumDuckKind = 0;
    if (GameSettings::currentStoryline != RururuvoConstants::ST_MYSTERY || mWorld->mStars.empty())
        return;
    mPlatinumDuckKind = mWorld->mStars.front()->mStarType;
    if (mPlatinumDuckKind == StarSeed::STARTYPE_MEGA) {
        for (int k = 0; k < LevelScreenRules::kDuckSlotCount; ++k)
            if (Torvane::Widget* slot = _widget(600 + k))
                slot->setLocalScale(Vector2(1.0f, 1.0f));
    } else if (mPlatinumDuckKind == StarSeed::STARTYPE_BABY) {
        for (int k = 0; k < LevelScreenRules::kDuckSlotCount; ++k)
            if (Torvane::Widget* slot = _widget(600 + k))
                slot->setLocalScale(Vector2(0.6f, 0.6f));
        Torvane::Widget* first = _widget(600);
        if (!first)
            return;
        // Read after the scale of 0.6 is set, because the places of the other slots are worked out
        // from this size. The first slot shifts by half of it before the rest are placed, so they
        // follow its new position.
        const Vector2 onScreen = first->getSize();
        first->applyPositionOffset(onScreen * -0.5f);
        const std::array<Vector2, LevelScreenRules::kDuckSlotCount> positions =
            LevelScreenRules::babyDuckSlotPositions(first->getLocalPosition(), onScreen);
        for (int k = 1; k < LevelScreenRules::kDuckSlotCount; ++k)
            if (Torvane::Widget* slot = _widget(600 + k))
                slot->setLocalPosition(positions[k]);
    }
}

void Screen_WaterTest::_fitCamera()
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mCameraController->restoreOrig();
    const Torvane::AABB& bounds = mWorld->mWorldBounds;

    LevelScreenRules::CameraFitInput in{};
    in.worldMin = bounds.Min;
    in.worldMax = bounds.Max;
    in.cameraSize = mCameraSize;
    // The banner height is in screen units and has to become world units, like the bounds and the
    // camera size.
    in.banner = mCamera->screenSizeToWorldSize(Vector2(0.0f, mBannerHeight)).y;
    in.cellHeight = mWorld->mCellSize;
    const Torvane::PropertyList& properties = mWorld->mLevelProperties;
    // Level properties steer the opening pan: SkipPan and ReversePan count only when exactly 1,
    // and a missing PanDuration or PanPreWait falls back to 5 s or 1 s.
    const Torvane::Property* skip = properties.getValueForKey("SkipPan");
    const Torvane::Property* reverse = properties.getValueForKey("ReversePan");
    const Torvane::Property* duration = properties.getValueForKey("PanDuration");
    const Torvane::Property* preWait = properties.getValueForKey("PanPreWait");
    in.skip = (skip && skip->asInt() == 1) || mSkipIntro;
    in.reverse = reverse && reverse->asInt() == 1;
    in.replay = mPendingPlays > 1;
    in.tutorial = GameSettings::currentStoryline == RururuvoConstants::ST_POBBLE &&
                  GameSettings::currentLevelName == kTutorialLevel;
    in.panDuration = duration ? duration->asFloat() : 5.0f;
    in.panPreWait = preWait ? preWait->asFloat() : 1.0f;
    const LevelScreenRules::CameraFit fit = LevelScreenRules::fitCamera(in);

    if (fit.cameraSize.x != mCameraSize.x) {
        mCameraSize = fit.cameraSize;
        mCamera->setSize(mCameraSize);
        mCameraController->initCamera(mCamera);
        mCameraTopOffset = fit.topOffset;
    }
    mCameraPos = fit.position;

    if (!fit.scrolls) {
        if (mZoomSlider)
            mZoomSlider->mVisible = false;
        mCamera->setPosition(mCameraPos);
        mCameraController->initCamera(mCamera);
        return;
    }

    // Overrides the centring done in _finalLoadStep(): on a screen 1024 wide the title moves from
    // 512 to 563.2.
    for (int id : {7, 41, 15})
        if (Torvane::Widget* widget = _widget(id))
            widget->setLocalPosition(Vector2(0.55f * screen.x, widget->getLocalPosition().y));
    if (mTiltPrompt)
        mTiltPrompt->setLocalPosition(Vector2(0.55f * screen.x, mTiltPrompt->getLocalPosition().y));

    if (!fit.pan) {
        mZoomHintActive = false;
        _showWidget(500, false);
        mCamera->setPosition(mCameraPos);
    } else {
        // Old movements are dropped first, then the camera gets the pan's start and the way to its
        // resting place is queued. With the defaults that is a wait of 1 s and a move of 5 s.
        // mIntroPan keeps the play clock stopped until update() finds the camera no longer
        // animating.
        mCameraController->clearQueue();
        mCameraController->setMovement(fit.panStart, mCameraSize);
        mCameraController->queueMovement(mCameraPos, mCameraSize, fit.panDuration, fit.panPreWait, 0.0f, false);
        mIntroPan = true;
        if (in.tutorial) {
            mZoomHintActive = true;
            mZoomHintDismissed = false;
            mZoomHintDelay = 0.0f;
            Torvane::Widget* hand = _widget(500);
            // The hand is shared with _setUpFirstCutHint() through id 500 and made only when no
            // widget has that id yet.
            if (!hand) {
                const float s = kHandScreenFraction * screen.x;
                auto* label = new Torvane::Widget_Label(500, Vector2(0.0f, 0.0f), Vector2(s, s));
                label->setBGTexture(Torvane::TextureManager::getManager()->getTexture(
                    "/Textures/pobble_hand.png", Torvane::SharedPtr<Torvane::Callback>(),
                    Torvane::FileManager::PlatformPolicy(0), false));
                mWidgetMgr->addWidget(label, 0);
                hand = label;
            }
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(hand))
                label->mBGColor = Torvane::Color(0, 0, 0, 0);
            mHintTimer = -0.75f;
        } else {
            mZoomHintActive = false;
            _showWidget(500, false);
        }
    }
    mSliderActive = true;
    if (mZoomSlider)
        mZoomSlider->mVisible = true;
    // Comes last so that the slider reads the camera after this method has set it up.
    _setSliderFromCamera();
}

void Screen_WaterTest::_setUpFirstCutHint()
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float s = kHandScreenFraction * screen.x;
    const float scale = normalTextScale(1.0f);
    // Wrapped to the box's inner width (its 5 % margins off each side); the
    // box grows downwards when a language needs more lines than it holds.
    const float boxWidth = 2.25f * s;
    // On a screen 1024 wide, s is 179.2, the box 403.2 wide and the text 362.88.
    const std::string text =
        wrapNormal(Torvane::TextManager::getString("FIRST_CUT_INSTRUCTION"), scale, boxWidth * 0.9f);
    // Dividing by 0.9 adds the top and bottom margins back: text 315 high needs a box of 350,
    // which beats the minimum of 1.75 * 179.2 = 313.6.
    const float boxHeight = std::max(1.75f * s, wrappedTextHeight(text, scale) / 0.9f);
    auto texture = [](const char* path) {
        return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PlatformPolicy(0), false);
    };
    // Both widgets are added hidden and only if their id is free, so an existing box keeps its
    // earlier text and size.
    if (!_widget(500)) {
        auto* hand = new Torvane::Widget_Label(500, Vector2(0.0f, 0.0f), Vector2(s, s));
        hand->setBGTexture(texture("/Textures/pobble_hand.png"));
        hand->mVisible = false;
        mWidgetMgr->addWidget(hand, 0);
    }
    if (!_widget(501)) {
        auto* box = new Torvane::Widget_Label(501, Vector2(0.225f * screen.x, 0.3f * screen.y),
                                              Vector2(boxWidth, boxHeight));
        box->setBGTexture(texture("/Textures/transparent_black.png"));
        if (Torvane::FontManager::getInstancePtr()->getFont("normal"))
            box->setFont("normal");
        box->mVAlign = Torvane::Widget_Label::VA_CENTER;
        box->mHAlign = Torvane::Widget_Label::HA_CENTER;
        box->mTextColor = Torvane::Color::White;
        box->setTextEdgePaddingPercentSize(0.05f);
        box->setText(text);
        setLabelTextScale(box, scale);
        box->mVisible = false;
        mWidgetMgr->addWidget(box, 0);
    }
    mHintShown = true;
    mHintDismissed = false;
    mHintFadeTime = 0.0f;
    mHintTextFadeIn = true;
    mHintTimer = -0.75f;
}

void Screen_WaterTest::_startMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    const int group = sound->getCurrentMusicGroup();
    // Gives -1 for a group that isn't in the table. A negative group number turns into a huge key
    // here, so it ends up there too unless such a key exists.
    auto currentTrack = [sound](int musicGroup) {
        const auto& groups = sound->getMusicGroups();
        auto found = groups.find(static_cast<uint32_t>(musicGroup));
        return found == groups.end() ? -1 : found->second.currentTrack;
    };
    int tracks2 = 0;
    {
        const auto& groups = sound->getMusicGroups();
        auto found = groups.find(2u);
        if (found != groups.end())
            tracks2 = static_cast<int>(found->second.tracks.size());
    }
    LevelScreenRules::MusicInput in{};
    in.platinumOrMystery = mPlatinumRun || GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY;
    in.platinumShowKind = mPlatinumShowKind;
    in.tiltLevel = mIsBonusLevel && !mIsMysteryLevel;
    in.mysteryLevel = mIsMysteryLevel;
    in.replay = mPendingPlays > 1;
    in.currentGroup = group;
    in.levelIndex = GameSettings::currentLevelIndex;
    in.tracksInGroup2 = tracks2;
    const LevelScreenRules::MusicChoice choice = LevelScreenRules::chooseMusic(in);

    switch (choice.action) {
    case LevelScreenRules::MusicAction::PlaySpecific:
        // Group 7 isn't started again when the current track number already matches. The other
        // groups start afresh on each load and switch off device rotation, which _finalLoadStep()
        // switches on earlier, so the order of the two matters.
        if (choice.group == 7) {
            if (!(group >= 0 && currentTrack(group) == choice.track))
                sound->playSpecificMusicFromGroup(choice.group, choice.track);
        } else {
            sound->playSpecificMusicFromGroup(choice.group, choice.track);
            mHurryMusicPending = true;
            GameSettings::AllowDeviceRotation = false;
        }
        if (GameSettings::musicOn)
            sound->setMusicVolume(1.0f);
        break;
    case LevelScreenRules::MusicAction::PlayOneShot:
        sound->playSoundSpecific(choice.group, choice.track, 1.0f);
        break;
    case LevelScreenRules::MusicAction::PlayCurrentIfSilent:
        if (!sound->isMusicPlaying()) {
            sound->playCurrentTrackInGroup(choice.group);
            if (GameSettings::musicOn)
                sound->setMusicVolume(1.0f);
        }
        break;
    case LevelScreenRules::MusicAction::ResumeOrPlaySpecific:
        // When the wanted track number is already current, the music resumes instead of being
        // started as a new track.
        if (currentTrack(group) == choice.track)
            sound->resumeMusic();
        else
            sound->playSpecificMusicFromGroup(choice.group, choice.track);
        break;
    case LevelScreenRules::MusicAction::PlayNext:
        sound->playNextTrackInGroup(choice.group);
        if (GameSettings::musicOn)
            sound->setMusicVolume(1.0f);
        break;
    }
}

void Screen_WaterTest::_placeTolvekActor()
{
    const bool sliderShown = mZoomSlider && mZoomSlider->mVisible;
    // Needs the slider's final state, so this runs after _fitCamera() and after levels with
    // mInteractive other than 1 have hidden it. Clearing the pointer doesn't delete the actor,
    // which is fetched from CharacterManager by id.
    if (!sliderShown || mIsBonusLevel || GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK) {
        mTolvek = nullptr;
        return;
    }
    if (mCameFromEditor) {
        mTolvek = nullptr;
        return;
    }
    if (!mTolvek) {
        Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
        // An actor made earlier is looked up first, so the skeleton and animations are loaded here
        // only when a new one is created.
        mTolvek = characters->getSkeletonActorWithID(1);
        if (!mTolvek) {
            mTolvek = characters->createSkeletonActorWithID(1);
            mTolvek->loadSkeletonWithAnimationDescriptions("TOLVEK", "/Skeletons/tolvek.skeleton",
                                                           "/Animations/Tolvek.xml");
        }
    }
    // Placed half a view below the world's lower edge: with the edge at 0 and a view 120 high, y
    // is -60. This runs even for an actor kept from before, because the bounds and the camera
    // belong to the level.
    mTolvek->init(Vector2(mCameraPos.x, mWorld->mWorldBounds.Min.y - 0.5f * mCameraSize.y), "BelowPobble",
                  Vector2(0.09f, 0.09f), false);
    mTolvekVisible = false;
    mTolvekWasVisible = false;
}

} // namespace Rururuvo
