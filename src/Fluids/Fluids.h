#pragma once

#include "Containers/SharedPtr.h"
#include "Fluids/Fluid.h"
#include "Fluids/FluidDrawRegion.h"
#include "Fluids/FluidsScanGrid.h"
#include "Fluids/Grid.h"
#include "Fluids/GridCell.h"
#include "Fluids/IndexGrid.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Fluids/ParticleDescription.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/VertexTypes.h"
#include "Utilities/Callback.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace Torvane {
class SpriteBatch;
}

namespace Rururuvo {

// Every fluid particle of one level in play: a pool per fluid kind, a uniform
// neighbour grid with a particle list per cell, the pairs of the last step,
// the per-kind-pair collision behaviours and the particles whose motion is
// being damped. One fixed step (update) is a double-density relaxation fluid
// with contacts, heat exchange, boiling, orphans and drying.
class Fluids {
public:
    static constexpr unsigned int MAX_PAIRS = 4800;
    // Cell index of a particle that no cell list holds yet; the next step lists it.
    static constexpr int32_t UNLISTED_CELL = -1;

    // The cell itself and its existing neighbours, column-major from (x-1, y-1).
    struct NeighborList {
        int32_t count;
        int32_t cells[9];
    };

    typedef std::vector<ParticleDescription> ParticleList;

    struct ParticlePair {
        ParticleDescription a;
        ParticleDescription b;
        // Of a's kind.
        float stiffness;
        float nearStiffness;
        float restDensity;
        float distance;
        // 1 - distance / cell size.
        float proximity;
        // Unit vector from a towards b.
        Torvane::Vector2 normal;
    };

    struct FluidCollisionRecord {
        ParticleDescription a;
        ParticleDescription b;
        // Midway between the two particles.
        Torvane::Vector2 contactPoint;
    };

    // What a behaviour's callback receives: its contacts of one step.
    struct FluidCollisionCallbackParameters {
        std::vector<FluidCollisionRecord> records;
    };

    // Reaction to contacts between two kinds; registrants derive to add their
    // own fields. The store owns it once registered.
    class CollisionBehavior {
    public:
        virtual ~CollisionBehavior() {}

        std::vector<FluidCollisionRecord> mRecords;
        Torvane::SharedPtr<Torvane::Callback> mCallback;
    };

    // Scales the named particle's carried motion by `factor` for `steps` steps.
    struct DampingEntry {
        ParticleDescription particle;
        float factor;
        int32_t steps;
    };

    Fluids(int numParticles, const Torvane::AABB& bounds);
    ~Fluids();
    Fluids(const Fluids&) = delete;
    Fluids& operator=(const Fluids&) = delete;

    // Both adds return the slot, or -1 when the kind's pool is full. The new
    // particle joins a cell list at the next step.
    int addParticle(int fluidType, float mass, const Torvane::Vector2& position, float temperature);
    int addParticle(int fluidType, float mass, const Torvane::Vector2& position,
                    const Torvane::Vector2& previousPosition, float temperature, float dryness);
    // A particle that is already gone is left alone.
    void removeParticle(const ParticleDescription& particle);
    // Moves the particle into another kind's pool and returns its new slot.
    // Converting into a full kind destroys the particle and returns -1.
    int changeParticleToFluidType(int newType, const ParticleDescription& particle);
    // The same, with the particle's motion scaled by `damping` on the way.
    int changeParticleToFluidTypeWithDamping(int newType, const ParticleDescription& particle, float damping);
    // Takes ownership; the behaviour serves (typeA, typeB) and (typeB, typeA).
    void addCollisionBehavior(int typeA, int typeB, CollisionBehavior* behavior);

    Torvane::FluidParticleSet* getParticlesForFluid(int fluidType);
    // No bounds check: pass cells from getBoundaryFluidCellsForAABB.
    ParticleList* getParticleListForFluidCell(const GridCell& cell);
    // The cells under the box's corners, kept inside the grid, minimum first.
    void getBoundaryFluidCellsForAABB(const Torvane::AABB& box, GridCell& minCell, GridCell& maxCell);

    // One fixed step.
    void update(float dt);
    // Keeps the particles of the last step's pairs at least mConstraintDistance apart.
    void applyParticleConstraints();
    // Shifts every particle's recent position history once.
    void updatePerFrame();

    // The density pass searches candidates eight at a time where the
    // processor has AVX2; false keeps every processor on the four-wide
    // search. Both give the same results; tests compare them.
    static bool sWideSearch;

    // sqrt by halving the float exponent: exact for even powers of two,
    // 1.5 for 2. The step takes every distance this way.
    static float approximateDistance(float squaredDistance)
    {
        int32_t bits;
        std::memcpy(&bits, &squaredDistance, sizeof bits);
        bits = ((bits - kOneBits) >> 1) + kOneBits;
        float distance;
        std::memcpy(&distance, &bits, sizeof distance);
        return distance;
    }

    std::vector<Fluid> mFluids;
    // Written with the device tilt by the world; not normalised.
    Torvane::Vector2 mGravityDirection;
    int32_t mNumParticles;
    std::array<ParticlePair, MAX_PAIRS> mPairs;
    uint32_t mPairCount;
    std::vector<std::unique_ptr<CollisionBehavior>> mCollisionBehaviors;
    // Indexed by kind * 5 + kind; null where nothing is registered.
    CollisionBehavior* mBehaviorTable[RururuvoConstants::NUM_FLUID_TYPES * RururuvoConstants::NUM_FLUID_TYPES];
    // Set by the world for the fluid drawing.
    Torvane::SharedPtr<Torvane::Callback> mBackgroundCallback;
    Torvane::SharedPtr<Torvane::Callback> mRefractionColorCallback;
    Torvane::SharedPtr<Torvane::Callback> mRefractionAlphaCallback;
    Torvane::AABB mBounds;
    std::unique_ptr<Grid> mGrid;
    std::unique_ptr<IndexGrid<NeighborList>> mNeighborGrid;
    std::unique_ptr<IndexGrid<ParticleList>> mParticleGrid;
    std::list<DampingEntry> mDampingList;

    // ---- Drawing (FluidDrawing.cpp) ----
    // An offscreen colour target: its frame buffer and texture (0 when not
    // made), its size in pixels and the share of its power-of-two texture it covers.
    struct RenderTarget {
        uint32_t framebuffer;
        uint32_t texture;
        int32_t width;
        int32_t height;
        float u;
        float v;
    };

    // What each drawing callback receives.
    struct FluidDrawParameters {
        Torvane::SpriteBatch* batch;
        Torvane::Vector2 cameraPosition;
        Torvane::Vector2 cameraSize;
    };

    // Fills this frame's vertex buffer, then composites the fluid target (or,
    // on memory class 64, draws the particles straight away).
    void draw(Torvane::SpriteBatch& batch, Torvane::Vector2 cameraPosition, Torvane::Vector2 cameraSize);
    // Draws the background and fluid targets for this camera; leaves the last
    // frame buffer and viewport bound.
    void renderOffscreenTargets(Torvane::SpriteBatch& batch, const Torvane::Vector2& cameraPosition,
                                const Torvane::Vector2& cameraSize);
    // The old GL names went with the lost context: forgets them and makes new ones.
    void recreateGraphicsContext();
    void _initVertexBuffer();
    void _setupRenderTextureBuffer();
    void _updateDrawBufferMappedData();
    void _updateDrawBufferSubData();
    void _drawDrawBuffer(Torvane::SpriteBatch& batch, const Torvane::Vector2& cameraPosition,
                         const Torvane::Vector2& cameraSize);
    void _buildRefractionGrid(const Torvane::Vector2& cameraPosition, const Torvane::Vector2& cameraSize, int grey);
    // The wobble phase of the refraction, shared by every store; back to 0 for tests.
    static void resetRefractionPhase();
    static float sRefractionPhase;

    RenderTarget mFluidTarget;
    RenderTarget mBackgroundTarget;
    std::vector<Torvane::PositionTextureColorVert> mRefractionVerts;
    int32_t mVertsPerKind;
    std::vector<Torvane::PositionTextureColorVert> mClientVerts;
    int32_t mClientVertCount;
    // By buffer and kind: vertices of the main range and of the accent range after it.
    int32_t mMainCounts[2][RururuvoConstants::NUM_FLUID_TYPES];
    int32_t mAccentCounts[2][RururuvoConstants::NUM_FLUID_TYPES];
    uint32_t mVertexBuffers[2];
    // The buffer the next fill writes and the one the next offscreen pass draws.
    int32_t mWriteIndex;
    int32_t mReadIndex;
    // GL objects are made on first use, so that a store without a GL context
    // (simulation, tools) never touches GL.
    bool mGraphicsReady;
    // Keeps the full-target passes and the composite to where the fluid has
    // been lately; off (tests, benchmarks) draws them over the whole target.
    FluidDrawRegion mDrawRegion;
    bool mLimitDrawRegion = true;
    // This frame's rectangles of fluid and haze (kept to reuse its storage).
    std::vector<PixelRect> mTouchedRects;
    std::vector<PixelRect> mCompositeScissors;
    // Set by the world: true while a drawing callback draws into the fluid
    // target beyond the particles (the passes then cover the whole target).
    std::function<bool()> mCallbacksDrawAnywhere;
    // Set by the world: the box (world units) the drawing callbacks draw into
    // beyond the particles this frame, invalid when they draw nothing; the
    // limited passes cover it as they cover the particles.
    std::function<Torvane::AABB()> mCallbacksDrawBox;
    // ---- end of drawing ----

    // Tunables, bound to the tuning file by name.
    Torvane::Vector2 mGravity;
    float mCollisionDistance;
    // Cell size the grid was last built with.
    float mAppliedCellSize;
    float mCellSize;
    // Fixed at construction from the cell size then.
    float mConstraintDistanceSqr;
    float mConstraintDistance;
    float mSizeDensityMin;
    float mSizeDensityMax;
    // Set by the level screen, read by the fluid drawing.
    bool mAlphaPersistence;

private:
    struct DensityPass;

    // Counts edits of the cell lists, so that a walk over one can tell
    // when it has to reload it.
    uint32_t mListEdits = 0;
    // The cell lists as the density pass reads them; kept in step with
    // every list edit while the pass runs.
    FluidsScanGrid mScanGrid;
    bool mScanGridLive = false;
    // The density pass's candidates of one particle, as scan grid entries.
    std::vector<uint32_t> mCandidates;
    // The records of each pair's a and b as the density pass found them, for
    // the pair passes of the same step.
    std::vector<Torvane::FluidParticle*> mPairRecords;
    // Where the last density pass stopped at the pair cap: that particle
    // and every one after it in pass order got no complete density, so the
    // orphan rule must not judge them. Kind NUM_FLUID_TYPES: it reached all.
    int mPassStopKind = RururuvoConstants::NUM_FLUID_TYPES;
    unsigned int mPassStopSlot = 0;

    static constexpr int32_t kOneBits = 1065353216; // bit pattern of 1.0f

    Torvane::FluidParticle& _particle(const ParticleDescription& particle);
    Torvane::FluidParticle& _particle(int fluidType, int index)
    {
        return mFluids[static_cast<size_t>(fluidType)].particleSet->mParticles[static_cast<size_t>(index)];
    }
    // The pools' records by kind; stable, as the pools never reallocate.
    void _poolPointers(Torvane::FluidParticle* pools[RururuvoConstants::NUM_FLUID_TYPES])
    {
        for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type)
            pools[type] = mFluids[static_cast<size_t>(type)].particleSet->mParticles.data();
    }
    void _particleSets(Torvane::FluidParticleSet* sets[RururuvoConstants::NUM_FLUID_TYPES]) const
    {
        for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type)
            sets[type] = mFluids[static_cast<size_t>(type)].particleSet.get();
    }
    // One past the last slot a walk over the kind's pool visits; re-read
    // after removals and conversions, which move the highest slot.
    static unsigned int _slotEnd(const Torvane::FluidParticleSet& set)
    {
        const size_t size = set.mParticles.size();
        return set.mHighestIndex < size ? set.mHighestIndex + 1 : static_cast<unsigned int>(size);
    }
    static bool _isValidType(int fluidType) { return fluidType >= 0 && fluidType < RururuvoConstants::NUM_FLUID_TYPES; }

    void _initFluidsWithBounds(const Torvane::AABB& bounds);
    void _setGridForCellSize();
    void _fillNeighborGrid();
    bool _isUsableCellSize(float cellSize) const;
    // A particle not listed yet (UNLISTED_CELL) has no list to edit.
    bool _isListedCell(int32_t cellIndex) const;
    void _removeHandleFromCell(int32_t cellIndex, const ParticleDescription& particle);
    void _cellListEdited(int32_t cellIndex);
    int _finishAdd(int fluidType, int slot, float temperature, float dryness);
    int _convert(int newType, const ParticleDescription& particle, const Torvane::Vector2& previousPosition,
                 const Torvane::Vector2& velocity);
    void _boil(int fluidType, int index);

    // The step, in order.
    void _rebuildGridOnCellSizeChange();
    void _updateFluidGrid();
    void _calculate_densities();
    void _scanParticles();
    void _calculate_pressure();
    void _calculate_forces(float dt);
    // Calls visit(pair, a's record, b's record) for the pairs in array order.
    template <typename Visit>
    void _forEachPair(Visit visit);
    void _update_orphans(float dt);
    void _update_dryness(float dt);
    void _handleParticleCollisions();
    void _integrate(float dt);
    void _applyDampingList();

    // Drawing helpers (FluidDrawing.cpp).
    void _ensureGraphics();
    void _deleteGraphics();
    void _makeTarget(RenderTarget& target, int width, int height, bool linear, uint32_t format, uint32_t type,
                     const char* logLine);
    void _bindReadBuffer();
    void _fillKinds(unsigned char* mapped);
};

} // namespace Rururuvo
