#pragma once

#include "Game/RururuvoConstants.h"
#include "Interactive/Floater.h"

#include <vector>

namespace Rururuvo {

class Spout;

// A floater that stores fluid: it may hang on a spout's mouth and fill from
// it, grows with what it holds, rises on steam, and pops (releasing what it
// holds as a block of particles) when tapped, stretched, burnt or hit.
// Every change goes to the world through mCallback.
class WaterBalloon : public Floater {
public:
    struct WaterBalloonStoredParticle {
        int mFluidType;
        float mDryness;
    };

    enum WaterBalloonCallbackReason : int {
        WBCR_FINGER = 0,
        WBCR_STRETCHED = 1,
        WBCR_OOZE = 2,
        WBCR_FILLED = 3,
        WBCR_FILLED_AT_SPOUT = 4,
        WBCR_DETACHED = 5,
        WBCR_EXPLOSION = 6,
        WBCR_TERRAIN = 7,
        WBCR_OBJECT = 8,
    };

    struct WaterBalloonCallbackParameters {
        WaterBalloon* balloon;
        WaterBalloonCallbackReason reason;
        std::vector<WaterBalloonStoredParticle> particles;
        int fluidType;
    };

    static constexpr float TAP_TIME = 0.5f;
    static constexpr float HOLD_TIME = 0.33f;
    static constexpr float TOUCH_SLOP = 4.5f;

    WaterBalloon(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~WaterBalloon() override;

    static bool isPopReason(int reason);

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;
    void handleTouchDown(const Torvane::Vector2& pos) override;
    void handleTouchMoved(const Torvane::Vector2&, const Torvane::Vector2&) override {}
    void handleTouchUp(const Torvane::Vector2& pos) override;
    bool handleLostTouch() override { return false; }
    float getTouchRadiusSlop() override;

    void addFluidParticles(RururuvoConstants::FluidType kind, float dryness, unsigned int count);
    float getCapacityInterpVal() const;
    int numParticlesOfFluidType(int kind) const;
    bool containsFluidType(int kind) const;
    void attachToSpout(Spout* spout);
    void _detachFromSpout();
    void doPop(WaterBalloonCallbackReason reason);
    // Releases what the balloon holds into the fluids, as a block where it is.
    void pop(Fluids* fluids);

    std::vector<WaterBalloonStoredParticle> mStoredParticles;
    unsigned int mMinParticles;
    unsigned int mMaxParticles;
    float mParticleDryness;
    Torvane::Vector2 mMinScale;
    Torvane::Vector2 mMaxScale;
    float mMinMass;
    float mMaxMass;
    Spout* mAttachedSpout;
    unsigned int mAttachVertIndex;
    unsigned int mMouthSpriteIndex;
    Torvane::Vector2 mMouthBaseScale;
    float mMouthSpriteAttachScaleFactor;
    float mMouthBaseAngle;
    float mMouthDistance;
    float mStretchPopThresholdMin;
    float mStretchPopThresholdMax;
    float mStretchPopThreshold;
    int mStretchPopVertThreshold;
    float mBaseGravityScale;
    int mContaminatedSpriteIndex;
    int mSteamSpriteIndex;
    int mMudSpriteIndex;
    bool mTouched;
    float mTouchTime;
    Torvane::SharedPtr<Torvane::Callback> mCallback;

protected:
    void _initFinished() override;

private:
    void _updateScale();
    void _updateMass();
    void _report(WaterBalloonCallbackReason reason, const std::vector<WaterBalloonStoredParticle>& particles,
                 int fluidType);
    void _readInitialParticles(const std::string& text);
    void _drawAttachMouth(Torvane::SpriteBatch* batch);
    void _drawOverlay(Torvane::SpriteBatch* batch);
    // Null when the mouth sprite index names no foreground sprite.
    Torvane::Sprite* _mouthSprite() const;
};

} // namespace Rururuvo
