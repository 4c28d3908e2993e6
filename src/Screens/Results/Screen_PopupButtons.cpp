/*
 * Turns buttons, the back key, finger moves and tilt into ways out of the results or into movement
 * of the scenery. Replay and next only set the state and flags of an exit, which the frame steps
 * carry on, while the other ways out go straight to the screen manager. mIsExiting and mLeaving
 * keep the back key from starting a second exit, and mInterstitialRequested stops repeated advert
 * requests.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const unsigned int kFadeTransition = 1;
const float kFadeSeconds = 0.5f;

// handleEvent compares these values with the ids of the pressed widgets, so they have to match the
// ids in the layout files.
enum ButtonId : int {
    BUTTON_REPLAY = 0,
    BUTTON_NEXT = 1,
    BUTTON_LEVELS = 2,
    BUTTON_COLLECTION = 3,
    BUTTON_CHALLENGE_LEVELS = 291,
    BUTTON_LIKE = 500,
};

// Where the back key leads from a level that is not an ordinary one.
ScreenTypes backKeyDestination(int challengeId)
{
    // The first match wins, so the order matters: a challenge leads to the challenges even on a
    // secret level, and LN_VNT3 leads to the credits before the secret test is reached.
    const std::string& pack = GameSettings::currentLevelPackName;
    if (challengeId >= 0)
        return ST_Challenges;
    if (GameSettings::currentLevelName == "LN_VNT3")
        return ST_Credits;
    if (GameSettings::currentLevelIsSecret)
        return ST_MainMenu;
    if (pack == "LP_BONUS_TOLVEK")
        return ST_Challenges;
    if (pack == "LP_BONUS" || pack == "LP_BONUS_DRASKEL")
        return ST_Collectibles;
    return ST_LevelSelect;
}

// Clamps to [low, high]; a value at or below the low bound takes it.
float clampTo(float value, float low, float high)
{
    return value <= low ? low : std::min(value, high);
}

} // namespace

void Screen_Popup::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    // Nothing acts before the results are all shown.
    if (mState < 7)
        return;
    switch (widgetId) {
    case BUTTON_REPLAY:
        if (!mIsExiting)
            _exitToLevel(true);
        break;
    case BUTTON_NEXT:
        if (mIsExiting)
            break;
        // These levels do not lead on to a next one, so the button acts as the back key, which
        // picks the destination.
        if (GameSettings::currentLevelIsBonus || GameSettings::currentLevelIsSecret || mChallengeID >= 0) {
            backKeyPressed();
        } else if (!GameSettings::nextLevelUnlockable()) {
            goLevelSelect();
        } else {
            _exitToLevel(false);
        }
        break;
    case BUTTON_LEVELS:
    case BUTTON_CHALLENGE_LEVELS:
        goLevelSelect();
        break;
    case BUTTON_COLLECTION:
        _openCollection();
        break;
    case BUTTON_LIKE:
        _pressLike();
        break;
    default:
        break;
    }
}

// Leaves the screen stack alone: state 8 with its timer at zero starts the exit. Next sets
// mExitLeft and a replay clears it.
void Screen_Popup::_exitToLevel(bool replay)
{
    mIsExiting = true;
    mStateTimer = 0.0f;
    mState = 8;
    mReplayRequested = replay;
    mExitLeft = !replay;
    // Marks the level change as still to be made, since the flag is true until an exit begins.
    mLevelChangeIssued = false;
    _particleFadeOut();
    if (replay && mLikedThisLevel) {
        Torvane::Message likes(Torvane::MC_APPLICATION, MID_RequestLevelLikes);
        likes.mProperties.setValueForKey("LevelPackID", Torvane::Property(GameSettings::currentLevelPackFacebookName));
        // The index counts from 0 and the id sent from 1, so index 4 goes out as 5.
        likes.mProperties.setValueForKey("LevelID", Torvane::Property(GameSettings::currentLevelIndex + 1));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(likes);
    }
    _requestInterstitial();
}

void Screen_Popup::_openCollection()
{
    Torvane::SoundManager::getInstancePtr()->stopMusic();
    // Nothing is popped, so the results stay underneath and come back through regainedTop.
    Torvane::ScreenManager::pushScreen(mLayout == LAYOUT_TOLVEK ? ST_FoodPyramid : ST_Collectibles);
    Torvane::PropertyList fade;
    fade.setValueForKey(Torvane::Transition::tk_pauseLength, Torvane::Property(0.1f));
    Torvane::ScreenManager::commitScreenChanges(kFadeTransition, kFadeSeconds, fade);
    _requestInterstitial();
}

void Screen_Popup::goLevelSelect()
{
    Torvane::SoundManager::getInstancePtr()->stopMusic();
    // The whole stack goes, the level below included, so that level select is the only screen
    // left.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_LevelSelect);
    commitWithStandardFade();
    _requestInterstitial();
}

void Screen_Popup::backKeyPressed()
{
    if (mLeaving || mIsExiting)
        return;
    // Set before any screen change, so that a second press does nothing.
    mLeaving = true;
    // The same condition as for the next button, the other way round: an ordinary level simply
    // goes to level select.
    if (!GameSettings::currentLevelIsBonus && !GameSettings::currentLevelIsSecret && mChallengeID < 0) {
        goLevelSelect();
        return;
    }
    const ScreenTypes destination = backKeyDestination(mChallengeID);
    // Only the secret level's way to the main menu may show an advert.
    if (destination == ST_MainMenu)
        _requestInterstitial();
    Torvane::SoundManager::getInstancePtr()->stopMusic();
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(destination);
    commitWithStandardFade();
}

void Screen_Popup::_requestInterstitial()
{
    if (mInterstitialRequested)
        return;
    mInterstitialRequested = true;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(
        Torvane::Message(Torvane::MC_APPLICATION, MID_ShowLoadedInterstitial));
}

void Screen_Popup::_particleFadeOut()
{
    // The sets are null until enter has created them.
    for (Torvane::ParticleSet* set : {mAmbientParticles.get(), mEffectParticles.get()}) {
        if (!set)
            continue;
        // Capped at the last element so that the index stays inside the vector. An empty set gives
        // -1 and the loop does not run.
        const int highest = std::min(static_cast<int>(set->mHighestIndex), static_cast<int>(set->mParticles.size()) - 1);
        for (int i = 0; i <= highest; ++i) {
            Torvane::Particle& particle = set->mParticles[static_cast<size_t>(i)];
            if (!particle.mActive)
                continue;
            // A particle without a lifetime of its own fades out in full.
            const float share = particle.mInitialLifetime > 0.0f ? particle.mLifetime / particle.mInitialLifetime : 1.0f;
            // Shortens the remaining life in proportion: with 2 of 4 seconds left the share is 0.5
            // and the result 0.0625, while an unused life gives 0.125. Particles that were nearer
            // their end therefore still go first.
            particle.mLifetime = 0.125f * share;
            particle.mFadeOutTime = 0.25f;
        }
    }
}

void Screen_Popup::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    VLScreen::touchMoved(fingerId, position, previousPosition);
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    if (mLayout == LAYOUT_TOLVEK) {
        mSpotlightPos += position - previousPosition;
        // On a screen 1000 wide x stays between 200 and 800, so a drag to 850 stops at 800.
        mSpotlightPos.x = clampTo(mSpotlightPos.x, 0.2f * screen.x, 0.8f * screen.x);
        mSpotlightPos.y = clampTo(mSpotlightPos.y, 0.2f * screen.y, 0.8f * screen.y);
    } else if (mLayout == LAYOUT_STANDARD || mLayout == LAYOUT_MYSTERY) {
        // mNumCurtains is 1 or 2 and must not exceed the two entries of mCurtains.
        for (int i = 0; i < mNumCurtains; ++i)
            mCurtains[i].handleTouchMoved(position, previousPosition);
    }
}

void Screen_Popup::accelerometerChanged(float x, float, float)
{
    // Only the sideways tilt counts, at an eighth of its value: 0.8 becomes 0.1.
    for (int i = 0; i < mNumCurtains; ++i)
        mCurtains[i].mSidewaysGravityRatio = x * 0.125f;
}

Torvane::Vector2 Screen_Popup::getStageTranslation() const
{
    Torvane::Widget* stage = _widget(200);
    // Without a stage widget there is no movement to follow, and the offset is zero.
    if (!stage)
        return Torvane::Vector2();
    Torvane::Vector2 offset = stage->getLocalPosition() - mMysteryPanelPos;
    // Once the level is ready the offset slides towards 1.5 screen heights and reaches it at 1.3
    // on the timer. With a height of 1000, an offset of 100 and the timer at 0.8, it is 100 + 1400
    // * 0.5 = 800.
    if (mLevelReady && mStateTimer > 0.3f)
        offset.y += (1.5f * Torvane::ScreenCoord::sScreenSize.y - offset.y) * (mStateTimer - 0.3f);
    return offset;
}

} // namespace Rururuvo
