#pragma once

#include "Interactive/InteractiveObject.h"

#include <memory>
#include <vector>

namespace Torvane {
class ParticleSet;
}

namespace Rururuvo {

// A soft body that floats on the fluids: a ring of point masses, one per
// vertex of its first polygon, held by edge springs, optional internal
// springs and a pull towards the rigid pose. Its position, angle and
// velocity follow the point masses every frame.
class Floater : public InteractiveObject {
public:
    struct InternalSpring {
        int mIndexA;
        int mIndexB;
        // -1 until the first length update, then kept.
        float mBaseLength;
        // -1 until the first length update; follows the object's scale.
        float mRestLength;
        float mK;
        float mDamping;
    };

    Floater(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~Floater() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    virtual bool shouldCollideWithInteractiveObject(InteractiveObject* object);

    // The rigid pose's vertex positions, one per point mass.
    const std::vector<Torvane::Vector2>& targets() const { return mTargets; }
    void _updateSpringDs();
    void _derivePositionAndAngle();
    void _handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex);
    void _updateGlobalShape(bool force) override;

    std::unique_ptr<Torvane::ParticleSet> mPointMasses;
    float mPointMass;
    std::vector<InternalSpring> mSprings;
    std::vector<Torvane::Vector2> mTargets;
    std::vector<Torvane::Vector2> mUVs;
    float mEdgeSpringK;
    float mEdgeSpringDamping;
    float mShapeMatchingK;
    float mShapeMatchingDamping;
    std::vector<unsigned int> mVertIndices;
    std::vector<Torvane::Vector2> mDrawPositions;
    std::vector<Torvane::Vector2> mDrawUVs;
    float mSubmersion;
    float mBuoyancyScalar;
    float mBuoyancyFactorMin;
    bool mDrawInBackground;
    float mCollisionFrictionFluid;
    float mCollisionElasticityFluid;
    float mCollisionFrictionWorld;
    float mCollisionElasticityWorld;

protected:
    void _initFromXML(xmlDoc* doc, xmlNode* root) override;
    void _initFinished() override;
    virtual void _draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth);
    void _drawSprite(Torvane::SpriteBatch* batch, int spriteIndex, int layer);
    // The number of point masses (0 before the body is built).
    int _pointCount() const;

private:
    void _readInternalSprings(const Torvane::PropertyList& properties);
};

} // namespace Rururuvo
