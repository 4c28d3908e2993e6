/*
 * Answers messages sent to the level screen and handles its being covered by another screen and
 * uncovered again. Dialogue answers mostly set a flag or a countdown that the frame update acts on
 * later, while a retry starts at once. beingStacked ends touches, hides the widgets of the current
 * phase and pauses sound; regainedTop undoes this according to the phase the level is in, then
 * asks for ads and the banner height.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Game/GameSettings.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/Transition.h"
#include "Sound/SoundManager.h"
#include "World/World.h"

namespace Rururuvo {

namespace {

const int kTitleLabel = 7;
const int kShortLabel = 8;
const int kTitleCharacterButtons[] = {17, 18};
const int kTiltExplanation = 15;
const int kPromotionLabel = 30;
const int kChallengeDescription = 41;
const int kHintWidgets[] = {500, 501};

// The dialogue ids the level screen answers.
const int kBonusFailDialogue = 6;
const int kChallengeOfferDialogue = 12;

// A message without an ID yields -1, which matches none of the dialogues handled here.
int dialogueId(const Torvane::Message& message)
{
    const Torvane::Property* id = message.mProperties.getValueForKey("ID");
    return id ? id->asInt() : -1;
}

} // namespace

// True is returned only for answers to the dialogues this screen knows. The banner height is
// stored, yet the result is still false.
bool Screen_WaterTest::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ChooseDialogueYes: {
        const int id = dialogueId(message);
        if (id == kChallengeOfferDialogue) {
            // The frame starts the challenge a few frames on, once the
            // dialogue has left the stack.
            mChallengeStartCountdown = 5;
            return true;
        }
        if (id == kBonusFailDialogue) {
            // During a transition the answer is still claimed, but nothing restarts and no retry
            // is counted.
            if (!mTransition) {
                // Touches are ended before the level is replaced, so none carries over into the
                // new attempt.
                mWidgetMgr->_clearFingers();
                _passLostFingers();
                preloadLevel(true);
                replayLevel(true);
                ++mRetryCount;
                ++mRetriesToBook;
                Torvane::SoundManager::getInstancePtr()->setMusicVolume(0.0f);
            }
            return true;
        }
        return false;
    }
    case MID_ChooseDialogueNo:
        if (dialogueId(message) == kBonusFailDialogue) {
            // Only a flag is set here. _updateBonusLevel sees it on its next call and changes the
            // screen stack from there, not from inside the message handling.
            mLeaveRequested = true;
            return true;
        }
        return false;
    case MID_ReportBannerHeight:
        // The height feeds the camera limits, so a message without one resets it to 0 and takes
        // the banner's allowance away.
        if (const Torvane::Property* height = message.mProperties.getValueForKey("height"))
            mBannerHeight = bannerHeight(height->asInt());
        else
            mBannerHeight = 0.0f;
        return false;
    default:
        return false;
    }
}

float Screen_WaterTest::bannerHeight(int reported)
{
    // A banner takes room only when it reports a height; nonsense reads as none.
    return reported > 0 ? static_cast<float>(reported) : 0.0f;
}

void Screen_WaterTest::beingStacked()
{
    mWidgetMgr->_clearFingers();
    // Fingers that were digging end where they were, so no stroke stays open
    // in the world while it is covered.
    _passLostFingers();
    if (mInteractive == 1 && !mPerformanceTest)
        mFrozen = true;

    if (mWidgetsLoaded) {
        // While the title is up, all its parts are hidden; during the bonus countdown only label 7
        // is in use, so only that one is hidden.
        if (mTitleTimer > 0.0f) {
            _showWidget(kTitleLabel, false);
            _showWidget(kShortLabel, false);
            for (int id : kTitleCharacterButtons)
                _showWidget(id, false);
            if (mTiltPrompt) {
                _showWidget(kTiltExplanation, false);
                _showWidget(kPromotionLabel, false);
                mTiltPrompt->mVisible = false;
            }
            if (GameSettings::currentLevelChallengeID >= 0)
                _showWidget(kChallengeDescription, false);
        } else if (mTiltPromptShown) {
            _showWidget(kTitleLabel, false);
        }
        if (mHintShown) {
            for (int id : kHintWidgets)
                _showWidget(id, false);
        }
    }

    if (mWorld)
        mWorld->stopSounds();
    if (mInteractive == 1)
        Torvane::SoundManager::getInstancePtr()->pauseMusic();
    // Lets the device's idle timer run again while the level is covered. regainedTop disables it
    // once more, but only for bonus levels that are not mystery levels.
    Torvane::PropertyList idle;
    idle.setValueForKey("isDisabled", Torvane::Property(0));
    _sendMessage(MID_SetIdleTimerDisabled, idle);
    if (mMysteryVoice)
        mMysteryVoice->pause();
}

void Screen_WaterTest::regainedTop()
{
    mFrozen = false;
    mLeaving = false;

    // While the camera is still animating, the title group is not brought back here; label 7 alone
    // returns, and only if mTiltPromptShown is set.
    if (mTitleTimer > 0.0f && !mCameraController->isAnimating()) {
        _showWidget(kTitleLabel, true);
        _showWidget(kShortLabel, true);
        _showWidget(mCharacterButtonId, true);
        if (mTiltPrompt && mTiltPromptShown) {
            _showWidget(kTiltExplanation, true);
            mTiltPrompt->mVisible = true;
            if (!GameSettings::promotionSuffix.empty())
                _showWidget(kPromotionLabel, true);
        }
        // A challenge shows its description in place of the title, so the title label shown just
        // above is hidden again.
        if (GameSettings::currentLevelChallengeID >= 0) {
            _showWidget(kTitleLabel, false);
            _showWidget(kChallengeDescription, true);
        }
    } else if (mTiltPromptShown) {
        _showWidget(kTitleLabel, true);
    }

    if (mWorld)
        mWorld->resumeBombs();
    Torvane::SoundManager::getInstancePtr()->resumeMusic();
    if (mIsBonusLevel && !mIsMysteryLevel) {
        Torvane::PropertyList idle;
        idle.setValueForKey("isDisabled", Torvane::Property(1));
        _sendMessage(MID_SetIdleTimerDisabled, idle);
    }
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(1));
    _sendMessage(MID_ShowAds, ads);
    // The banner may have changed while the level was covered, so its height is asked for anew;
    // messageRx stores the value when MID_ReportBannerHeight arrives.
    _sendMessage(MID_RequestBannerHeight, Torvane::PropertyList());
    if (mMysteryVoice)
        mMysteryVoice->resume();
    GameSettings::hideIAPADBanners();
}

} // namespace Rururuvo
