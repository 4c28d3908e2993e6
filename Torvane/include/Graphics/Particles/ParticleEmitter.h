#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/Texture.h"
#include "IO/XML/XMLDocument.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"

#include <string>
#include <utility>
#include <vector>

namespace Torvane {

class SpriteBatch;

// A scene node that fills its own particle set in bursts, at a randomly
// varying rate, from zones around its world position, every property of a
// new particle drawn from a range. Configured by an emitter file (root
// "Emitter") or by the setters; skeleton actors also switch mActive,
// mEmissionsLeft, mScreenSpace and mGravityScale directly. All random draws
// go through Torvane::Random.
class ParticleEmitter : public Node {
public:
    struct EmitterZone {
        // Centre in the emitter's space.
        Vector2 position;
        float radius = 0.0f;
        // Width and height of the box added around the chosen point.
        Vector2 rect;
        // Particles per emission, spread evenly round the ring.
        int ringParticles = 1;
        float ringRadius = 0.0f;
    };

    // Handed to the load callback: false when the file could not be read.
    struct EmitterLoadedParameters {
        bool loaded;
    };

    // Rates are limited to 0..MAX_PARTICLES_PER_SECOND (a value outside, NaN
    // included, is logged and limited), a zone's ring to MAX_RING_PARTICLES.
    static constexpr float MAX_PARTICLES_PER_SECOND = 10000.0f;
    static constexpr int MAX_RING_PARTICLES = 1024;

    // maxParticles sizes the pool; 0 leaves it to the emitter file.
    explicit ParticleEmitter(int maxParticles);
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Reads and applies the emitter file; the callback is told once it has
    // been handled.
    void loadFromXML(const std::string& path, SharedPtr<Callback> callback);

    // Emits what the elapsed time calls for (at most as many bursts as the
    // pool holds particles), moves the particles, then adds gravity for the
    // next step.
    void update(float dt);
    // Every particle with its own texture, faded and sized over its life, on layer 100.
    void draw(SpriteBatch* batch);

    // Degrees in [0, 360); an angle outside is logged and the range refused.
    void addDirectionRangeDegrees(float minDir, float maxDir);
    void setAngleRange(float minAngle, float maxAngle);
    // A range given with its ends reversed is logged and swapped.
    void setSpeedRange(float minSpeed, float maxSpeed);
    void setScreenSpeedRange(float minSpeed, float maxSpeed);
    void setMassRange(float minMass, float maxMass);
    void setOmegaRange(float minOmega, float maxOmega);
    void setLifeTimeRange(float minLifeTime, float maxLifeTime);
    void setFadeTimeRange(float minFadeTime, float maxFadeTime);
    void setApexTimeSpan(float startApexTime, float endApexTime);
    // Also draws the first rate.
    void setParticlesPerSecond(float minPPS, float maxPPS);

    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<EmitterZone> mZones;
    Vector2 mSizeMin;
    Vector2 mSizeMax;
    Vector2 mStartSizeMin;
    Vector2 mStartSizeMax;
    Vector2 mGrowToSizeMin;
    Vector2 mGrowToSizeMax;
    // Radians.
    std::vector<std::pair<float, float>> mDirections;
    float mSpeedMin;
    float mSpeedMax;
    float mScreenSpeedMin;
    float mScreenSpeedMax;
    float mMinPPS;
    float mMaxPPS;
    float mMassMin;
    float mMassMax;
    // Degrees.
    float mAngleMin;
    float mAngleMax;
    float mOmegaMin;
    float mOmegaMax;
    float mLifeTimeMin;
    float mLifeTimeMax;
    float mFadeTimeMin;
    float mFadeTimeMax;
    Vector2 mGravity;
    float mApexStartTime;
    float mApexEndTime;
    bool mSizeSlerpStart;
    bool mSizeSlerpEnd;
    SharedPtr<Callback> mLoadedCallback;
    // Seconds between emissions; 0: none.
    float mEmitInterval;
    float mEmitTimer;
    float mGravityScale;
    // Emissions (bursts, not particles) still allowed; -1: unlimited.
    int mEmissionsLeft;
    ParticleSet mParticleSet;
    bool mUseGravity;
    bool mActive;
    // Screen coordinates: the ScreenSpeed range replaces the Speed range.
    bool mScreenSpace;

private:
    void _xmlFileLoaded(void* data);
    void _configure(const XMLDocument::Iterator& root, const std::string& path);
    void _configureParticles(const XMLDocument::Iterator& particles);
    // Draws the next rate and sets the interval from it.
    void _drawRate();
    // One burst; returns without adding more once the pool is full.
    void _emit();
    // Logs and swaps a reversed range.
    static void _orderRange(const char* what, float& minValue, float& maxValue);
    static bool _isAngle(float degrees);
    static void _limitRate(float& rate);

    // The current interval was drawn at rate 0: it passes without a burst
    // and only draws the next rate.
    bool mIdleInterval;
};

} // namespace Torvane
