#pragma once

#include "Graphics/RenderTexture2D.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Rect.h"

namespace Rururuvo {

// A pocket the world carves into the terrain at the start of the level,
// hidden under a picture of the terrain as it was; the first fluid that
// touches any cave reveals them all. The particle-spawner flavour has no
// pocket and no picture: it sends sparkles until the caves open.
class MysteryCave : public InteractiveObject {
public:
    enum CaveState : int {
        CAVE_STAMP = 0,
        CAVE_OPENED = 1,
        CAVE_SPARKLE = 2,
        CAVE_STREAM = 3,
    };

    struct MysteryCaveCallbackParameters {
        int state;
        Torvane::Vector2 position;
        MysteryCave* cave;
        float angle;
    };

    static constexpr int PUFF_COUNT = 8;
    static constexpr float SPAWN_INTERVAL = 0.15f;
    static constexpr float REVEAL_TIME = 1.0f;

    MysteryCave(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~MysteryCave() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    // Forgets the shared snapshot (tests; the last cave does it on its own).
    static void resetSnapshot();

    Torvane::SharedPtr<Torvane::Callback> mStateCallback;
    bool mTriggered;
    bool mAnnounced;
    float mRevealProgress;
    int mPuffsLeft;
    float mSpawnTimer;
    bool mParticleSpawner;
    // -1 leaves the terrain as it is.
    int mMaterialType;

    // One snapshot of the terrain for every cave of the level.
    static Torvane::SharedPtr<Torvane::RenderTexture2D> sRockTex;
    static Torvane::Rect sRockTexCoords;
    static Torvane::Rect sRockTexUVs;
    static bool sRockTexInit;

protected:
    void _initFinished() override;

private:
    void _takeSnapshot();
    void _report(int state, MysteryCave* cave, float angle);
    bool _inEditor() const;
    float _cellSize();

    // Caves and spawners alive; the snapshot goes with the last of them.
    static int sInstances;
};

void registerMysteryCaveKind();

} // namespace Rururuvo
