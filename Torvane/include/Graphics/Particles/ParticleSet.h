#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/Particle.h"
#include "Graphics/Particles/ParticlePool.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <vector>

namespace Torvane {

class SpriteBatch;

// A fixed pool of general effect particles: added by the owner, moved by the
// damped Verlet step, aged, and drawn as quads through a sprite batch. The
// owner reaches a particle's record through the index an add hands out.
class ParticleSet : public ParticlePool<Particle, int> {
public:
    // An empty set, to be sized once with initParticles.
    ParticleSet();
    explicit ParticleSet(unsigned int n);
    ~ParticleSet();

    // Sizes an empty pool; a second call is refused with a log line.
    void initParticles(unsigned int n);

    // Both adds write the slot index, or -1 when the pool is full. mOffset,
    // mStartSize, mFadeInTime, the apex times and the slerp flags keep the
    // slot's previous values; mFadeOutTime becomes 0.5.
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle, const Vector2& size,
                     const Vector2& vel, const Vector2& force, float lifetime, float omega, int textureIndex,
                     int& outIndex);
    // At rest, unlimited life, no spin, texture 0.
    bool addParticle(float mass, const Vector2& pos, float angle, const Vector2& size, int& outIndex);
    // A free slot is left alone; an index outside the pool is logged and ignored.
    void removeParticle(int index);

    // Counts positive lifetimes down (expired particles are removed), spins,
    // and integrates with force / mass as acceleration; forces are cleared.
    void updateParticles(float dt);

    // Unlimited-life particles draw at mSize * scale in the given colour;
    // the others at their size over life, faded when fade is set.
    void drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, const Color& color, int layer, float scale,
                       bool fade);
    // Each particle with textures[mTextureIndex]; particles whose index is
    // outside the list are not drawn (logged once per draw).
    void drawParticles(SpriteBatch& batch, std::vector<SharedPtr<Texture>> textures, const Color& color, int layer);

    // Size over life; (0, 0) for an index outside the pool (logged).
    Vector2 getParticleSize(int index) const;

    // color with every component (alpha included) times f, truncated and
    // limited to 0..255.
    static Color scaleColor(const Color& color, float f);
    // The fade-out factor, at most 1: lifetime / fadeOutTime inside the
    // window, 1 before it, and 1 for particles that never expire (lifetime
    // 0 or less) or have no fade-out time.
    static float fadeOutFraction(float lifetime, float fadeOutTime);

    // Multiplies every particle's spin once per update.
    float mOmegaDamping;
    VerletIntegrator mIntegrator;
    // Invoked after every update with a ParticleSetUpdateParameters record.
    SharedPtr<Callback> mUpdateCallback;

private:
    // Fade-in over mFadeInTime after birth, fade-out over mFadeOutTime
    // before death.
    Color _getParticleColor(const Particle* p, const Color& color) const;
    Vector2 _sizeOverLife(const Particle& p) const;
    // Draw position: mPos plus mOffset turned by the particle's angle.
    static Vector2 _drawPosition(const Particle& p);
};

} // namespace Torvane
