#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/VertexTypes.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <memory>

namespace Torvane {
class SpriteBatch;
}

namespace Rururuvo {

// A strand of seaweed standing up from its anchor: a chain of particles that
// sways by itself, yields to a passing finger and draws as one textured strip.
class SeaweedStrand {
public:
    SeaweedStrand();
    ~SeaweedStrand();
    SeaweedStrand(const SeaweedStrand&) = delete;
    SeaweedStrand& operator=(const SeaweedStrand&) = delete;

    // Builds the chain once: particle 0 pinned on the anchor, the others
    // stacked upwards on screen, `height` / `segments` apart. A strand needs
    // at least 2 segments (the sway pushes particles 1 and 2).
    void init(float width, float height, int segments, const Torvane::Vector2& anchor, float mass, float startTime);
    void setTexture(Torvane::SharedPtr<Torvane::Texture> texture);
    void update(float dt);
    void handleTouchMoved(const Torvane::Vector2& position, const Torvane::Vector2& previousPosition,
                          float strength);
    // Draws at once with GL; the batch is not used.
    void draw(Torvane::SpriteBatch* batch);

    int getVertexCount() const { return mVertexCount; }
    const Torvane::PositionTextureColorVert* getVertices() const { return mVertices.get(); }

    float mWidth;
    int mNumSegments;
    float mSegmentLength;
    float mSwayStrength;
    float mTime;
    Torvane::Vector2 mAnchor;
    Torvane::ParticleSet mParticles;
    float mGravity;
    // Share of a particle's velocity kept per sub-step.
    float mDamping;
    Torvane::SharedPtr<Torvane::Texture> mTexture;
    int mConstraintIterations;
    int mSubSteps;
    float mStiffness;
    int mVertexCount;
    std::unique_ptr<Torvane::PositionTextureColorVert[]> mVertices;

private:
    void _applySpringForces();
    void _applyPositionConstraints();
    bool _isBuilt() const;
};

// Writes the strip of a chain of segments + 1 particles: a left and a right
// vertex per particle, `width` apart across the chain, the first and the
// last vertex doubled (2 x segments + 4 vertices). uv is the texture's UV
// rectangle: the base shows its bottom, the tip its top.
void writeStrandStrip(const Torvane::ParticleSet& particles, int segments, float width, const Torvane::Rect& uv,
                      Torvane::PositionTextureColorVert* out);

} // namespace Rururuvo
