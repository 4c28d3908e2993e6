#pragma once

#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

// An item buried in the terrain (or, in Tolvek's levels, a piece of food):
// it wiggles while partly dug free, is collected on the first update it is
// fully free, fades out and removes itself.
class Collectible : public InteractiveObject {
public:
    enum ExposedState : int {
        ES_HIDDEN = 0,
        ES_PARTLY = 1,
        ES_EXPOSED = 2,
    };

    struct CollectibleCallbackParameters {
        Collectible* collectible;
    };

    Collectible(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~Collectible() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;
    void handleTouchDown(const Torvane::Vector2&) override {}
    void handleTouchMoved(const Torvane::Vector2&, const Torvane::Vector2&) override {}
    void handleTouchUp(const Torvane::Vector2&) override {}
    bool handleLostTouch() override { return true; }

    // The look of an item found in an earlier game: grey, half transparent,
    // premultiplied as every picture is drawn.
    static const Torvane::Color GHOST_COLOR;

    void setExposed(ExposedState state);
    bool isGhost() const { return mGhost; }
    // Background sprite 1's frame at its world scale; (0, 0) without it.
    Torvane::Vector2 getSpriteWorldSize();


    ExposedState mExposedState;
    float mExposedTime;
    Torvane::Vector2 mBaseScale;
    bool mRevealPending;
    Torvane::SharedPtr<Torvane::Callback> mCallback;
    float mRevealTime;
    int mCollectibleID;
    bool mTolvekMode;
    float mAlphaScale;
    bool mRevealDone;
    bool mGhost;
    // The first two background sprites' colours before the ghost look
    // covered them.
    Torvane::Color mOwnColors[2];
    // Radians per frame, not per second.
    float mSpin;

protected:
    void _initFinished() override;

private:
    void _checkGhost();
};

void registerCollectibleKind();

} // namespace Rururuvo
