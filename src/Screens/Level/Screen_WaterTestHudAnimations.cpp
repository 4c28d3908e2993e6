/*
 * Moves the level screen's HUD: title card, duck slots, found collectible, hints, zoom slider and
 * challenge button. Most effects advance by the frame's dt and keep their state in timers on the
 * screen object, while the duck slots are redrawn when the world's goal counts change. Widgets are
 * reached by number, and fades are mostly written as premultiplied white through _setWidgetColour.
 * The effects are linked by shared timers: the end of the focus timer starts the title card, and
 * the first-cut hint waits until the title timer has run out. Both hints use mHintTimer and the
 * hand, widget 500.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/Sprite.h"
#include "Math/ScreenCoord.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Utilities/Random.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

constexpr float kPi = 3.14159265f;
constexpr float kTitleFade = 0.15f;
// Ten slot widgets, 600 to 609. _updateDuckSlots keeps its ids inside this range, so a level with
// more goals than slots cannot reach some other widget.
constexpr int kFirstDuckSlot = 600;
constexpr int kLastDuckSlot = 609;
// Goal kinds run from 0 to 7 and double as the index into the icon vectors.
constexpr int kDuckKinds = 8;

// White faded to alpha a (0..255), premultiplied.
Torvane::Color faded(float a)
{
    // Clamped before the cast, because converting a float that does not fit a uint8_t is
    // undefined. The fraction is dropped, so 127.5 becomes 127.
    const auto byte = static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f));
    return Torvane::Color(byte, byte, byte, byte);
}

// Eases 0..1 to 0..1, slow at both ends.
float easeInOut(float t) { return 0.5f - 0.5f * std::cos(kPi * t); }

} // namespace

// Worked out afresh on each call. _startTitleCard takes the starting time from it and
// _updateTitleCard the end of the fade-in, so a change of these inputs while the card is up would
// shift the fade-in.
float Screen_WaterTest::_titleCardDuration() const
{
    return LevelPlayRules::titleCardDuration(mPromoTilt, GameSettings::currentLevelChallengeID, mPendingPlays);
}

// Tints a widget by id. A label keeps its background in mBGColor and a button in mColor, which is
// why the type is tested here. An unknown id gives null, both casts then fail, and nothing
// happens; other widget types are ignored too.
void Screen_WaterTest::_setWidgetColour(int id, const Torvane::Color& colour, bool text, bool background)
{
    Torvane::Widget* widget = _widget(id);
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget)) {
        if (text)
            label->mTextColor = colour;
        if (background)
            label->mBGColor = colour;
    } else if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
        if (text)
            button->mTextColor = colour;
        if (background)
            button->mColor = colour;
    }
}

// Only arms the card. The widgets appear in the first _updateTitleCard call that finds the camera
// at rest.
void Screen_WaterTest::_startTitleCard()
{
    mTitleTimer = _titleCardDuration();
    mTitleCardFirstFrame = true;
}

// Counts mTitleTimer down and derives the alpha from it. With a duration of 2 s, fadeInEnd is
// 1.85: at 1.925 the card is half faded in, from 1.85 down to 0.15 it is opaque, and at 0.075 it
// is half faded out.
void Screen_WaterTest::_updateTitleCard(float dt)
{
    // The card waits for the intro pan.
    if (mTitleTimer <= 0.0f || mCameraController->isAnimating())
        return;
    const bool challenge = GameSettings::currentLevelChallengeID >= 0;
    const bool promotion = !GameSettings::promotionSuffix.empty();
    // On a timed bonus level the start countdown takes the title label over.
    const bool countdownKeepsTitle = mIsBonusLevel && !mIsMysteryLevel;

    // Done once per card, and only after the pan check above, so the card does not pop up while
    // the camera still travels.
    if (mTitleCardFirstFrame) {
        mTitleCardFirstFrame = false;
        _showWidget(7, true);
        _showWidget(8, true);
        _showWidget(17, false);
        _showWidget(18, false);
        _showWidget(mCharacterButtonId, true);
        if (mTiltPrompt) {
            mTiltPrompt->mVisible = true;
            _showWidget(15, true);
            if (promotion)
                _showWidget(30, true);
        }
        // A challenge shows widget 41 in place of the title, so this must come after widget 7 was
        // switched on.
        if (challenge) {
            _showWidget(7, false);
            _showWidget(41, true);
        }
    }

    mTitleTimer -= dt;
    // The function runs on after hiding the labels: a is 0 in this last frame. The character
    // button, the tilt prompt and widgets 15 and 30 are not hidden here but end up fully
    // transparent through the colour writes below.
    if (mTitleTimer <= 0.0f) {
        if (!countdownKeepsTitle)
            _showWidget(7, false);
        for (int id : {8, 17, 18})
            _showWidget(id, false);
        if (challenge)
            _showWidget(41, false);
    }

    const float fadeInEnd = _titleCardDuration() - kTitleFade;
    float a = 255.0f;
    bool fadingOut = false;
    if (mTitleTimer > fadeInEnd) {
        a = 255.0f - 255.0f * std::min((mTitleTimer - fadeInEnd) / kTitleFade, 1.0f);
    } else if (mTitleTimer < kTitleFade) {
        a = mTitleTimer > 0.0f ? 255.0f * std::min(mTitleTimer / kTitleFade, 1.0f) : 0.0f;
        fadingOut = true;
    }
    const Torvane::Color colour = faded(a);
    // During the fade-out the countdown owns widget 7, so its colour is left alone; the fade-in
    // still applies to it.
    if (!(fadingOut && countdownKeepsTitle))
        _setWidgetColour(7, colour, true, true);
    _setWidgetColour(8, colour, true, false);
    _setWidgetColour(mCharacterButtonId, colour, false, true);
    if (mTiltPrompt) {
        _setWidgetColour(15, colour, true, true);
        mTiltPrompt->mColor = colour;
        if (promotion)
            _setWidgetColour(30, colour, false, true);
    }
    if (challenge)
        _setWidgetColour(41, colour, true, true);
}

// Redraws slots only when a total differs from the cached mDucksCollected or mDucksLost. loadLevel
// resets both caches to 0, matching a level in which nothing has been collected or lost yet.
void Screen_WaterTest::_updateDuckSlots()
{
    const GameState* goals = mWorld ? mWorld->mGameState.get() : nullptr;
    if (!goals)
        return;
    // A missing label, a kind beyond the icon list or an icon that is null leaves the slot's
    // present picture in place.
    auto setSlot = [this](int id, const std::vector<Torvane::SharedPtr<Torvane::Texture>>& icons, int kind) {
        Torvane::Widget_Label* slot = _label(id);
        if (slot && kind < static_cast<int>(icons.size()) && icons[static_cast<size_t>(kind)])
            slot->setBGTexture(icons[static_cast<size_t>(kind)]);
    };

    const int successes = goals->getNumSecondaryGoalSuccesses(-1);
    if (mDucksCollected != successes) {
        // Collected ducks fill from the left, in kind order.
        int base = 0;
        // Each kind owns a run of slots as long as its number of goals. With two goals of kind 0
        // and three of kind 1, one and two of them collected, slots 600, 602 and 603 are filled.
        for (int kind = 0; kind < kDuckKinds; ++kind) {
            const int goalsOfKind = goals->getNumSecondaryGoalsOfType(kind);
            const int filled = goals->getNumSecondaryGoalSuccesses(kind);
            for (int i = 0; i < goalsOfKind && i < filled; ++i)
                setSlot(std::clamp(kFirstDuckSlot + base + i, kFirstDuckSlot, kLastDuckSlot), mDuckFilledIcons, kind);
            // Advances by the goals of the kind, not by those filled, so that the next kind's run
            // starts in the same place whatever has been collected.
            base += goalsOfKind;
        }
        mDucksCollected = successes;
    }

    const int failures = goals->getNumSecondaryGoalFailures(-1);
    if (mDucksLost != failures) {
        // Lost ducks are crossed out from the right, highest kind first.
        const int last =
            std::clamp(kFirstDuckSlot + goals->getNumSecondaryGoalsOfType(-1) - 1, kFirstDuckSlot, kLastDuckSlot);
        int offset = 0;
        // Walks the same runs backwards. With two goals of kind 0 and three of kind 1, last is
        // 604; one loss of each kind marks 604 and, after an offset of 3, slot 601. Within a run,
        // wins grow from the left and losses from the right, so they do not meet while their sum
        // stays within the goals.
        for (int kind = kDuckKinds - 1; kind >= 0; --kind) {
            const int goalsOfKind = goals->getNumSecondaryGoalsOfType(kind);
            const int lost = goals->getNumSecondaryGoalFailures(kind);
            for (int i = 0; i < goalsOfKind && i < lost; ++i) {
                const int id = last - offset - i;
                // Ids outside the row are skipped here, whereas the collected ducks above are
                // clamped to its ends.
                if (id >= kFirstDuckSlot && id <= kLastDuckSlot)
                    setSlot(id, mDuckLostIcons, kind);
            }
            offset += goalsOfKind;
        }
        mDucksLost = failures;
    }
}

// Plays two phases in turn: the pop at the place of the find, then the flight to the home slot.
// The early return at the end of the pop keeps the flight timer still until the pop is over.
void Screen_WaterTest::_updateCollectibleIcon(float dt)
{
    Torvane::Widget* picture = _widget(12);
    if (mCollectiblePopTimer > 0.0f) {
        // Squash and bounce where the item was found.
        mCollectiblePopTimer = std::max(mCollectiblePopTimer - dt, 0.0f);
        // The curve's argument goes from 0 to 1 as the timer falls from 0.5 to 0. The width and
        // height factors below add up to 2: c = 0.8 gives 0.7 and 1.3, and c = 1, also used
        // without a curve, gives the plain start size.
        const float c = mBounceFadeCurve ? mBounceFadeCurve->evaluate(2.0f * (0.5f - mCollectiblePopTimer)) : 1.0f;
        if (picture)
            picture->setBaseSize(Vector2(mCollectibleIconStartSize.x * (1.5f * c - 0.5f),
                                         mCollectibleIconStartSize.y * (2.5f - 1.5f * c)));
        return;
    }
    if (mCollectibleFlyTimer <= 0.0f)
        return;
    mCollectibleFlyTimer -= dt;
    // Setting the timer to exactly 0 makes p 0 in this same call, so the picture lands on its home
    // position and size without a remainder.
    if (mCollectibleFlyTimer <= 0.0f) {
        mCollectibleFlyTimer = 0.0f;
        _showWidget(16, false);
    }
    // p runs from 1 (where it was found) down to 0 (its slot).
    const float p = mCollectibleFlyTimer > 0.0f ? easeInOut(std::min(mCollectibleFlyTimer, 1.0f)) : 0.0f;
    // At 0.5 s left the eased p is 0.5, halfway in both place and size. A timer above 1 is capped,
    // which holds the picture at its start.
    if (picture) {
        picture->setLocalPosition(mCollectibleIconHomePos + (mCollectibleIconStartPos - mCollectibleIconHomePos) * p);
        picture->setBaseSize(mCollectibleIconHomeSize + (mCollectibleIconStartSize - mCollectibleIconHomeSize) * p);
    }
    // The empty slot fades out during the first half of the flight.
    const float a = 255.0f * std::min(2.0f * (mCollectibleFlyTimer - 0.5f), 1.0f);
    // With 1 s left a is 255, with 0.75 s left 127.5, and from 0.5 s on it is zero or negative,
    // hence the lower limit.
    _setWidgetColour(16, faded(a > 0.0f ? a : 0.0f), true, true);
}

// A one-shot timer: a positive value arms it, and on expiry it is set to -1, so the animation
// plays once per arming. It is disarmed even if there is no character to play it.
void Screen_WaterTest::_updateIdleAnimation(float dt)
{
    if (mIdleAnimTimer <= 0.0f)
        return;
    mIdleAnimTimer -= dt;
    if (mIdleAnimTimer > 0.0f)
        return;
    if (mPobble)
        mPobble->playAnimation(GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK ? "IdleFrustratedStrong"
                                                                                            : "IdleBangPipes",
                               Torvane::SkeletonActor::SOUND_STATE_ON, 0.0f, Torvane::APM_ONCE, -1, true);
    mIdleAnimTimer = -1.0f;
}

// While the focus timer runs, the first-cut hint stands still. When it expires, the title card
// starts, and the hint is then held back further by mTitleTimer.
void Screen_WaterTest::_updateIntroFocusOrHint(float dt)
{
    if (mFocusTimer <= 0.0f) {
        _updateFirstCutHint(dt);
        return;
    }
    mFocusTimer -= dt;
    if (mFocusTimer > 0.0f)
        return;
    mFocusTimer = -1.0f;
    if (!_widget(7))
        return;
    _startTitleCard();
    // The prompt is made visible here at once, because _updateTitleCard does nothing while the
    // camera is still moving.
    if (mTiltPrompt) {
        _setWidgetColour(15, Torvane::Color::White, true, true);
        _showWidget(15, true);
        if (!GameSettings::promotionSuffix.empty()) {
            _setWidgetColour(30, Torvane::Color::White, false, true);
            _showWidget(30, true);
        }
        mTiltPrompt->mVisible = true;
    }
    _setTitleTexts();
}

// Runs the hint on one clock that loops from -0.75 to 3.75: fade in until -0.45, fully shown until
// 1.5, then the hand fades and is gone at 3.0. Once dismissed it no longer loops, and the text
// fades on its own clock, mHintFadeTime.
void Screen_WaterTest::_updateFirstCutHint(float dt)
{
    if (!mHintShown || mTitleTimer > 0.0f)
        return;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mHintTimer += dt;
    // A dismissed hint runs four times as fast.
    if (mHintFadeTime > 0.0f)
        mHintTimer += 3.0f * dt;
    // A dismissed hint is removed only when both conditions hold: the loop has passed its end and
    // the text fade has passed 1.5, the point where its alpha reaches 0.
    if (mHintTimer > 3.75f) {
        if (!mHintDismissed) {
            mHintTimer = -0.75f;
        } else if (mHintFadeTime > 1.5f) {
            mHintShown = false;
            _showWidget(500, false);
            _showWidget(501, false);
            return;
        }
    }

    const float t = mHintTimer;
    if (t < -0.45f) {
        // At t = -0.75 the alpha is 0, at -0.6 it is half, at -0.45 it is full.
        const Torvane::Color colour = faded(255.0f - 255.0f * std::min(std::fabs(t + 0.45f) * 3.3333333f, 1.0f));
        _setWidgetColour(500, colour, false, true);
        if (mHintTextFadeIn)
            _setWidgetColour(501, colour, true, true);
    } else if (t <= 1.5f) {
        // The text fades in on the first pass only. Clearing the flag here keeps it steady when
        // the hand loops back to -0.75.
        if (mHintTextFadeIn) {
            mHintTextFadeIn = false;
        } else {
            _setWidgetColour(500, Torvane::Color::White, false, true);
            _setWidgetColour(501, Torvane::Color::White, true, true);
        }
    } else {
        _setWidgetColour(500, faded(255.0f - 255.0f * std::min(std::fabs(t - 1.5f) * 0.6666667f, 1.0f)), false, true);
    }
    _showWidget(500, true);
    _showWidget(501, true);

    if (!mHintDismissed) {
        // The hand slides down from 0.25 to 0.65 of the screen height while t goes from 0 to 3. At
        // t = 1.5 it is at 0.45.
        if (Torvane::Widget* hand = _widget(500))
            hand->setLocalPosition(Vector2(
                0.65f * screen.x, screen.y * (0.25f + 0.4f * easeInOut(std::min(std::max(t, 0.0f) / 3.0f, 1.0f)))));
    } else {
        // mHintFadeTime runs at four times real time, so the text is gone after about 0.375 s.
        // This write has to follow the phase code above, which may have just set the text back to
        // white.
        mHintFadeTime += 4.0f * dt;
        _setWidgetColour(501, faded(255.0f - 255.0f * std::min(std::fabs(mHintFadeTime) * 0.6666667f, 1.0f)), true,
                         true);
    }
}

// The hint's clock stands still until the delay reaches 13 s. Then the hand loops as in the cut
// hint, but stays opaque until 3.45 and fades out by 3.75. After a dismissal the clock runs past
// 3.75 without wrapping, and the capped fade keeps the alpha at 0.
void Screen_WaterTest::_updateZoomHint(float dt)
{
    if (!mZoomHintActive)
        return;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mZoomHintDelay += dt;
    if (mZoomHintDelay >= 13.0f) {
        mHintTimer += dt;
        _showWidget(500, true);
    }
    float t = mHintTimer;
    if (t > 3.75f && !mZoomHintDismissed) {
        t = -0.75f;
        mHintTimer = t;
    }
    float a = 255.0f;
    if (t < -0.45f)
        a = 255.0f - 255.0f * std::min(std::fabs(t + 0.45f) * 3.3333333f, 1.0f);
    else if (t > 3.45f)
        a = 255.0f - 255.0f * std::min(std::fabs(t - 3.45f) * 3.3333333f, 1.0f);
    _setWidgetColour(500, faded(a), false, true);

    if (mZoomHintDismissed)
        return;
    Torvane::Widget* slider = _widget(6);
    Torvane::Widget* hand = _widget(500);
    if (!slider || !hand)
        return;
    // The hand strokes along the slider, from 0.15 of the screen height on one side of its
    // position to 0.15 on the other.
    const Vector2 at = slider->getLocalPosition();
    hand->setLocalPosition(Vector2(at.x + 0.075f * screen.x,
                                   at.y - 0.15f * screen.y +
                                       0.3f * screen.y * easeInOut(std::min(std::max(t, 0.0f) / 3.0f, 1.0f))));
}

// The actor is updated only while it is in view. While the camera animates neither flag changes,
// so an entry during a camera move is noticed once the camera rests.
void Screen_WaterTest::_updateTolvekActor(float dt)
{
    if (!mTolvek || mCameraController->isAnimating())
        return;
    if (mTolvek->getPosition().y > mCameraBounds[1]) {
        mTolvekVisible = true;
        // React once per entry into view, not while it stays there.
        if (!mTolvekWasVisible) {
            if (mPobble)
                mPobble->playAnimation("TouchSpooked", Torvane::SkeletonActor::SOUND_STATE_OFF, 0.0f,
                                       Torvane::APM_ONCE, 0, true);
            // Remainders 0 to 4 out of ten pick the chuckle, so the two reactions are about
            // equally likely.
            mTolvek->playAnimation(Torvane::Random::next() % 10 <= 4 ? "TouchChuckle" : "IdleFrustratedStrong",
                                   Torvane::SkeletonActor::SOUND_STATE_ON, 0.0f, Torvane::APM_ONCE, -1, true);
        }
        mTolvek->update(dt);
    } else {
        mTolvekVisible = false;
    }
    mTolvekWasVisible = mTolvekVisible;
}

void Screen_WaterTest::_updateZoomSlider(float dt)
{
    if (!mZoomSlider)
        return;
    // Called before the slider's own early return, so the camera is kept in bounds even when the
    // slider is already in place.
    _clipCameraToWorld();
    const float width = Torvane::ScreenCoord::sScreenSize.x;
    // Out to the left when the level is over, home while it is in use.
    const float target = mSliderActive ? mSliderHomePos.x : mSliderHomePos.x - 0.3f * width;
    const Vector2 at = mZoomSlider->getLocalPosition();
    const float d = target - at.x;
    if (std::fabs(d) <= 1e-8f)
        return;
    // One screen width per second, so the 0.3 widths between home and hidden take 0.3 s. On a
    // width of 1000 with dt 0.016 the step is 16; a remaining distance of 10 is taken whole, which
    // lands exactly on the target.
    const float step = width * dt;
    const float move = std::fabs(d) <= step ? d : std::copysign(step, d);
    mZoomSlider->setLocalPosition(Vector2(at.x + move, at.y));
}

// Moves the button from start to home while the timer climbs to 1. The frame that reaches 1 still
// places the button; later calls return at once.
void Screen_WaterTest::_updateChallengeButton(float dt)
{
    if ((mTolvekChallengeId < 0 && mMysteryChallengeId < 0) || mChallengeButtonTimer >= 1.0f)
        return;
    mChallengeButtonTimer = std::max(std::min(mChallengeButtonTimer + dt, 1.0f), -500.0f);
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(_widget(40));
    if (mMysteryChallengeId >= 0 && button)
        if (auto* mystery = dynamic_cast<Torvane::Widget_PushButton*>(_widget(42))) {
            // The button borrows the picture of widget 42 for a mystery challenge, and the tile is
            // applied again after the texture changes.
            button->mNormalTexture = mystery->mNormalTexture;
            button->_applyTile();
        }
    Torvane::Widget* widget = _widget(40);
    if (!widget)
        return;
    // From -1 the button rests for a second, then bounces home.
    const float t = std::clamp(mChallengeButtonTimer, 0.0f, 1.0f);
    const float b = mBrickBounceCurve ? mBrickBounceCurve->evaluate(t) : t;
    widget->setLocalPosition(mChallengeButtonStart + (mChallengeButtonHome - mChallengeButtonStart) * b);
}

} // namespace Rururuvo
