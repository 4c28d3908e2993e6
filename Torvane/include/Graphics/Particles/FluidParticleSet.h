#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/FluidParticle.h"
#include "Graphics/Particles/ParticlePool.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Graphics/VertexTypes.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <vector>

namespace Torvane {

// The pool of one fluid kind. The owner computes inter-particle forces, keeps
// density, dryness, trail, variant and cell index, and calls updateParticles
// once per step; the set integrates and writes every particle as a 10-vertex
// teardrop (an octagon stretched toward an older trail point) into a vertex
// array or a mapped vertex buffer. The pool never reallocates after
// initParticles.
class FluidParticleSet : public ParticlePool<FluidParticle, unsigned int> {
public:
    static constexpr unsigned int VERTS_PER_PARTICLE = 10;
    static constexpr unsigned int BYTES_PER_PARTICLE = VERTS_PER_PARTICLE * sizeof(PositionTextureColorVert);

    // The octagon every teardrop is built from, in triangle-strip order:
    // entries 0..2 are the tail end, 3..7 the head. UVs are 0.5 + 0.5 * offset.
    static const Vector2 mTeardropOffsets[8];
    static const Vector2 mTeardropUVs[8];

    FluidParticleSet();
    ~FluidParticleSet();
    FluidParticleSet(const FluidParticleSet&) = delete;
    FluidParticleSet& operator=(const FluidParticleSet&) = delete;

    // Sizes the empty pool once; a second call is refused with a log line.
    void initParticles(unsigned int n);

    // Both adds write the slot index (or -1 when the pool is full) to outIndex.
    // mDryness and mVariant keep the slot's previous values.
    bool addParticle(float mass, const Vector2& pos, const Vector2& size, int& outIndex);
    // Keeps the given motion: used when a particle moves to another fluid's set.
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, const Vector2& size, const Vector2& vel,
                     const Vector2& force, int& outIndex);
    // A free slot is left alone; an index outside the pool is logged and ignored.
    void removeParticle(int index);

    // Verlet step of every active particle with force / mass as acceleration;
    // forces are cleared, lifetimes and trails are left to the owner.
    void updateParticles(float dt);

    // Writers. A particle is written when it is active, has the given variant
    // and (index mod every) is 0 for keepMultiples, non-zero otherwise.
    // trailIndex (clamped to 0..7) picks the tail point. The colour blends
    // colorA -> colorB by density over [minValue, maxValue], then toward
    // colorC by dryness.
    //
    // Vertex-array forms append at verts[vertCount] and advance vertCount by
    // 10 per particle; vertCapacity is the array's length in vertices, and a
    // particle that would not fit is not written (logged).
    // Radius: mSize.x / 2, grown by radiusOffset at the head.
    void drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount, unsigned int vertCapacity,
                            const Color& colorA, const Color& colorB, float minValue, float maxValue, int every,
                            bool keepMultiples, int trailIndex, float radiusOffset, const Color& colorC, int variant);
    // Radius: minRadius..maxRadius by the same density blend as the colour.
    void drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount, unsigned int vertCapacity,
                            const Color& colorA, const Color& colorB, float minValue, float maxValue, float minRadius,
                            float maxRadius, int every, bool keepMultiples, int trailIndex, float radiusOffset,
                            const Color& colorC, int variant);

    // Mapped-buffer forms write the same 20-byte vertex layout from buffer on
    // (any alignment), never more than bufferBytes, and return the bytes
    // written (200 per particle). Radius: mSize.x / 2.
    unsigned int writeIntoBuffer(void* buffer, unsigned int bufferBytes, const Color& colorA, const Color& colorB,
                                 float minValue, float maxValue, int every, bool keepMultiples, int trailIndex,
                                 const Color& colorC, int variant);
    unsigned int writeIntoBuffer(void* buffer, unsigned int bufferBytes, const Color& colorA, const Color& colorB,
                                 float minValue, float maxValue, float minRadius, float maxRadius, int every,
                                 bool keepMultiples, int trailIndex, const Color& colorC, int variant);

    VerletIntegrator mIntegrator;
    // Invoked after every update with a ParticleSetUpdateParameters record.
    SharedPtr<Callback> mUpdateCallback;

private:
    // What one writer call asks for: colours, radius rule, selection, trail point.
    struct DrawRequest;
    // Both return what they wrote: vertices from verts[start], bytes from buffer.
    unsigned int _writeVerts(const DrawRequest& request, PositionTextureColorVert* verts, unsigned int start,
                             unsigned int capacity);
    unsigned int _writeBuffer(const DrawRequest& request, unsigned char* buffer, unsigned int bufferBytes);
    // Index bound of the walks: never past the pool, even when it is empty.
    unsigned int _walkEnd() const;
    // One teardrop of 10 vertices at verts; color is R | G << 8 | B << 16 | A << 24.
    static void _drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount, unsigned int color,
                                    const Vector2& head, const Vector2& mid, const Vector2& tail, float radius,
                                    float radiusOffset);
};

} // namespace Torvane
