/*
 * Notices a lost game in the water test screen, records it and shows its reaction. _detectLoss
 * reads the lose reason from the world's game state and uses mLossHandled as a latch, so that a
 * handled loss isn't shown again. _showLoss sends the analytics event and plays the animation,
 * while _countPoisonWaterLoss keeps the saved count behind an achievement.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Game/RururuvoConstants.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Utilities/AchievementManager.h"
#include "World/GameState.h"
#include "World/World.h"

namespace Rururuvo {

namespace {

const char* const kPoisonCondition = "EventName = ?";

} // namespace

void Screen_WaterTest::_detectLoss()
{
    if (mFrozen || mReplayPending || mInteractive != 1)
        return;
    GameState* state = mWorld ? mWorld->mGameState.get() : nullptr;
    if (!state || !state->isGameOver())
        return;

    const int reason = state->mLoseReason;
    switch (reason) {
    case GameState::LR_OUT_OF_FLUID:
    case GameState::LR_REQUIREMENTS_FAILED:
        // These two reasons also stop at mLevelEnded, so a level that has already ended shows no
        // such loss; the other reasons don't check it.
        if (mLossHandled || mLevelEnded)
            return;
        mRetryCount = 0;
        mLossHandled = true;
        _showLoss(reason);
        return;
    default:
        break;
    }
    if (mLossHandled)
        return;
    mRetryCount = 0;
    if (reason == GameState::LR_WRONG_FLUID_CONTAMINATED)
        _countPoisonWaterLoss();
    // A reason with no reaction leaves mLossHandled false, and _showLoss must not be called for
    // it, since it uses the reaction unchecked.
    if (LevelPlayRules::lossReaction(reason) == nullptr)
        return;
    mLossHandled = true;
    // A lost timed bonus level has its end timer running already: it ends in
    // its results, without the loss's own show.
    if (mEndTimer == 0.0f)
        _showLoss(reason);
}

void Screen_WaterTest::_showLoss(int reason)
{
    const LevelPlayRules::LossReaction* reaction = LevelPlayRules::lossReaction(reason);
    _sendAnalytics(_levelEventProperties(reaction->eventType));
    if (mPobble)
        mPobble->playAnimationFromGroup(reaction->animationGroup, Torvane::SkeletonActor::AnimationSoundState(0),
                                        Torvane::AnimationPlaybackMode(0), -1, true);
    mSliderActive = false;
    _focusOnPobble(true);
}

void Screen_WaterTest::_countPoisonWaterLoss()
{
    const char* counter = RururuvoConstants::PlayerDataEventNames[0];
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_COUNTER, {counter});
    // The store comes before this read so that the count can take in the present loss. The match
    // is exact: with a target of 10, say, a count of 10 reports and 11 doesn't.
    Torvane::DatabaseIterator rows("EventValue", "PlayerData", kPoisonCondition, "",
                                   Torvane::DatabaseValues{counter});
    while (rows.next())
        if (ProgressValue::read(ProgressValue::PV_COUNT, rows, 0) == RururuvoConstants::POISONWATERLOSSES_ACHIEVEMENT)
            Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_POISONWATER", 100.0f, true);
}

} // namespace Rururuvo
