#pragma once

namespace Rururuvo {

class World;
class Fluids;

// The level's goal tracker: decides when a level is won or lost. Owned by
// its world, created once with it and reset at each level load.
class GameState {
public:
    enum StatePreset : int {
        PRESET_NONE = 0,
        PRESET_POBBLE = 1,
        PRESET_TOLVEK = 2,
        PRESET_DUCKS_ONLY = 3,
    };

    explicit GameState(World* world);

    // Clears the verdict and the per-level counters; goals, requirements and
    // sounds stay.
    void reset();

    World* mWorld;
    Fluids* mFluids;
    bool mGameWon;
    bool mGameLost;
    bool mAllSecondaryGoalsFilled;
    bool mAllSecondaryGoalsFailed;
    int mLoseReason;
    StatePreset mPreset;
    float mWinTimer;
    int mDucksCollected;
    int mBombExplosions;
    int mMixingExplosions;
    int mYSwitchFlips;
};

} // namespace Rururuvo
