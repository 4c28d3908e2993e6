/*
 * Runs the results pop-up frame by frame. update moves the curtain, runs the step that belongs to
 * mState, then the score counter, the messages and, once mIsExiting is set, the exit. The entry
 * goes through states 1, 3, 4 and 5, then 6 if there is a collectible, and rests in 7; the steps
 * share mStateTimer and set it to 0 when they hand over. _stepExit fades the contents, has the
 * level changed and waits for it to load, after which _uncover opens the curtain and pops the
 * screen. Widgets are addressed by number, so an id shown in one step has to be faded or moved by
 * the same id in the exit.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Screens/Base/HostMessage.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Host/HostMessageIds.h"
#include "Interactive/Collectible.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const float kPi = 3.14159265f;
// Both the length of one score row's fade and the delay between the starts of two rows.
const float kScoreLineSeconds = 0.375f;
const int kTolvekJingleGroup = 243;
const int kSpotlightCloseGroup = 11;

float clamp01(float x)
{
    return x <= 0.0f ? 0.0f : std::min(x, 1.0f);
}

// A white fade with premultiplied alpha.
Torvane::Color fade(float a)
{
    // The cast truncates, so 0.5 gives 127 in all four channels. The clamp comes before the
    // narrowing: 1.2 gives 306, which would otherwise wrap to 50 in a uint8_t.
    const int value = std::clamp(static_cast<int>(255.0f * a), 0, 255);
    const auto v = static_cast<uint8_t>(value);
    return Torvane::Color(v, v, v, v);
}

// Stands in for fade where a widget has a colour of its own that must survive the fade.
Torvane::Color scaled(const Torvane::Color& color, float f)
{
    return Torvane::ParticleSet::scaleColor(color, f);
}

// The keepsake's picture fades in and out from its own look, so an item found
// before stays grey and half transparent.
Torvane::Color pictureLook(bool newFind, float a)
{
    return scaled(newFind ? Torvane::Color::White : Collectible::GHOST_COLOR, a);
}

} // namespace

void Screen_Popup::update(float elapsed, bool isTop)
{
    if (!mUpdateEnabled)
        return;
    // A dialogue on top does not hold the pop-up back. While a context restore screen is up,
    // though, all timers stand still, so no step is skipped behind it.
    if (!isTop && Torvane::ScreenManager::getScreenWithName(ST_GraphicsContextRestore))
        return;
    // Set ahead of _uncover, which hands this duration to the curtain's exit.
    if (mCurtainOnly && mIsExiting)
        mCurtainDuration = 0.5f;
    mTimeSinceEnter += elapsed;
    // Waits until no notification is showing; the flag is cleared afterwards, so the ads are asked
    // for once.
    if (mShowAdsPending && NotificationSingleton::getInstancePtr()->isIdle()) {
        Torvane::PropertyList ads;
        ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Popup)));
        sendToHost(MID_ShowAds, ads);
        mShowAdsPending = false;
    }
    mWidgetMgr->update(elapsed);
    if (mCharacter)
        mCharacter->update(elapsed);
    // Moves by a constant step, not by elapsed. It runs before _uncover and _stepPanelIn, because
    // both read mCurtainMoves[0].mDirection to learn whether the curtain has come to rest.
    _transitionUpdate(CURTAIN_STEP);
    if (mLevelReady)
        _uncover(elapsed);
    _updateParticles(elapsed);

    switch (mState) {
    case 1:
        _stepPanelIn(elapsed);
        break;
    case 3:
        _stepFadeIn(elapsed);
        break;
    case 4:
        _stepScoreLines(elapsed);
        break;
    case 5:
        _stepButtonsIn(elapsed);
        break;
    case 6:
        _stepCollectible(elapsed);
        break;
    case 7:
        _stepIdle(elapsed);
        break;
    default:
        break;
    }

    // A negative counter means the count has not begun; _stepFadeIn sets it to 0. It grows by 13
    // per frame whatever the frame time, so a target of 1300 takes 100 frames, and the min stops
    // it exactly on the target.
    if (mScoreCounter >= 0) {
        mScoreCounter = std::min(mScoreCounter + 13, mScoreTarget);
        _setText(15, std::to_string(mScoreCounter));
    }
    _stepMessages(elapsed);
    if (mIsExiting)
        _stepExit(elapsed);
    // The angle grows by a fixed amount per frame, independent of elapsed.
    if (mCollectibleID != -1 && mState != 0) {
        if (Torvane::Widget* glow = _widget(29)) {
            mCollectibleGlowAngle += 0.5f;
            glow->setRotation(mCollectibleGlowAngle);
        }
    }
    if (mRestartChallengePending) {
        // Cleared first, so a request is served once even when _restartChallenge gives up on a bad
        // index.
        mRestartChallengePending = false;
        _restartChallenge();
    }
}

// Called from update once mLevelReady is set, and passes through three waits: for the level and
// the second exit fade, for the curtain to stop, and for a short delay. mExitCurtainStarted and
// mPopIssued make sure that the curtain is started and the screen popped only once.
void Screen_Popup::_uncover(float elapsed)
{
    if (!mExitCurtainStarted) {
        // _stepExit puts mStateTimer back to 0 when the level is ready, so these 0.25 seconds
        // cover its lighting fade, and the curtain opens as the panel starts to slide away.
        if (_levelFinishedLoading() && mStateTimer > 0.25f) {
            if (mExitLeft)
                _transitionExitLeft(mCurtainDuration);
            else
                _transitionExit(mCurtainDuration);
            mExitCurtainStarted = true;
        }
        return;
    }
    if (mCurtainMoves[0].mDirection != 0 || mPopIssued)
        return;
    if (mPopDelay <= 0.55f) {
        mPopDelay += elapsed;
        return;
    }
    mPopIssued = true;
    Torvane::ScreenManager::popScreen(false, false);
    // A mystery show screen must go together with the pop-up, so the second pop is made before the
    // changes are committed.
    if (Torvane::ScreenManager::getScreenWithName(ST_MysteryShow))
        Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

// State 1. The panel is placed from the timer's old value, and the timer advances only when the
// curtain is at rest. Until then the panel keeps its start position and the music volume stays
// where the timer left it.
void Screen_Popup::_stepPanelIn(float elapsed)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    float t = mStateTimer;
    // The mystery panel comes in vertically over 0.3 seconds, the standard one from the right over
    // 0.15. Other layouts have no panel here but still wait the full 0.3 seconds.
    if (mLayout == LAYOUT_MYSTERY) {
        const Torvane::Vector2 start(mMysteryPanelPos.x, 1.05f * screen.y);
        for (int id : {200, 201}) {
            _show(id);
            _slide(id, start, mMysteryPanelPos, _ease(t / 0.3f));
        }
    } else if (mLayout == LAYOUT_STANDARD) {
        _show(24);
        _slide(24, Torvane::Vector2(1.75f * screen.x, mPanelPos.y), mPanelPos, _ease(t / 0.15f));
    }
    // The panel waits behind the closing curtain.
    if (mCurtainMoves[0].mDirection == 0)
        t += elapsed;
    if (GameSettings::musicOn)
        Torvane::SoundManager::getInstancePtr()->setMusicVolume(t / 0.3f);
    if (t < 0.3f) {
        mStateTimer = t;
        return;
    }
    mState = 3;
    mStateTimer = 0.0f;
    // The level stays unpainted from here until _stepExit lifts the pause, when the next level has
    // loaded.
    _levelSetDrawPause(true);
    _startIdleShow();
}

// Called once, at the change from state 1 to 3. The jingle is requested for storyline 1 even
// without a character; in other storylines it needs both a character and a layout other than the
// standard one.
void Screen_Popup::_startIdleShow()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const bool tolvekStory = GameSettings::currentStoryline == 1;
    bool jingle = tolvekStory;
    if (mCharacter) {
        // The character's scale follows the screen diagonal: 320 by 480 has a diagonal of about
        // 576.9, which gives a scale of 1.75.
        const float s = std::sqrt(screen.x * screen.x + screen.y * screen.y) * 0.003033517f;
        mCharacter->init(Torvane::Vector2(0.5f * screen.x, 0.91f * screen.y), "LevelResults", Torvane::Vector2(s, s),
                         true);
        if (tolvekStory) {
            mCharacter->playAnimationFromGroup("WinChew", Torvane::SkeletonActor::SOUND_STATE_OFF,
                                               Torvane::APM_LOOP, -1, true);
        } else if (mLayout == LAYOUT_STANDARD) {
            // This layout's jingle was asked for with the results.
            mCharacter->playAnimationFromGroup("Win", Torvane::SkeletonActor::SOUND_STATE_OFF, Torvane::APM_LOOP, -1,
                                               true);
        } else {
            mCharacter->playAnimation("TouchChuckleCycle", 1.0f, Torvane::APM_LOOP, -1, true);
            jingle = true;
        }
    }
    if (jingle && GameSettings::musicOn)
        Torvane::SoundManager::getInstancePtr()->newSoundSpecific(
            kTolvekJingleGroup, 0,
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<Screen_Popup>(this, &Screen_Popup::_gotSE)),
            Torvane::PropertyList());
}

// State 3. Colours reach full strength after 0.15 seconds, while the stars grow one after another,
// so the step lasts as long as the star row needs.
void Screen_Popup::_stepFadeIn(float elapsed)
{
    const float t = mStateTimer + elapsed;
    mStateTimer = t;
    const float a = clamp01(t / 0.15f);
    mLightingDrawColor = scaled(mLightingColor, a);
    if (mLayout == LAYOUT_TOLVEK) {
        for (int id = 50; id <= 58; ++id) {
            _setColor(id, fade(a));
            _show(id);
        }
    } else if (mLayout == LAYOUT_STANDARD) {
        for (int id : {23, 33}) {
            _setColor(id, fade(a));
            _show(id);
        }
    }
    mCharacterColor = fade(a);
    mShadeAlpha = 40.0f * a;
    // Star type 2 in the mystery layout has its own row: ids 230 to 239 are faded in and the
    // earned stars from 250 up grow over them. Otherwise the stars are the widgets from 20 up.
    const bool starRow = mLayout == LAYOUT_MYSTERY && mStarType == 2;
    if (t <= 0.15f) {
        for (int id : {17, 18, 19}) {
            _show(id);
            _setColor(id, fade(a));
        }
        if (starRow)
            for (int id = 230; id <= 239; ++id) {
                _show(id);
                _setColor(id, fade(a));
            }
    }
    const int stars = starRow ? mMysteryStars : mStars;
    const int firstStar = starRow ? 250 : 20;
    // Star i starts 0.15 seconds after the one before it. The third star, i = 2, grows from 0.30
    // to 0.45 seconds, and the argument is negative until its turn comes.
    for (int i = 0; i < stars; ++i)
        if (Torvane::Widget* star = _widget(firstStar + i))
            star->setBaseSize(mStarScale * _ease((t - 0.15f * static_cast<float>(i)) / 0.15f));
    _setTextColor(5, fade(a));
    _show(5);
    const int limit = starRow ? 12 : 3;
    // Three stars need 0.45 seconds and ten in the mystery row 1.5. With no star or one, the step
    // still lasts 0.15 seconds so that the fades can finish.
    const float duration = stars > 1 ? 0.15f * static_cast<float>(std::min(stars, limit)) : 0.15f;
    if (t >= duration) {
        mState = 4;
        mStateTimer = 0.0f;
        // Leaving the negative range starts the count-up in update, in this same frame.
        mScoreCounter = 0;
    }
}

// State 4. Row i consists of ids 8 + i and 12 + i and starts at i times 0.375 seconds, so the rows
// begin at 0, 0.375 and 0.75.
void Screen_Popup::_stepScoreLines(float elapsed)
{
    const float t = mStateTimer + elapsed;
    mStateTimer = t;
    for (int i = 0; i < 3; ++i) {
        const float start = kScoreLineSeconds * static_cast<float>(i);
        if (t <= start)
            continue;
        // Bonus levels and the Tolvek layout have no third row, yet the step keeps its full
        // length.
        if (i == 2 && (mIsBonusLevel || mLayout == LAYOUT_TOLVEK))
            continue;
        const Torvane::Color color = fade(clamp01((t - start) / kScoreLineSeconds));
        std::vector<int> ids = {8 + i, 12 + i};
        // The first row also brings in three more labels, among them 15, which the score counter
        // writes.
        if (i == 0)
            ids.insert(ids.end(), {16, 11, 15});
        for (int id : ids) {
            _setTextColor(id, color);
            _show(id);
        }
    }
    if (mLayout == LAYOUT_MYSTERY) {
        const float a = clamp01(t / kScoreLineSeconds);
        _show(270);
        _show(271);
        _setColor(270, fade(a));
        _setTextColor(271, scaled(mMysteryCounterColor, a));
    }
    // The third row is complete at 1.125 seconds, which leaves 0.375 seconds of rest before the
    // step ends at 1.5. The mystery layout moves on after the first row's time.
    if (t >= (mLayout == LAYOUT_MYSTERY ? kScoreLineSeconds : 4.0f * kScoreLineSeconds)) {
        mState = 5;
        mStateTimer = 0.0f;
    }
}

// State 5, a quarter of a second long. The widgets are put at their start positions before they
// are shown, so none flashes up at its final place in the first frame.
void Screen_Popup::_stepButtonsIn(float elapsed)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float t = mStateTimer + elapsed;
    mStateTimer = t;
    const float c = _ease(4.0f * t);
    _slide(0, Torvane::Vector2(-0.5f * screen.x, mButtonPos[0].y), mButtonPos[0], c);
    _slide(1, Torvane::Vector2(1.5f * screen.x, mButtonPos[1].y), mButtonPos[1], c);
    _slide(2, Torvane::Vector2(mButtonPos[2].x, 1.5f * screen.y), mButtonPos[2], c);
    if (mChallengeID >= 0)
        for (int id : {40, 41}) {
            _setTextColor(id, fade(clamp01(4.0f * t)));
            _show(id);
        }
    if (mShowLikeWidgets) {
        _slide(500, Torvane::Vector2(screen.x + mLikePos[0].x, mLikePos[0].y), mLikePos[0], c);
        // Someone who already likes the level gets the count but no button to press.
        if (!mUserLikes)
            _show(500);
        _slide(501, Torvane::Vector2(screen.x + mLikePos[1].x, mLikePos[1].y), mLikePos[1], c);
        _show(501);
    }
    if (t > 0.0f) {
        _show(0);
        _show(1);
        if (!GameSettings::currentLevelIsSecret && !GameSettings::currentLevelIsBonus)
            _show(2);
        if (mChallengeID >= 0)
            _show(291);
    }
    if (t >= 0.25f) {
        mState = mCollectibleID != -1 ? 6 : 7;
        mStateTimer = 0.0f;
        // Publishing goes with the entry into state 7. When a collectible is still to come,
        // _stepCollectible makes this call instead.
        if (mState == 7)
            _publishLevelResultsToFacebook();
    }
}

// State 6. Over half a second, button 2 moves to the column of button 0 and button 3 comes in from
// the right; the collectible's picture and glow fade in during the second half.
void Screen_Popup::_stepCollectible(float elapsed)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float t = mStateTimer + elapsed;
    mStateTimer = t;
    const float c = _ease(2.0f * t);
    _slide(2, mButtonPos[2], Torvane::Vector2(_localPosition(0).x, mButtonPos[2].y), c);
    _slide(3, Torvane::Vector2(1.5f * screen.x, mButtonPos[3].y), mButtonPos[3], c);
    _show(3);
    // Holds the picture at 0 for the first 0.25 seconds, then rises to 1 at 0.5; at 0.375 it is
    // 0.5.
    const float f = t < 0.25f ? 0.0f : 4.0f * t - 1.0f;
    _setColor(27, pictureLook(mIsNewCollectible, clamp01(_ease(f))));
    _setColor(29, fade(clamp01(_ease(f))));
    _show(27);
    _show(29);
    if (t < 0.5f)
        return;
    mState = 7;
    mStateTimer = 0.0f;
    const Torvane::Vector2 levels = _localPosition(2);
    // The exit slide starts from mButtonPos[2], so it has to take over the new column. This must
    // wait until the slide above is over, as that uses the old value as its start. The exit target
    // is changed too, so button 2 leaves to the left like button 0.
    mButtonPos[2].x = levels.x;
    mButton2ExitPos = Torvane::Vector2(-0.5f * screen.x, levels.y);
    if (mCollectibleAlert) {
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("COLLECTIBLE_ALERT")));
        dialogue.setValueForKey("Body",
                                Torvane::Property(Torvane::TextManager::getString("COLLECTIBLE_ALERT_EXPLANATION")));
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
        Torvane::ScreenManager::commitScreenChanges();
    }
    _publishLevelResultsToFacebook();
}

// State 7, which lasts until the exit begins. Only the mystery layout animates here; the timer
// runs on for the others as well.
void Screen_Popup::_stepIdle(float elapsed)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float t = mStateTimer + elapsed;
    mStateTimer = t;
    const bool first = !mIdleStarted;
    mIdleStarted = true;
    if (mLayout != LAYOUT_MYSTERY)
        return;

    // A won mystery turns into one large picture: the stars fade out within 0.5 seconds while
    // widget 280 fades in, and its bounce ends at 1.25 seconds, when the old stars are hidden.
    // Type 1 uses the single star 20, type 2 both rows of ten.
    if (mStars == 1 && (mStarType == 1 || mStarType == 2)) {
        std::vector<int> turned = mStarType == 1 ? std::vector<int>{17, 20} : std::vector<int>{};
        if (mStarType == 2)
            for (int i = 0; i < 10; ++i) {
                turned.push_back(230 + i);
                turned.push_back(250 + i);
            }
        if (t >= 1.25f) {
            for (int id : turned)
                _hide(id);
        } else {
            if (first)
                _show(280);
            if (t < 0.5f) {
                const float a = clamp01(2.0f * t);
                for (int id : turned)
                    _setColor(id, fade(1.0f - a));
                if (first) {
                    if (mStarType == 1) {
                        if (Torvane::Widget* star = _widget(20))
                            _addMysteryParticles(star->getWorldPosition(), 30);
                    } else {
                        for (int i = 0; i < 10; ++i)
                            if (Torvane::Widget* star = _widget(250 + i))
                                _addMysteryParticles(star->getWorldPosition(), 5);
                    }
                }
                _setColor(280, fade(a));
            }
            if (Torvane::Widget* big = _widget(280)) {
                const float b = _bounce(clamp01(0.8f * t));
                // Width and height change in opposite directions: a bounce value of 0 gives 0.5 by
                // 1.5, and 1 gives the normal 1 by 1.
                big->setLocalScale(Torvane::Vector2(0.5f + 0.5f * b, 1.5f - 0.5f * b));
            }
        }
    }

    // The total is raised by one in the first frame and bounces for 1.25 seconds. Meanwhile label
    // 272 drifts by a tenth of the screen height over two seconds and fades during the second of
    // them.
    if (mHasNewStars || (GameSettings::currentLevelIsMyst && mStars == 1)) {
        Torvane::Widget_Label* total = _label(271);
        if (first) {
            _setText(271, std::to_string(mTotalMysteryStars + 1));
            _show(272);
        }
        if (t < 1.25f && total) {
            total->mTextScale = _bounce(clamp01(0.8f * t)) * mMysteryCounterScale;
            total->_setTextTopLeft();
        }
        if (t >= 2.0f) {
            _hide(272);
        } else {
            if (Torvane::Widget* counter = _widget(272))
                counter->setLocalPosition(Torvane::Vector2(
                    mMysteryCounterPos.x, mMysteryCounterPos.y - 0.1f * screen.y * std::sin(clamp01(0.5f * t) * kPi * 0.5f)));
            _setTextColor(272, scaled(mMysteryCounterColor, 1.0f - clamp01(t - 1.0f)));
        }
    }

    if (mStars == 1) {
        mSpotlightTimer += elapsed;
        const float T = mSpotlightTimer;
        // The factor in brackets rises smoothly from 0 to 1 over five seconds, so the swing starts
        // gently: at 2.5 seconds it is 0.5 and g is 1.25, and from 5 seconds on g equals T. Since
        // y uses twice the angle of x, the spotlight draws a lying figure eight around its base
        // position.
        const float g = (0.5f + 0.5f * std::sin(clamp01(0.2f * T) * kPi - kPi * 0.5f)) * T;
        mSpotlightPos = Torvane::Vector2(mSpotlightBasePos.x + 0.125f * screen.x * std::sin(g),
                                         mSpotlightBasePos.y + 0.025f * screen.y * std::sin(2.0f * g));
    } else if (!mCurtainOnly) {
        // The exact comparison holds only until the timer has been advanced below, which ties the
        // sound to the start of the closing.
        if (mSpotlightTimer == 0.0f)
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kSpotlightCloseGroup, 1.0f, 1.0f);
        mSpotlightTimer += elapsed;
        // The cosine brings the size from full to 0 in one second, while b stretches one axis and
        // squeezes the other.
        const float k = std::cos(clamp01(mSpotlightTimer) * kPi * 0.5f);
        const float b = 0.5f * _bounce(clamp01(t)) - 0.5f;
        mSpotlightSize = Torvane::Vector2(k * mSpotlightBaseSize.x * (1.0f + b), k * mSpotlightBaseSize.y * (1.0f - b));
    }
}

// Shows the result messages in turn on label 26: fade in over 0.25 seconds, hold until 1.25, fade
// out by 1.5, then the next index. The window of 0.275 runs slightly past the fade, so that frames
// shorter than 25 milliseconds write the full colour once.
void Screen_Popup::_stepMessages(float elapsed)
{
    if (mState <= 3 || mIsExiting || mMessageIndex >= static_cast<int>(mResultMessages.size()))
        return;
    mMessageTimer += elapsed;
    const float m = mMessageTimer;
    if (m < 0.275f) {
        _setTextColor(26, scaled(mMessageColor, clamp01(4.0f * m)));
        // The text is set once per message, not in each frame of the fade.
        if (mMessageShown != mMessageIndex) {
            mMessageShown = mMessageIndex;
            _setText(26, mResultMessages[static_cast<size_t>(mMessageIndex)]);
        }
        return;
    }
    // The last message stays up unless mFadeLastMessage asks for its removal; _fadeOutContents
    // then takes it away with the rest.
    const bool another = mMessageIndex + 1 < static_cast<int>(mResultMessages.size());
    if (!another && !mFadeLastMessage)
        return;
    if (m > 1.25f && m <= 1.525f) {
        _setTextColor(26, scaled(mMessageColor, 1.0f - clamp01(4.0f * (m - 1.25f))));
    } else if (m > 1.525f) {
        ++mMessageIndex;
        mMessageTimer = 0.0f;
        _setTextColor(26, Torvane::Color(0, 0, 0, 0));
    }
}

// Works in two stages divided by mLevelReady. The first fades the contents, asks for the level
// change and polls until loading is done; the second fades the lighting and slides the panel out
// while _uncover opens the curtain.
void Screen_Popup::_stepExit(float elapsed)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    float e = elapsed;
    if (mCurtainOnly) {
        // The level change is asked for at once and the fades run slowly.
        e = 0.3f * elapsed;
        // Starting at 0.25 lets a single call of _fadeOutContents clear everything, since 4 * t is
        // then above 1, and the level change follows in the same frame. After the timer's reset in
        // the next stage the same line skips the lighting fade.
        mStateTimer = std::max(mStateTimer, 0.25f);
    }
    if (!mLevelReady) {
        if (mStateTimer <= 0.25f) {
            const float t = mStateTimer + e;
            mStateTimer = t;
            _fadeOutContents(t);
        }
        if (mStateTimer > 0.25f) {
            // The flag keeps the request to one, because this branch is entered again in each
            // frame until loading is finished.
            if (!mLevelChangeIssued) {
                mLevelChangeIssued = true;
                _levelChange(mReplayRequested);
            }
            if (_levelFinishedLoading()) {
                if (mResultSound)
                    mResultSound->stop();
                mLevelReady = true;
                mStateTimer = 0.0f;
                // The new level has to be drawn again before the curtain uncovers it.
                _levelSetDrawPause(false);
            }
        }
        return;
    }
    const float t0 = mStateTimer;
    mStateTimer = t0 + e;
    if (t0 <= 0.25f) {
        const float a = clamp01(10.0f * (t0 + e));
        mLightingDrawColor = scaled(mLightingColor, 1.0f - a);
        if (mLayout == LAYOUT_STANDARD)
            for (int id : {23, 33})
                _setColor(id, fade(1.0f - a));
        return;
    }
    const float c = _ease(10.0f * (t0 + e - 0.25f));
    // The panel leaves on the same side as the curtain, in a tenth of a second on the exit's own
    // clock.
    _slide(24, mPanelPos, Torvane::Vector2(mExitLeft ? -0.75f * screen.x : 1.75f * screen.x, mPanelPos.y), c);
    if (mLayout == LAYOUT_MYSTERY)
        for (int id : {200, 201})
            _slide(id, mMysteryPanelPos, Torvane::Vector2(mMysteryPanelPos.x, 1.05f * screen.y), c);
}

// Takes the contents out in the first quarter second of the exit, reversing the slides of the
// entry. At t = 0.125 the fade is at 0.5, the shade at 20 of its 40, and the collectible, which
// fades twice as fast, is already gone.
void Screen_Popup::_fadeOutContents(float t)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float a = 1.0f - clamp01(4.0f * t);
    if (mResultSound && GameSettings::musicOn)
        Torvane::SoundManager::getInstancePtr()->setMusicVolume(1.0f - 4.0f * t);
    mCharacterColor = fade(a);
    mShadeAlpha = 40.0f - 160.0f * t;
    for (int id = 17; id <= 22; ++id)
        _setColor(id, fade(a));
    for (int id = 8; id <= 15; ++id)
        _setTextColor(id, fade(a));
    _setColor(16, fade(a));
    // With mFadeLastMessage set, the messages fade by themselves and label 26 is left alone.
    if (!mResultMessages.empty() && !mFadeLastMessage)
        _setTextColor(26, scaled(mMessageColor, a));
    _setTextColor(5, fade(a));
    const bool collectible = mCollectibleID != -1;
    if (collectible) {
        const float picture = 1.0f - clamp01(8.0f * t);
        _setColor(27, pictureLook(mIsNewCollectible, picture));
        _setColor(29, fade(picture));
        _setTextColor(28, scaled(mCollectibleTextColor, picture));
    }
    if (mLayout == LAYOUT_TOLVEK) {
        for (int id = 50; id <= 58; ++id)
            _setColor(id, fade(a));
        if (mChallengeID >= 0)
            for (int id : {40, 41})
                _setTextColor(id, fade(a));
    }
    const float c = _ease(4.0f * t);
    if (mShowLikeWidgets)
        for (int i = 0; i < 2; ++i)
            _slide(500 + i, mLikePos[i], Torvane::Vector2(screen.x + mLikePos[i].x, mLikePos[i].y), c);
    _slide(0, mButtonPos[0], Torvane::Vector2(-0.5f * screen.x, mButtonPos[0].y), c);
    _slide(1, mButtonPos[1], Torvane::Vector2(1.5f * screen.x, mButtonPos[1].y), c);
    _slide(2, mButtonPos[2], mButton2ExitPos, c);
    if (collectible)
        _slide(3, mButtonPos[3], Torvane::Vector2(1.5f * screen.x, mButtonPos[3].y), c);
    if (mChallengeID >= 0)
        _slide(291, mChallengeLevelsPos, Torvane::Vector2(1.5f * screen.x, mChallengeLevelsPos.y), c);
    if (mLayout == LAYOUT_MYSTERY) {
        _setColor(270, fade(a));
        _setColor(280, fade(a));
        _setTextColor(271, scaled(mMysteryCounterColor, a));
        if (mStarType == 2)
            for (int i = 0; i < 10; ++i) {
                _setColor(230 + i, fade(a));
                _setColor(250 + i, fade(a));
            }
        if (mHasNewStars && t < 2.0f)
            _setTextColor(272, fade(a));
    }
}

// Finds the current level's file through its index and starts it again. The index counts in the
// order of the list, so the query's sorting has to agree with the way currentLevelIndex was
// assigned.
void Screen_Popup::_restartChallenge()
{
    std::vector<std::string> levels;
    const std::string& pack = GameSettings::currentLevelPackName;
    if (!pack.empty()) {
        Torvane::DatabaseIterator rows("Filename", "LevelInfo", "PackName = ?", "ID ASC, IsBonus ASC",
                                       Torvane::DatabaseValues{pack});
        while (rows.next())
            levels.push_back(rows.getStringAtIndex(0));
    } else {
        levels = GameSettings::mLevelList;
    }
    const int index = GameSettings::currentLevelIndex;
    // Also catches a pack without rows, whose list is empty.
    if (index < 0 || index >= static_cast<int>(levels.size())) {
        Torvane::Logger::printf("Screen_Popup", Torvane::Logger::SEVERITY_ERROR,
                                "level %d of pack '%s' is not in its level list of %d; challenge not restarted\n",
                                index, pack.c_str(), static_cast<int>(levels.size()));
        return;
    }
    // Every storyline: the level may belong to any of them.
    GameSettings::goPlayLevel(levels[static_cast<size_t>(index)], -1, std::vector<int>());
}

} // namespace Rururuvo
