#pragma once

#include "Containers/SharedPtr.h"
#include "Game/RururuvoConstants.h"
#include "Math/Vector2.h"
#include "Sound/SoundEffectInstance.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

class World;
class Fluids;
class InteractiveObject;
class Spout;
class StarSeed;

// The level's goal tracker: decides when a level is won or lost from its
// goal drains, its ducks and the challenge requirements, and plays the goal
// drain's fill and stream sounds. Owned by its world, created once with it
// and reset at each level load.
class GameState {
public:
    enum StatePreset : int {
        PRESET_NONE = 0,
        PRESET_POBBLE = 1,
        PRESET_TOLVEK = 2,
        PRESET_DUCKS_ONLY = 3,
    };

    enum LoseReason : int {
        LR_NONE = 0,
        LR_OUT_OF_FLUID = 1,
        LR_REQUIREMENTS_FAILED = 2,
        LR_WRONG_FLUID_STEAM = 3,
        LR_WRONG_FLUID_WATER = 4,
        LR_WRONG_FLUID_CONTAMINATED = 6,
        LR_WRONG_FLUID_TOXIC = 7,
    };

    // Balloon pop reasons the requirements look at.
    static constexpr int kPopReasonFinger = 0;

    struct Goal {
        Spout* spout;
        float current;
        float required;
        float maximum;
        bool failed;
    };

    struct SecondaryGoal {
        StarSeed* star;
        bool filled;
        bool failed;
        RururuvoConstants::FluidType allowedFluid;
        bool isBaby;
        int goalType;
    };

    explicit GameState(World* world);

    // Clears the verdict, the counters and every challenge rule of the last
    // level; goals and sounds stay until init.
    void reset();
    void init(const std::string& character, std::vector<Spout*> goalDrains, std::vector<StarSeed*> ducks);
    void init(StatePreset preset, std::vector<Spout*> goalDrains, std::vector<StarSeed*> ducks);
    void setAdditionalRequirements(std::string& requirements);
    void update(float dt);
    void audioUpdate(float dt, int goalIndex);

    bool isGameWon();
    bool isGameOver();

    int getGoalOverflow() const;
    int getNumSecondaryGoals() const;
    int getNumSecondaryGoalsOfType(int type) const;
    int getNumSecondaryGoalSuccesses(int type) const;
    int getNumSecondaryGoalFailures(int type) const;

    // Reports; each takes its sender's record.
    void _addParticleCallback(void* parameters);
    void _starChangeCallback(void* parameters);
    void _ySwitchFlipped(void* parameters);
    // A switch changed state: its name counts as used.
    void _switchChangeCallback(void* parameters);
    void _notifyExplosion(const Torvane::Vector2& position, InteractiveObject* source);
    void _notifySpoutActivity(Spout* spout);
    // A balloon's report: pops are kept by the balloon's name for the rules.
    void _notifyBalloonCallback(void* parameters);

    bool hasRequirements() const;
    bool _requirementsWon() const;
    bool _requirementsFailed() const;

    std::vector<RururuvoConstants::FluidType> mGoalFluids;
    std::vector<RururuvoConstants::FluidType> mIgnoredFluids;
    std::vector<Goal> mGoals;
    std::vector<SecondaryGoal> mSecondaryGoals;
    std::vector<SecondaryGoal> mPlatinumSecondaryGoals;
    World* mWorld;
    Fluids* mFluids;
    bool mGameWon;
    bool mGameLost;
    bool mAllSecondaryGoalsFilled;
    bool mAllSecondaryGoalsFailed;
    int mLoseReason;
    bool mSecondaryGoalsOnly;
    StatePreset mPreset;
    float mSoundCooldown;
    float mStreamSoundTimer;
    int mParticlesSinceSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mFillSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mStreamSound;
    bool mWaitForWin;
    float mWinTimer;
    float mWinWait;
    int mDucksRequired;
    int mDucksCollected;
    std::vector<std::string> mNoSpoutNames;
    std::set<std::string> mActiveSpoutNames;
    std::vector<std::string> mNoSwitchNames;
    std::set<std::string> mUsedSwitchNames;
    int mExplosionsRequired;
    int mBombExplosions;
    int mMixingExplosions;
    bool mOnlyBombs;
    bool mOnlyMixing;
    bool mIgnoreMixing;
    bool mIgnoreBombs;
    bool mNoDig;
    bool mNoAlgaeOoze;
    int mYSwitchCountMax;
    int mYSwitchFlips;
    std::set<RururuvoConstants::FluidType> mLoseFluids;
    std::vector<std::string> mNoFingerPopNames;
    std::vector<std::string> mNoPopNames;
    std::map<std::string, int> mBalloonPopReasons;

private:
    // The duck list that counts: the platinum list under duck lock or in
    // the mystery storyline, the normal one otherwise.
    const std::vector<SecondaryGoal>& _activeDucks() const;
    std::vector<SecondaryGoal>& _activeDucks();
    bool _hasLiveParticles(int fluidType) const;
    bool _anyLoseFluidLeft() const;
    bool _timeIsUp() const { return mGameWon && mWinWait <= mWinTimer; }
    bool _isGoalFluidAlive(RururuvoConstants::FluidType fluid) const;
    void _clearRequirements();
    void _requestGoalSound(int group, bool play);
    void _gotSE(void* parameters);
    static SecondaryGoal _secondaryGoalFor(StarSeed* duck);
};

} // namespace Rururuvo
