#pragma once

#include "Containers/RingBuffer.h"
#include "Containers/SharedPtr.h"
#include "Game/RururuvoConstants.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Callback.h"

#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace Rururuvo {

class Fluids;
class FluidConverter;
class WaterBalloon;

// The port a particle enters a Y-switch by.
enum YSwitchPort : int { YSP_TOP = 0, YSP_LEFT = 1, YSP_RIGHT = 2 };

// Where fluid enters and leaves the level: open spouts pour their queue,
// touch spouts pour while held, drains swallow what touches them, relays
// hand each caught particle on to a connected spout chosen by weight.
class Spout : public InteractiveObject {
public:
    enum SpoutType : int {
        SPOUT_OPEN = 0,
        SPOUT_TOUCH = 1,
        SPOUT_DRAIN = 2,
        SPOUT_RELAY = 3,
        SPOUT_YSWITCH = 4,
    };
    enum SpoutState : int { SPOUT_PARTICLE = 1, SPOUT_MYSTERY_DONE = 2 };
    enum AddResult : int { ADD_QUEUED = 0, ADD_PENDING = 1, ADD_REFUSED = 2 };

    // Sent by a goal drain before it queues `count` particles of
    // `fluidType`; the receiver may change `count` (0 refuses them all).
    struct AddParticlesCallbackParameters {
        Spout* spout;
        RururuvoConstants::FluidType fluidType;
        int count;
    };

    struct SpoutCallbackParameters {
        Spout* spout;
        int state;
        Torvane::Vector2 position;
        int fluidType;
        bool mute;
        FluidConverter* converter;
        bool hasVacuum;
        bool recentlyEmitted;
    };

    struct QueuedParticle {
        int mFluidType;
        float mDryness;
    };

    struct SpoutConnection {
        Spout* mSpout;
        float mProbability;
        YSwitchPort mPort;
    };

    Spout(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids, SpoutType type);
    ~Spout() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    bool isLowTouchPriority() override { return mBlocked; }
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;
    void handleTouchDown(const Torvane::Vector2& pos) override;
    void handleTouchMoved(const Torvane::Vector2&, const Torvane::Vector2&) override {}
    void handleTouchUp(const Torvane::Vector2& pos) override;
    bool handleLostTouch() override { return true; }
    // Offers `count` particles like `particle`; the result is an AddResult.
    virtual int addParticles(const ParticleDescription& particle, int count, YSwitchPort port, int fluidOverride,
                             float drynessOverride);

    void setInfiniteParticles(int fluidType, bool infinite);
    void addConnectedSpout(Spout* spout, float probability, YSwitchPort port);
    void pickFinalParticles(Fluids* fluids, std::vector<ParticleDescription>* taken);
    Torvane::Vector2 getWorldMouthPosition(float extraDistance);
    Torvane::Vector2 getWorldBlockPosition(float extraDistance);
    // The fluid at the front of the queue, -1 when it is empty.
    int frontFluid() const { return mParticleQueue.empty() ? -1 : mParticleQueue.front().mFluidType; }

    // The spacing step: pushes the recent particles near `position` away from it.
    void _spaceRecentParticles(const Torvane::Vector2& position);
    // The weighted choice among `connections`; an AddResult.
    int _addParticleToRandomSpout(const ParticleDescription& particle, const std::vector<SpoutConnection>& connections,
                                  int fluidOverride, float drynessOverride);

    Torvane::Vector2 mOffsetToMouth;
    Torvane::Vector2 mOffsetToBlock;
    Torvane::RingBuffer<ParticleDescription> mRecentParticles;
    float mOffsetVariation;
    SpoutType mSpoutType;
    Fluids* mFluids;
    float mExpulsionAngle;
    float mExpulsionAngleVariation;
    float mParticleSpeed;
    float mParticleDryness;
    float mSprinklerWidth;
    int mSprinklerSteps;
    int mSprinklerStep;
    bool mLegacySprinkler;
    bool mBlockable;
    bool mBlocked;
    std::queue<QueuedParticle> mParticleQueue;
    int mParticleQueueThreshold;
    std::vector<ParticleDescription> mPendingParticles;
    std::vector<std::pair<int, float>> mPendingOverrides;
    float mReportCooldown;
    int mParticlesPerSecond;
    float mEmitAccumulator;
    Torvane::SharedPtr<Torvane::Callback> mStateCallback;
    Torvane::SharedPtr<Torvane::Callback> mAddParticlesCallback;
    std::vector<SpoutConnection> mConnectedSpouts;
    int mValveIndex;
    FluidConverter* mConnectedConverter;
    WaterBalloon* mAttachedBalloon;
    // Set with mAttachedBalloon by the balloon that hangs here: takes what the
    // spout pours (fluid, dryness, count) instead of the fluids.
    std::function<void(int, float, int)> mBalloonFill;
    float mRecentEmitTimer;
    // Particles this spout has put into the fluids since the level started.
    int mEmittedCount = 0;
    bool mInfiniteParticles;
    bool mCutHole;
    bool mIsGoal;
    std::string mGoalPreset;
    bool mIsMysterious;
    int mMysteryWaterCount;
    float mMysteryTimer;
    bool mFadeIn;
    float mFadeAlpha;

protected:
    void _initFinished() override;
    void _report(int state, const Torvane::Vector2& position, int fluidType);
    Torvane::Vector2 _mouthVector(const Torvane::Vector2& offset);
    // The converter's entry when one is linked, else the given pair.
    std::pair<int, float> _convertedFluid(int fluidType, float dryness) const;

private:
    void _updateBlocking();
    void _emit(float dt);
    bool _emitOne(float dt);
    void _updateValveAndFade(float dt);
    float _particleDryness(const ParticleDescription& particle) const;
};

// Enters "spout" in the object kinds.
void registerSpoutKind();

} // namespace Rururuvo
