/*
 * Keeps a pool of fluid particles and turns the active ones into teardrop shapes of ten vertices
 * each, laid out as triangle strips. The pool starts at size 0, so initParticles comes before
 * addParticle; updateParticles then integrates the active slots and runs the update callback. The
 * public draw and write calls pack their arguments into a DrawRequest, which selects particles and
 * works out colour and radius. _writeVerts appends to a typed vertex array, while _writeBuffer
 * fills raw bytes from the start of a buffer with a simpler teardrop. Both stop at the first
 * particle that does not fit.
 */
#include "Graphics/Particles/FluidParticleSet.h"

#include "Graphics/Particles/ParticleSetUpdateParameters.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Torvane {

namespace {

// Half the square root of two, which puts the diagonal points on the same unit circle as the four
// axis points.
constexpr float kDiag = 0.70710677f;

// Per-channel a + (b - a) * t with the difference truncated toward zero.
inline uint8_t blendChannel(int from, int to, float t)
{
    // The cast drops the fraction of the difference, not of the sum: 200 to 100 at t = 0.255 moves
    // by -25.5, cut to -25, and gives 175.
    int value = from + static_cast<int>(static_cast<float>(to - from) * t);
    // With t in 0..1 and both ends in 0..255 the value already lies between the ends; the clamp
    // matters only for a t outside that range.
    if (value < 0)
        value = 0;
    else if (value > 255)
        value = 255;
    return static_cast<uint8_t>(value);
}

inline float clampUnit(float t)
{
    // A NaN fails the first test and reads as 0.
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

inline uint32_t packColor(const Color& c)
{
    // Each channel is widened before the shift, because a byte of 128 or more shifted by 24 as a
    // plain int would reach the sign bit. Red lands in the low byte: (1, 2, 3, 4) packs to
    // 0x04030201.
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
           static_cast<uint32_t>(c.a) << 24;
}

inline Color unpackColor(uint32_t packed)
{
    // Inverse of packColor; the narrowing casts keep the low eight bits, so no masks are needed.
    return Color(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                 static_cast<uint8_t>(packed >> 24));
}

} // namespace

// Eight points of a unit circle, listed as a zigzag from (0, 1) down to (0, -1) so that
// consecutive triples form a triangle strip. The order also carries meaning: the draw code places
// the first one or three points at the tail.
const Vector2 FluidParticleSet::mTeardropOffsets[8] = {
    Vector2(0.0f, 1.0f),     Vector2(-kDiag, kDiag), Vector2(kDiag, kDiag),   Vector2(-1.0f, 0.0f),
    Vector2(1.0f, 0.0f),     Vector2(-kDiag, -kDiag), Vector2(kDiag, -kDiag), Vector2(0.0f, -1.0f),
};

// Each entry is 0.5 + 0.5 * the offset of the same index, for example 0.5 - 0.5 * 0.7071 = 0.1464,
// so the two tables must be changed together.
const Vector2 FluidParticleSet::mTeardropUVs[8] = {
    Vector2(0.5f, 1.0f),
    Vector2(0.14644662f, 0.85355335f),
    Vector2(0.85355335f, 0.85355335f),
    Vector2(0.0f, 0.5f),
    Vector2(1.0f, 0.5f),
    Vector2(0.14644662f, 0.14644662f),
    Vector2(0.85355335f, 0.14644662f),
    Vector2(0.5f, 0.0f),
};

// The arguments of one draw call, shared by both writers. It is filled by position in brace lists,
// so the field order must match the four public functions that build it.
struct FluidParticleSet::DrawRequest {
    Color colorA;
    Color colorB;
    Color colorC;
    float minValue;
    float maxValue;
    // Chooses where the radius comes from: minRadius..maxRadius by density when true, half the
    // particle's own width when false.
    bool useRange;
    float minRadius;
    float maxRadius;
    int every;
    bool keepMultiples;
    int trailIndex;
    // Grows or shrinks the outline in the vertex array path only; _writeBuffer does not read it.
    float radiusOffset;
    int variant;

    // Colour and radius of one particle from its density and dryness.
    void shade(const FluidParticle& p, float invValueRange, Color& outColor, float& outRadius) const
    {
        // A density of 3 in the range 1..5 gives (3 - 1) * 0.25 = 0.5. A reversed range also
        // works, since both factors change sign.
        const float t1 = clampUnit((p.mDensity - minValue) * invValueRange);
        const Color c1(blendChannel(colorA.r, colorB.r, t1), blendChannel(colorA.g, colorB.g, t1),
                       blendChannel(colorA.b, colorB.b, t1), blendChannel(colorA.a, colorB.a, t1));
        // Dryness is applied to the already blended colour, so a dryness of 1 shows colorC
        // whatever the density is.
        const float t2 = clampUnit(p.mDryness);
        outColor = Color(blendChannel(c1.r, colorC.r, t2), blendChannel(c1.g, colorC.g, t2),
                         blendChannel(c1.b, colorC.b, t2), blendChannel(c1.a, colorC.a, t2));
        // The radius reuses the clamped density factor and therefore stays between the two radii:
        // 0.5 between 2 and 6 gives 4.
        outRadius = useRange ? minRadius + t1 * (maxRadius - minRadius) : p.mSize.x * 0.5f;
    }

    bool selects(const FluidParticle& p, unsigned int index) const
    {
        if (!p.mActive || p.mVariant != variant)
            return false;
        // The pattern counts slots, not active particles, so a particle keeps its choice while
        // others come and go. With every = 3, keepMultiples takes slots 0, 3, 6 and its opposite
        // takes 1, 2, 4, 5; with every = 1 the opposite takes none. The callers test refused()
        // first, which keeps the divisor above zero.
        const bool multiple = index % static_cast<unsigned int>(every) == 0;
        return multiple == keepMultiples;
    }

    // every below 1 picks no pattern of slots (and would divide by zero):
    // logged and refused.
    bool refused() const
    {
        if (every >= 1)
            return false;
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "FluidParticleSet: draw with every = %d refused\n", every);
        return true;
    }

    // The trail point the teardrop's tail reaches for, within the trail.
    int tailPoint() const { return trailIndex < 0 ? 0 : (trailIndex > 7 ? 7 : trailIndex); }

    // 1 / (maxValue - minValue); an empty range gives infinity, so a density
    // above it reads as 1 and one at or below it as 0, as the division would.
    float invValueRange() const { return 1.0f / (maxValue - minValue); }
};

FluidParticleSet::FluidParticleSet() : ParticlePool(0) {}

FluidParticleSet::~FluidParticleSet() {}

void FluidParticleSet::initParticles(unsigned int n)
{
    _fillPool(n, "FluidParticleSet");
}

bool FluidParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& size, int& outIndex)
{
    // Passes the position as the old position too, so the particle starts without a displacement
    // between them.
    return addParticle(mass, pos, pos, size, Vector2(), Vector2(), outIndex);
}

bool FluidParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& oldPos, const Vector2& size,
                                   const Vector2& vel, const Vector2& force, int& outIndex)
{
    const int index = _takeSlot();
    // No slot could be taken; the caller gets both false and an index of -1, and no particle is
    // touched.
    if (index < 0) {
        outIndex = -1;
        return false;
    }

    FluidParticle& p = mParticles[static_cast<size_t>(index)];
    p.mMass = mass;
    // A mass of 0 gets an inverse of 0 instead of a division by zero.
    p.mInvMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    p.mPos = pos;
    p.mOldPos = oldPos;
    p.mVel = vel;
    p.mForce = force;
    p.mSize = size;
    p.mLifetime = -1.0f;
    p.mDensity = 0.0f;
    p.mNearDensity = 0.0f;
    p.mFluidValue = 0.0f;
    p.mCellIndex = 0;
    // A reused slot still holds the trail of its previous particle. Starting every point at pos
    // gives the new one a tail of length zero rather than a streak across the screen.
    for (Vector2& point : p.mTrail)
        point = pos;
    p.mActive = true;
    p.mUseGravity = true;

    _slotFilled(index);
    outIndex = index;
    return true;
}

void FluidParticleSet::removeParticle(int index)
{
    _freeSlot(index, "FluidParticleSet");
}

// One past the last slot worth visiting, limited to the pool: a highest index of 4 in a pool of 10
// gives 5. Slots below it may be free, so each walk still tests mActive.
unsigned int FluidParticleSet::_walkEnd() const
{
    const size_t size = mParticles.size();
    return size == 0 ? 0u : (mHighestIndex < size ? mHighestIndex + 1 : static_cast<unsigned int>(size));
}

void FluidParticleSet::updateParticles(float dt)
{
    FluidParticle* particles = mParticles.data();
    const unsigned int end = _walkEnd();
    for (unsigned int i = 0; i < end; ++i) {
        FluidParticle& p = particles[i];
        if (!p.mActive)
            continue;
        mIntegrator.integrateRecord(p, dt);
    }
    if (mUpdateCallback) {
        // The parameters live on the stack and are valid only during the call. The callback runs
        // after the loop, so it sees every active particle already integrated.
        ParticleSetUpdateParameters params{this};
        mUpdateCallback->invoke(&params);
    }
}

// Writes one teardrop at verts + vertCount and advances vertCount. It does no bounds check; the
// caller must have made room for VERTS_PER_PARTICLE vertices.
void FluidParticleSet::_drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount,
                                           unsigned int color, const Vector2& head, const Vector2& mid,
                                           const Vector2& tail, float radius, float radiusOffset)
{
    const Vector2 d = tail - head;
    const float length = d.length();
    // Full stretch is reached at a tail three radii long. A radius of 0 cannot be divided by, so
    // there any length counts as full stretch.
    const float stretch = radius > 0.0f ? clampUnit(length / (3.0f * radius)) : (length > 0.0f ? 1.0f : 0.0f);
    const float headRadius = radius + radiusOffset;
    // Radius 10, length 15 and no offset give a stretch of 0.5, hence 7.5 at the middle and 6.5 at
    // the tail; full stretch gives 5 and 3.
    const float midRadius = headRadius - 0.5f * radius * stretch;
    const float tailRadius = headRadius - 0.7f * radius * stretch;

    // Turning by atan2(d) - pi/2 makes offset (0, 1) point from head to tail;
    // its cosine and sine are d.y / |d| and -d.x / |d|. A zero d is atan2 0.
    float c = 0.0f;
    float s = -1.0f;
    if (length > 0.0f) {
        c = d.y / length;
        s = -d.x / length;
    }

    const Color vertColor = unpackColor(color);
    PositionTextureColorVert* out = verts + vertCount;
    for (int j = 0; j < 8; ++j) {
        // Point 0 is the tip, 1 and 2 sit at the middle of the trail, and 3 to 7 form the round
        // head.
        const Vector2& centre = j == 0 ? tail : (j < 3 ? mid : head);
        const float r = j == 0 ? tailRadius : (j < 3 ? midRadius : headRadius);
        const Vector2& o = mTeardropOffsets[j];
        PositionTextureColorVert& v = out[j + 1];
        v.position = Vector2(centre.x + r * (o.x * c - o.y * s), centre.y + r * (o.x * s + o.y * c));
        v.uv = mTeardropUVs[j];
        v.color = vertColor;
    }
    // Repeating the first and last vertex yields triangles of no area, which lets consecutive
    // teardrops share one strip without a visible bridge.
    out[0] = out[1];
    out[9] = out[8];
    vertCount += VERTS_PER_PARTICLE;
}

// Returns the number of vertices added and leaves adding it to the total to the caller. capacity
// counts the whole array, including the start vertices already in it.
unsigned int FluidParticleSet::_writeVerts(const DrawRequest& request, PositionTextureColorVert* verts,
                                           unsigned int start, unsigned int capacity)
{
    // A start at or past the end writes nothing and never forms a pointer beyond it.
    const unsigned int room = start < capacity ? capacity - start : 0;
    if (room > 0)
        verts += start;
    unsigned int vertCount = 0;
    if (request.refused())
        return 0;
    const int k = request.tailPoint();
    const float invRange = request.invValueRange();
    const FluidParticle* particles = mParticles.data();
    const unsigned int end = _walkEnd();
    for (unsigned int i = 0; i < end; ++i) {
        const FluidParticle& p = particles[i];
        if (!request.selects(p, i))
            continue;
        // vertCount grows only after this test, so it never exceeds room and the unsigned
        // subtraction cannot wrap.
        if (room - vertCount < VERTS_PER_PARTICLE) {
            Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                           "FluidParticleSet: vertex array of %u vertices too small, particles left out\n",
                           capacity);
            break;
        }
        Color color;
        float radius;
        request.shade(p, invRange, color, radius);
        // The middle point is taken halfway along the chosen part of the trail: k = 7 uses points
        // 3 and 7, while k = 0 uses point 0 for both.
        _drawIntoVertBuffer(verts, vertCount, packColor(color), p.mPos, p.mTrail[k / 2], p.mTrail[k], radius,
                            request.radiusOffset);
    }
    return vertCount;
}

// Returns the bytes written, counted from the start of buffer. Unlike _writeVerts it has no middle
// section: a particle is either a plain disc or a head with a narrow tail.
unsigned int FluidParticleSet::_writeBuffer(const DrawRequest& request, unsigned char* buffer,
                                            unsigned int bufferBytes)
{
    if (request.refused())
        return 0;
    const int k = request.tailPoint();
    const float invRange = request.invValueRange();
    const FluidParticle* particles = mParticles.data();
    const unsigned int end = _walkEnd();
    unsigned int written = 0;
    PositionTextureColorVert quad[VERTS_PER_PARTICLE];
    for (unsigned int i = 0; i < end; ++i) {
        const FluidParticle& p = particles[i];
        if (!request.selects(p, i))
            continue;
        // written never passes bufferBytes, for the same reason as in _writeVerts: it advances
        // only after the room was tested.
        if (bufferBytes - written < BYTES_PER_PARTICLE) {
            Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                           "FluidParticleSet: vertex buffer of %u bytes too small, particles left out\n",
                           bufferBytes);
            break;
        }
        Color color;
        float r;
        request.shade(p, invRange, color, r);

        const Vector2& tail = p.mTrail[k];
        const Vector2 d = tail - p.mPos;
        const float length = d.length();
        // Shorter trails are drawn as an unrotated disc. For a radius of 10 the limit is 3.5 with
        // a radius range, but 7 without one, because mSize.x is then the full width of 20.
        const float threshold = 0.35f * (request.useRange ? r : p.mSize.x);
        float c = 1.0f;
        float s = 0.0f;
        float tailRadius = r;
        const Vector2* tailCentre = &p.mPos;
        if (length > threshold) {
            c = d.y / length;
            s = -d.x / length;
            tailRadius = 0.3f * r;
            tailCentre = &tail;
        }
        // The first three points form the tail, at 0.3 of the radius; for a disc they use the
        // particle's own centre and radius like the other five.
        for (int j = 0; j < 8; ++j) {
            const Vector2& centre = j < 3 ? *tailCentre : p.mPos;
            const float radius = j < 3 ? tailRadius : r;
            const Vector2& o = mTeardropOffsets[j];
            PositionTextureColorVert& v = quad[j + 1];
            v.position = Vector2(centre.x + radius * (o.x * c - o.y * s), centre.y + radius * (o.x * s + o.y * c));
            v.uv = mTeardropUVs[j];
            v.color = color;
        }
        quad[0] = quad[1];
        quad[9] = quad[8];
        // The vertices are built locally and copied as bytes, so the destination needs no
        // particular alignment. BYTES_PER_PARTICLE must not exceed the size of quad.
        std::memcpy(buffer + written, quad, BYTES_PER_PARTICLE);
        written += BYTES_PER_PARTICLE;
    }
    return written;
}

void FluidParticleSet::drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount,
                                          unsigned int vertCapacity, const Color& colorA, const Color& colorB,
                                          float minValue, float maxValue, int every, bool keepMultiples,
                                          int trailIndex, float radiusOffset, const Color& colorC, int variant)
{
    const DrawRequest request{colorA, colorB, colorC, minValue, maxValue, false, 0.0f, 0.0f, every,
                              keepMultiples, trailIndex, radiusOffset, variant};
    // vertCount is both the place to start and the running total, so successive calls append to
    // the same array. This overload takes radii from the particle sizes; the zeros in the request
    // are unused.
    vertCount += _writeVerts(request, verts, vertCount, vertCapacity);
}

void FluidParticleSet::drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned int& vertCount,
                                          unsigned int vertCapacity, const Color& colorA, const Color& colorB,
                                          float minValue, float maxValue, float minRadius, float maxRadius,
                                          int every, bool keepMultiples, int trailIndex, float radiusOffset,
                                          const Color& colorC, int variant)
{
    const DrawRequest request{colorA, colorB, colorC, minValue, maxValue, true, minRadius, maxRadius, every,
                              keepMultiples, trailIndex, radiusOffset, variant};
    // Same appending as the other overload, but the radius follows density between minRadius and
    // maxRadius.
    vertCount += _writeVerts(request, verts, vertCount, vertCapacity);
}

unsigned int FluidParticleSet::writeIntoBuffer(void* buffer, unsigned int bufferBytes, const Color& colorA,
                                               const Color& colorB, float minValue, float maxValue, int every,
                                               bool keepMultiples, int trailIndex, const Color& colorC, int variant)
{
    const DrawRequest request{colorA, colorB, colorC, minValue, maxValue, false, 0.0f, 0.0f, every,
                              keepMultiples, trailIndex, 0.0f, variant};
    // Starts at the beginning of buffer on each call; to append, the caller has to advance the
    // pointer and reduce bufferBytes by the returned count.
    return _writeBuffer(request, static_cast<unsigned char*>(buffer), bufferBytes);
}

unsigned int FluidParticleSet::writeIntoBuffer(void* buffer, unsigned int bufferBytes, const Color& colorA,
                                               const Color& colorB, float minValue, float maxValue, float minRadius,
                                               float maxRadius, int every, bool keepMultiples, int trailIndex,
                                               const Color& colorC, int variant)
{
    const DrawRequest request{colorA, colorB, colorC, minValue, maxValue, true, minRadius, maxRadius, every,
                              keepMultiples, trailIndex, 0.0f, variant};
    // As above, with the radius taken from the density range, which also changes the length at
    // which a tail appears.
    return _writeBuffer(request, static_cast<unsigned char*>(buffer), bufferBytes);
}

} // namespace Torvane
