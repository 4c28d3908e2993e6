#include "World/GameState.h"

#include "World/World.h"

namespace Rururuvo {

GameState::GameState(World* world)
    : mWorld(world)
    , mFluids(world->mFluids.get())
    , mGameWon(false)
    , mGameLost(false)
    , mAllSecondaryGoalsFilled(false)
    , mAllSecondaryGoalsFailed(false)
    , mLoseReason(0)
    , mPreset(PRESET_NONE)
    , mWinTimer(0.0f)
    , mDucksCollected(0)
    , mBombExplosions(0)
    , mMixingExplosions(0)
    , mYSwitchFlips(0)
{
}

void GameState::reset()
{
    mWinTimer = 0.0f;
    mDucksCollected = 0;
    mBombExplosions = 0;
    mMixingExplosions = 0;
    mYSwitchFlips = 0;
    mGameWon = false;
    mGameLost = false;
    mAllSecondaryGoalsFilled = false;
    mAllSecondaryGoalsFailed = false;
    mLoseReason = 0;
}

} // namespace Rururuvo
