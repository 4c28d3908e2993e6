#pragma once

#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

// A bomb of the level: fluid lights its fuse, it flashes, explodes and goes.
// The blast itself is the world's answer to the bomb's reports.
class Bomb : public InteractiveObject {
public:
    enum BombState : int {
        BOMB_IDLE = 0,
        BOMB_LIT = 2,
        BOMB_EXPLODE = 3,
        BOMB_DONE = 4,
    };

    struct BombCallbackParameters {
        Bomb* bomb;
        int state;
        Torvane::Vector2 position;
        float radius;
        float power;
    };

    static constexpr int FUSE_SOUND_GROUP = 60;
    static constexpr int EXPLODE_SOUND_GROUP = 61;
    // Fluid that reaches the bomb this soon after the level starts only bounces.
    static constexpr float ARMING_TIME = 0.1f;

    Bomb(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~Bomb() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    // Lights an idle bomb; immediate skips the fuse. A bomb already lit ignores it.
    void setToExplode(bool immediate);
    void _explosionAnimationFinished(void* parameters);


    int mState;
    Torvane::SharedPtr<Torvane::Callback> mCallback;
    float mTime;
    float mBlastPower;
    float mBlastRadius;

protected:
    void _initFinished() override;
    // The answer arrives in the base's _gotSE, which plays it.
    virtual void _requestSound(int group);

private:
    void _report(int state);
    void _play(const char* animation);
};

void registerBombKind();

} // namespace Rururuvo
