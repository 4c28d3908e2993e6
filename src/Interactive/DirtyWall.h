#pragma once

#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Rururuvo {

// A wall of packed dirt: the first water, contaminated water or lava that
// reaches it starts it shedding dirt for a second and fading for two, then it
// removes itself. Water that touched it turns to mud. It stays solid until
// it is gone.
class DirtyWall : public InteractiveObject {
public:
    // One report is one unit of dirt to place in the rectangle.
    struct DirtyWallCallbackParameters {
        Torvane::Vector2 position;
        float angle;
        Torvane::Vector2 size;
    };

    static constexpr int HIT_SOUND_GROUP = 302;
    static constexpr float DIRT_PER_SECOND = 150.0f;

    DirtyWall(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids);
    ~DirtyWall() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;


    Fluids* mFluids;
    Torvane::SharedPtr<Torvane::Callback> mCallback;
    bool mHit;
    float mFade;
    float mDirtToEmit;
    Torvane::Vector2 mParticleArea;
    std::vector<ParticleDescription> mWaterToConvert;

protected:
    virtual void _playSound(int group);
};

void registerDirtyWallKind();

} // namespace Rururuvo
