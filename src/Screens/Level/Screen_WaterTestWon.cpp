/*
 * Carries a finished level from the winning frame to the screen that shows its result. _detectWin
 * starts the celebration and advances mEndTimer, _updateEndTimer turns the elapsed time into
 * mWinReportPending, and _reportResults gathers stars, score, collectible and analytics values,
 * which _handOverResults passes to the pop-up or the bonus failure dialogue. The steps share
 * mEndTimer, mLevelEnded and mDucksCollected. The last changes meaning on the way: it is a raw
 * count until _reportResults converts it for regular and mystery levels.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "PlayerData/ProgressValue.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::DatabaseValues;
using Torvane::Property;
using Torvane::PropertyList;
namespace C = RururuvoConstants;

namespace {

void reportAchievement(const char* name)
{
    Torvane::AchievementManager::getInstancePtr()->reportAchievement(name, 100.0f, true);
}

// The level in play's row: pack and level name, both bound.
const char* const kLevelCondition = "PackName = ? AND Name = ?";

// The values follow the order of the placeholders in kLevelCondition, pack first. The name is a
// parameter because a result can be booked to another level's row, while the pack is the current
// one.
DatabaseValues levelValues(const std::string& name)
{
    return DatabaseValues{GameSettings::currentLevelPackName, name};
}

bool isTolvekNonBonus()
{
    return GameSettings::currentStoryline == C::ST_TOLVEK && !GameSettings::currentLevelIsBonus;
}

} // namespace

void Screen_WaterTest::_detectWin(float dt)
{
    if (mWinReportPending || mTransition || mInteractive != 1)
        return;
    GameState* state = mWorld ? mWorld->mGameState.get() : nullptr;
    if (!(state && state->isGameWon()) && !mLevelEnded)
        return;

    // A lost timed bonus level arrives here with its end timer already set:
    // it skips the celebration.
    if (mEndTimer == 0.0f) {
        // Moving the timer off zero makes this block the one-time start of an ending; later frames
        // skip it.
        mEndTimer += dt;
        if (!mAllDucksFlag) {
            const int group = LevelPlayRules::winJingleGroup(mDucksCollected);
            if (group >= 0)
                Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(group, isTolvekNonBonus() ? 0.5f : 1.0f,
                                                                             1.0f);
        }
        // In the Tolvek storyline the same animation waits for the camera to come to rest, in
        // _updateEndTimer.
        if (GameSettings::currentStoryline != C::ST_TOLVEK && mPobble)
            mPobble->playAnimationFromGroup("Win", Torvane::SkeletonActor::AnimationSoundState(2),
                                            Torvane::AnimationPlaybackMode(1), 2, true);
        mWinCelebrationStarted = true;
        if (mRetryCount == C::RETRY_ACHIEVEMENT_PRESSED_COUNT) {
            reportAchievement("ACH_OCD");
            mRetryCount = 0;
        }
        _reportQuickFinish();
        // From here on later frames pass the guard at the top by this flag alone, and the loss
        // branch of _updateEndTimer can no longer restart the level.
        mLevelEnded = true;
        if (mHintShown && mTitleTimer <= 0.0f && mFocusTimer <= 0.0f) {
            mHintDismissed = true;
            // Taking the maximum keeps a longer remaining time: 3.0 stays 3.0, while 0.2 becomes
            // 1.5.
            mHintTimer = std::max(mHintTimer, 1.5f);
            mHintFadeTime = 0.0f;
        }
    }
    if (GameSettings::musicOn) {
        // The music fades as the ending runs: at 0.4 on the timer the volume is set to 0.6. The
        // fade-in is re-armed at time zero on each of these frames.
        Torvane::SoundManager::getInstancePtr()->setMusicVolume(1.0f - mEndTimer);
        mMusicFadeIn = true;
        mMusicFadeTime = 0.0f;
    }
    mEndTimer += dt;
}

// Both limits are exclusive: a play time equal to the constant does not qualify.
void Screen_WaterTest::_reportQuickFinish()
{
    const int storyline = GameSettings::currentStoryline;
    const int pack = GameSettings::currentLevelPackIndex;
    const int level = GameSettings::currentLevelIndex;
    if (storyline == C::QUICKFINISH_ACHIEVEMENT_STORYLINE && pack == C::QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        level == C::QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX && mPlayTime < C::QUICKFINISH_ACHIEVEMENT_TIME)
        reportAchievement("ACH_QUICKFINISH");
    if (storyline == C::QUICKFINISH_2_ACHIEVEMENT_STORYLINE && pack == C::QUICKFINISH_2_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        level == C::QUICKFINISH_2_ACHIEVEMENT_LEVEL_INDEX && mPlayTime < C::QUICKFINISH_2_ACHIEVEMENT_TIME)
        reportAchievement("ACH_QUICKFINISH_2");
}

// One timer serves both endings. After a loss it is advanced here and leads to a replay; after a
// win _detectWin advances it and this method reacts to the thresholds it passes. The report check
// comes before the focus step, so a frame that is due to report does not start a focus.
void Screen_WaterTest::_updateEndTimer(float dt)
{
    if (!mFrozen && mLossHandled && mInteractive == 1)
        mEndTimer += dt;
    if (mEndTimer > 2.5f && mLossHandled && !mLevelEnded) {
        // Timer and flag are cleared before the restart so that the same loss cannot trigger a
        // second replay. The return keeps the checks below from acting on the restarted level.
        mEndTimer = 0.0f;
        mLossHandled = false;
        replayLevel(true);
        return;
    }
    if (mEndTimer > LevelPlayRules::winReportDelay(GameSettings::currentStoryline, GameSettings::currentLevelIsBonus)) {
        // With the report pending, _detectWin stops advancing the timer. Clearing mLevelEnded also
        // keeps the delayed Tolvek celebration below from starting in this frame.
        mWinReportPending = true;
        mLevelEnded = false;
    } else if (mEndTimer > 0.5f && !mCharacterFocusDone) {
        mSliderActive = false;
        _focusOnPobble(true);
        mCharacterFocusDone = true;
    }
    if (mLevelEnded && GameSettings::currentStoryline == C::ST_TOLVEK && mCameraHeldOnFocus &&
        !mCameraController->isAnimating()) {
        // Cleared at once so that the celebration starts a single time, on the first frame that
        // finds the camera at rest.
        mCameraHeldOnFocus = false;
        if (mPobble)
            mPobble->playAnimationFromGroup("Win", Torvane::SkeletonActor::AnimationSoundState(2),
                                            Torvane::AnimationPlaybackMode(0), 0, true);
        if (auto* hider = dynamic_cast<AlgaeHider*>(mWorld ? mWorld->mTolvekFood : nullptr))
            hider->removeAll();
    }
}

// Builds the result in one of two shapes. A negative challenge ID means a regular level: its stars
// are converted, compared with the LevelInfo row and sent to analytics. A challenge gets a shorter
// list without those comparisons and with AttemptPackUnlock set to 0.
void Screen_WaterTest::_reportResults()
{
    mRetryCount = 0;
    GameState* state = mWorld ? mWorld->mGameState.get() : nullptr;
    const int drops = state ? state->getGoalOverflow() : 0;
    const int storyline = GameSettings::currentStoryline;

    // This has to run before the conversion below, because the three-duck check needs the raw
    // value of mDucksCollected.
    if (storyline == C::ST_POBBLE)
        _reportPobbleAchievements();

    PropertyList results;
    if (GameSettings::currentLevelChallengeID < 0) {
        // A level's mystery side is booked to its base level's row.
        const std::string booked = _bookedLevelName();
        int mysteryTotal = 0;
        if (storyline == C::ST_MYSTERY) {
            // The raw count goes out as MysteryStars first, since the next statement overwrites
            // mDucksCollected with the value sent as Stars.
            results.setValueForKey("MysteryStars", Property(mDucksCollected));
            mDucksCollected = LevelPlayRules::mysteryStar(mDucksCollected, mPlatinumDuckKind);
            mysteryTotal = GameSettings::sumLevelStars("PackName = ?", DatabaseValues{GameSettings::currentLevelPackName});
        } else {
            mDucksCollected = LevelPlayRules::levelStars(mDucksCollected);
        }
        results.setValueForKey("Stars", Property(mDucksCollected));
        results.setValueForKey("PlayTime", Property(mPlayTime));
        results.setValueForKey("ParTime", Property(mParTime));
        results.setValueForKey("Drops", Property(drops));
        const int jingles = Torvane::SoundManager::getInstancePtr()->soundCountForGroup(121);
        // The level index wraps over the sounds in the group: index 7 with 3 sounds gives 1. An
        // empty group would mean a modulo by zero, so the index is then passed unchanged.
        results.setValueForKey("SoundIndex",
                               Property(jingles > 0 ? GameSettings::currentLevelIndex % jingles
                                                    : GameSettings::currentLevelIndex));
        {
            Torvane::DatabaseIterator stored("Stars", "LevelInfo", kLevelCondition, "", levelValues(booked));
            // The new stars add to the pack-unlock sum, so the stored count
            // is taken as every sum takes it.
            const int before = stored.next() ? GameSettings::countedStars(stored.getLongAtIndex(0)) : -1;
            // A counted 1 beaten by 3 gives NewStars 2. An equal or lower result, or a level
            // without a stored row (-1), leaves the key out.
            if (before >= 0 && before < mDucksCollected)
                results.setValueForKey("NewStars", Property(mDucksCollected - before));
        }
        if (mIsBonusLevel)
            results.setValueForKey("IsBonusLevel", Property(1));
        // A mystery level is flagged a bonus level too; the pop-up keeps
        // the bonus levels' button and score-line layout off it.
        if (mIsMysteryLevel)
            results.setValueForKey("IsMysteryLevel", Property(1));

        const std::vector<int> scores = GameSettings::calculateScores(
            static_cast<int>(mPlayTime), static_cast<int>(mParTime), mDucksCollected, drops);
        const int score = scores.size() > 3 ? scores[3] : 0;
        if (drops == 0 && !mIsBonusLevel && storyline != C::ST_TOLVEK)
            reportAchievement("ACH_SHALLOWBATH");
        if (score > mBestScore) {
            mBestScore = score;
            if (GameSettings::currentLevelPackIndex != -1) {
                Torvane::DatabaseIterator stored("BestScore", "LevelInfo", kLevelCondition, "", levelValues(booked));
                stored.next();
                // A stored 900 beaten by 1200 sets IsHiScore. A stored 0 does not, so a first
                // score is not flagged as a record.
                const int64_t storedScore = ProgressValue::read(ProgressValue::PV_COUNT, stored, 0);
                // The booking raises the stored best with the rest of the result.
                if (storedScore < mBestScore && storedScore != 0)
                    results.setValueForKey("IsHiScore", Property(1));
            }
        }
        if (mCurrentCollectible != -1) {
            // Unlocked and marked found by the run's booking, in one result.
            mCollectibleToBook = mCurrentCollectible;
            // The collectible is copied into the two mCollectibleToBook members because
            // mCurrentCollectible is reset to -1 at the end of this method.
            mCollectibleToBookIsFood = mTolvekCollectible;
            results.setValueForKey("CollectibleID", Property(mCurrentCollectible));
            results.setValueForKey("IsNewCollectible", Property(mNewCollectible ? 1 : 0));
            // Collectible 12 gives "FOOD_NAME_12" when mTolvekCollectible is set and
            // "ITEM_NAME_12" otherwise.
            results.setValueForKey("CollectibleName",
                                   Property(std::string(mTolvekCollectible ? "FOOD" : "ITEM") + "_NAME_" +
                                            std::to_string(mCurrentCollectible)));
            results.setValueForKey("TolvekCollectible", Property(mTolvekCollectible ? 1 : 0));
        } else if (mCollectibleFound && !mCollectibleShown) {
            mCollectibleShown = true;
            results.setValueForKey("CollectibleAlert", Property(1));
        }
        if (GameSettings::currentLevelIsSecret)
            results.setValueForKey("AttemptPackUnlock", Property(0));
        // Raised before the analytics event is built, so SessionTimesFinished includes this win.
        if (!mNoStars)
            mPendingFinishes += 1;
        if (storyline == C::ST_MYSTERY) {
            results.setValueForKey("IsMystery", Property(1));
            results.setValueForKey("StarType", Property(mPlatinumDuckKind));
            results.setValueForKey("TotalMysteryStars", Property(mysteryTotal));
        } else if (storyline == C::ST_TOLVEK) {
            results.setValueForKey("IsTolvek", Property(1));
        }
        // Stays -1 when the booked level has no row; otherwise it is the time stored before this
        // result is handed over.
        int totalTime = -1;
        {
            Torvane::DatabaseIterator stored("PlayTime", "LevelInfo", kLevelCondition, "", levelValues(booked));
            if (stored.next())
                totalTime = static_cast<int>(ProgressValue::read(ProgressValue::PV_SECONDS, stored, 0));
        }
        PropertyList event = _levelEventProperties("Win");
        event.setValueForKey("Time", Property(mPlayTime));
        event.setValueForKey("Stars", Property(mDucksCollected));
        event.setValueForKey("TotalTime", Property(totalTime));
        event.setValueForKey("BonusWater", Property(drops));
        event.setValueForKey("SessionTimesPlayed", Property(mPendingPlays));
        event.setValueForKey("SessionTimesFinished", Property(mPendingFinishes));
        event.setValueForKey("SessionTimesRetried", Property(mRetryCount));
        _sendAnalytics(event);
    } else {
        // The label follows currentLevelIsMyst, not the storyline. The star conversion also needs
        // the mystery storyline; without it mDucksCollected stays as collected.
        if (!GameSettings::currentLevelIsMyst) {
            results.setValueForKey("IsTolvek", Property(1));
        } else {
            results.setValueForKey("IsMystery", Property(1));
            if (storyline == C::ST_MYSTERY) {
                results.setValueForKey("MysteryStars", Property(mDucksCollected));
                mDucksCollected = LevelPlayRules::mysteryStar(mDucksCollected, mPlatinumDuckKind);
                results.setValueForKey("Stars", Property(mDucksCollected));
                results.setValueForKey("StarType", Property(mPlatinumDuckKind));
            }
        }
        results.setValueForKey("ChallengeID", Property(GameSettings::currentLevelChallengeID));
        results.setValueForKey("AttemptPackUnlock", Property(0));
        mPendingFinishes += 1;
    }

    _handOverResults(results, drops);

    mWinReportPending = false;
    mEndTimer = 0.0f;
    mCurrentCollectible = -1;
    mFrozen = true;
    // A worse repeat cannot lower mStars. The conversion is applied here as well because a
    // challenge outside the mystery storyline arrives with its count unconverted.
    mStars = std::max(mStars, LevelPlayRules::levelStars(mDucksCollected));
}

// Pack and level indices are enough to identify the levels here because the caller has already
// checked for the Pobble storyline. Called from another storyline, equal indices would match too.
void Screen_WaterTest::_reportPobbleAchievements()
{
    const int pack = GameSettings::currentLevelPackIndex;
    const int level = GameSettings::currentLevelIndex;
    if (pack == C::LASTDROP_ACHIEVEMENT_LEVEL_PACK_INDEX && level == C::LASTDROP_ACHIEVEMENT_LEVEL_INDEX && mWorld &&
        !mWorld->mWaterLost)
        reportAchievement("ACH_LASTDROP");
    if (pack == C::TRIDUCK_DASH_ACHIEVEMENT_LEVEL_PACK_INDEX && level == C::TRIDUCK_DASH_ACHIEVEMENT_LEVEL_INDEX &&
        mPlayTime < C::TRIDUCK_DASH_ACHIEVEMENT_TIME && mDucksCollected >= 3)
        reportAchievement("ACH_TRIDUCK_DASH");
    if (pack == C::NO_CONVERTER_ACHIEVEMENT_LEVEL_PACK_INDEX && level == C::NO_CONVERTER_ACHIEVEMENT_LEVEL_INDEX &&
        !_anySpoutConvertedFluid())
        reportAchievement("ACH_NO_CONVERTER");
}

// A spout counts when it has a connected converter and a nonzero emitted count; a converter on a
// spout that emitted nothing does not. Null entries are skipped, and without a world the answer is
// false.
bool Screen_WaterTest::_anySpoutConvertedFluid() const
{
    if (!mWorld)
        return false;
    for (InteractiveObject* object : mWorld->mObjects) {
        if (!object || object->mObjectType != InteractiveObject::OT_SPOUT)
            continue;
        const auto* spout = static_cast<const Spout*>(object);
        if (spout->mConnectedConverter && spout->mEmittedCount != 0)
            return true;
    }
    return false;
}

void Screen_WaterTest::_handOverResults(const PropertyList& results, int drops)
{
    // A level run from the editor, or one being left, pushes no screen: a label reports the win in
    // place. With 4 drops it reads "LEVEL WON! (24/30)".
    if (mCameFromEditor || mLeaveRequested) {
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(7))) {
            label->mTextColor = Torvane::Color::White;
            label->mBGColor = Torvane::Color::White;
            label->mVisible = true;
            label->setText("LEVEL WON! (" + std::to_string(drops + 20) + "/30)");
        }
        return;
    }
    // For a regular level the count is already converted here. A bonus level that ends with 0 gets
    // the failure dialogue instead of the pop-up, and even that is withheld during a transition.
    if (!mIsBonusLevel || mDucksCollected != 0) {
        Torvane::ScreenManager::pushScreen(ST_Popup, results);
        if (mWorld)
            mWorld->checkOneTimeAchievements();
    } else if (!mTransition) {
        PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Property(1));
        dialogue.setValueForKey("Header", Property(Torvane::TextManager::getString("BONUS_FAIL_TITLE")));
        dialogue.setValueForKey("Body", Property(Torvane::TextManager::getString(
                                            GameSettings::currentStoryline == C::ST_TOLVEK ? "BONUS_FAIL_BODY_TOLVEK"
                                                                                            : "BONUS_FAIL_BODY")));
        dialogue.setValueForKey("ID", Property(6));
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    }
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace Rururuvo
