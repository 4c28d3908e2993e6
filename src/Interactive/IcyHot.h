#pragma once

#include "Containers/RingBuffer.h"
#include "Interactive/InteractiveObject.h"

#include <deque>
#include <utility>
#include <vector>

namespace Rururuvo {

// A cold (icicle) or hot emitter: it catches steam and lets it drip out
// again as water from its mouths, straight down, at a fixed rate.
class IcyHot : public InteractiveObject {
public:
    enum TemperatureType : int {
        TEMPERATURE_COLD = 0,
        TEMPERATURE_HOT = 1,
    };

    enum IcyHotState : int {
        ICYHOT_PARTICLE_HIT = 1,
    };

    struct IcyHotCallbackParameters {
        int state;
        Torvane::Vector2 position;
        int fluidType;
    };

    static constexpr int ICICLE_KIND = 0;
    static constexpr int RECENT_PARTICLES = 5;
    static constexpr float SHINE_INTERVAL = 10.0f;
    static constexpr float GLOW_PERIOD_HALF = 5.0f;

    IcyHot(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids);
    ~IcyHot() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    // Mouth i takes the next int(probability x 100) draws of 0..99.
    void addOffsetToMouthWithProbability(const Torvane::Vector2& offset, float probability);
    bool isColdIcicle() const { return mTemperatureType == TEMPERATURE_COLD && mObjectKind == ICICLE_KIND; }


    std::vector<Torvane::Vector2> mMouthOffsets;
    std::vector<std::pair<int, int>> mMouthRanges;
    Torvane::RingBuffer<ParticleDescription> mRecentParticles;
    float mOffsetVariation;
    Fluids* mFluids;
    float mParticleSpeed;
    std::deque<int> mFluidQueue;
    int mQueuedCount;
    int mParticlesPerSecond;
    float mEmitAccumulator;
    TemperatureType mTemperatureType;
    // Only "ObjectType" "icicle" sets it (to ICICLE_KIND).
    int mObjectKind;
    Torvane::SharedPtr<Torvane::Callback> mStateCallback;
    float mShineTimer;
    bool mShowGlow;
    float mGlowValue;
    bool mGlowRising;

protected:
    void _initFinished() override;

private:
    void _emit(float dt);
    void _spaceRecent(const Torvane::Vector2& at, int fluid);
    Torvane::Sprite* _glow() const;
    Torvane::Sprite* _body() const;
};

void registerIcyHotKind();

} // namespace Rururuvo
