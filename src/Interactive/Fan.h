#pragma once

#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Rururuvo {

class Spout;

// A fan or gearbox that runs while a vacuum runs: a connected drain's, or
// its own. It spins its gears and blades, wobbles (vacuum kind) and keeps its
// vacuum tubes pinned to itself, squashing them in turn.
class Fan : public InteractiveObject {
public:
    enum FanType : int {
        FAN_BLOWER = 0,
        FAN_VACUUM = 1,
    };

    struct PumpInfo {
        InteractiveObject* mPump;
        Torvane::Vector2 mRootInFan;
        float mAngleOffset;
        Torvane::Vector2 mRootLocal;
        Torvane::Vector2 mRestScale;
    };

    struct FanCallbackParameters {
        InteractiveObject* source;
        bool isDrain;
        bool on;
    };

    struct FanParticleCallbackParameters {
        InteractiveObject* source;
        int isDrain;
    };

    // Blades reach full speed (and stop) this long after the vacuum switches.
    static constexpr float BLADE_RAMP_TIME = 2.0f;

    Fan(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~Fan() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    void connectDrain(Spout* drain);
    void connectPump(InteractiveObject* pump);
    void _setState(bool on);
    // Degrees per second of the gears at the current vacuum force.
    float gearSpeed() const;


    bool mFanOn;
    FanType mFanType;
    std::vector<int> mGears;
    std::vector<int> mFans;
    Torvane::SharedPtr<Torvane::Callback> mStateCallback;
    Torvane::SharedPtr<Torvane::Callback> mParticleCallback;
    Spout* mDrain;
    std::vector<PumpInfo> mPumps;
    std::vector<Torvane::Vector2> mSpriteRestPositions;
    std::vector<float> mSpriteRestAngles;

protected:
    void _initFinished() override;

private:
    InteractiveObject* _source();
    bool _isGear(int sprite) const;
};

void registerFanKind();

} // namespace Rururuvo
