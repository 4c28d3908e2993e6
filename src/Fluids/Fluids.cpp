/*
 * Sets up the particle pools and the neighbour grid, then moves particles in and out of them. A
 * particle is held in two places: its record sits in the pool of its kind, and a handle to it sits
 * in the list of the cell that the record's mCellIndex names. Adding fills only the pool and
 * leaves the particle unlisted, while removing and converting edit both. Each list edit made here
 * goes through _cellListEdited, which keeps the edit counter and the scan grid in step. The grid
 * is sized from mBounds and mCellSize, so both must be settled before it is built.
 */
#include "Fluids/Fluids.h"

#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cmath>

using Torvane::FluidParticle;
using Torvane::FluidParticleSet;
using Torvane::Logger;
using Torvane::ValueTweaker;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

// A tuned cell size whose grid would exceed this many cells is refused
// rather than allocated.
constexpr double kMaxGridCells = 8.0 * 1024.0 * 1024.0;

// floor(|extent| / cellSize), at least one cell so that every position has a cell.
int gridDimension(float extent, float cellSize)
{
    // Rounding down keeps equal cells from being narrower than cellSize once the extent holds at
    // least one: 10.5 at size 2 gives 5 cells of 2.1 each.
    const double cells = std::floor(std::fabs(static_cast<double>(extent)) / static_cast<double>(cellSize));
    // Written as a negation so that NaN, as from 0 / 0, also ends up as one cell.
    if (!(cells >= 1.0))
        return 1;
    // The cap is applied before the cast, because converting a double beyond the range of int is
    // undefined.
    return cells > kMaxGridCells ? static_cast<int>(kMaxGridCells) : static_cast<int>(cells);
}

} // namespace

Fluids::Fluids(int numParticles, const Torvane::AABB& bounds)
    : mFluids(RururuvoConstants::NUM_FLUID_TYPES), mGravityDirection(0.0f, -1.0f), mNumParticles(numParticles),
      mPairs(), mPairCount(0), mBehaviorTable(), mBounds(bounds), mFluidTarget(), mBackgroundTarget(),
      mVertsPerKind(0), mClientVertCount(0), mMainCounts(), mAccentCounts(), mVertexBuffers(), mWriteIndex(0),
      mReadIndex(1), mGraphicsReady(false), mGravity(RururuvoConstants::GRAVITY),
      mCollisionDistance(RururuvoConstants::COLLISION_DISTANCE),
      mAppliedCellSize(0.0f), mCellSize(RururuvoConstants::H_DISTANCE),
      mConstraintDistanceSqr(0.0f), mConstraintDistance(0.0f), mSizeDensityMin(0.0f), mSizeDensityMax(1.0f),
      mAlphaPersistence(true)
{
    // The tuner keeps the addresses of these members, registered under this object as owner; the
    // destructor has to withdraw them.
    ValueTweaker::mapTweakableValue("GRAVITY", &mGravity, this);
    ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", &mCollisionDistance, this);
    ValueTweaker::mapTweakableValue("H_DISTANCE", &mCellSize, this);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", &mSizeDensityMin, this);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", &mSizeDensityMax, this);
    // Tested after the mapping, so that a tuned size already written to mCellSize is judged before
    // any grid is sized from it.
    if (!_isUsableCellSize(mCellSize)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Fluids: tuned H_DISTANCE %f refused, using %f\n",
                       static_cast<double>(mCellSize), static_cast<double>(RururuvoConstants::H_DISTANCE));
        mCellSize = RururuvoConstants::H_DISTANCE;
    }

    // Derived after the fallback above, so a refused cell size never reaches the constraint
    // distance.
    mConstraintDistance = RururuvoConstants::CONSTRAINT_DISTANCE_FACTOR * mCellSize;
    mConstraintDistanceSqr = mConstraintDistance * mConstraintDistance;

    // A negative count would wrap to a huge unsigned capacity, so it becomes zero.
    const unsigned int capacity = numParticles > 0 ? static_cast<unsigned int>(numParticles) : 0u;
    for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type) {
        Fluid& fluid = mFluids[static_cast<size_t>(type)];
        fluid.particleSet.reset(new FluidParticleSet());
        // Steam loses more of its motion per step so that it drifts.
        if (type == RururuvoConstants::FT_STEAM)
            fluid.particleSet->mIntegrator.mDamping = 0.01f;
        fluid.particleSet->initParticles(capacity);
        fluid.description = RururuvoConstants::FluidDescriptions[type];
        fluid.used = false;
    }

    _initFluidsWithBounds(bounds);
}

Fluids::~Fluids()
{
    _deleteGraphics();
    // Without this the tuner would be left with pointers into a destroyed object.
    ValueTweaker::removeMappingsForOwner(this);
}

// Creates the three grids at token sizes, then lets _setGridForCellSize give them their real
// resolution, so that first build and later resizing share one path.
void Fluids::_initFluidsWithBounds(const Torvane::AABB& bounds)
{
    mBounds = bounds;
    mGrid.reset(new Grid(Vector2(), 1.0f, 1.0f, 1, 1));
    mNeighborGrid.reset(new IndexGrid<NeighborList>(0, 0));
    mParticleGrid.reset(new IndexGrid<ParticleList>(0, 0));
    _setGridForCellSize();
}

// Row 0 is the top row: the grid starts at the top-left corner of the bounds
// and runs down.
void Fluids::_setGridForCellSize()
{
    const Vector2& min = mBounds.Min;
    const Vector2& max = mBounds.Max;
    const int columns = gridDimension(max.x - min.x, mCellSize);
    const int rows = gridDimension(max.y - min.y, mCellSize);
    // The height is passed as min.y - max.y, which is negative, to make rows run downwards. With y
    // from 0 to 10 and cell size 2, the origin is at y 10, the height is -10 and there are 5 rows.
    mGrid->_setGridResolution(Vector2(min.x, max.y), max.x - min.x, min.y - max.y, columns, rows);
    mNeighborGrid->resize(columns, rows);
    mParticleGrid->resize(columns, rows);
    // Must follow the resize, since it takes its dimensions from mNeighborGrid itself.
    _fillNeighborGrid();
    mAppliedCellSize = mCellSize;
}

// Precomputes the surrounding cells as flat indices, leaving out those beyond the edge, so a
// reader needs no bounds checks. With 4 columns and several rows, cell (0, 0) gets 0, 4, 1, 5; an
// interior cell fills all nine entries.
void Fluids::_fillNeighborGrid()
{
    const int columns = mNeighborGrid->width;
    const int rows = mNeighborGrid->height;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            NeighborList& list = mNeighborGrid->at(x, y);
            list.count = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || nx >= columns || ny < 0 || ny >= rows)
                        continue;
                    list.cells[list.count++] = nx + ny * columns;
                }
            }
        }
    }
}

// The negated comparison rejects NaN along with zero and negative sizes. The product is taken in
// double so that it cannot overflow as an int would; bounds of 4096 by 2048 at size 1 just reach
// the limit and are accepted.
bool Fluids::_isUsableCellSize(float cellSize) const
{
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize))
        return false;
    const double columns = std::floor(std::fabs(static_cast<double>(mBounds.Max.x - mBounds.Min.x)) / cellSize);
    const double rows = std::floor(std::fabs(static_cast<double>(mBounds.Max.y - mBounds.Min.y)) / cellSize);
    return columns * rows <= kMaxGridCells;
}

// Returns the slot's record whether or not it is active, so a caller that may hold a stale handle
// has to test mActive itself.
FluidParticle& Fluids::_particle(const ParticleDescription& particle)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(particle.fluidType));
    FluidParticleSet& set = *mFluids[static_cast<size_t>(particle.fluidType)].particleSet;
    TORVANE_ASSERT("src/Fluids", particle.index >= 0 && static_cast<size_t>(particle.index) < set.mParticles.size());
    return set.mParticles[static_cast<size_t>(particle.index)];
}

int Fluids::addParticle(int fluidType, float mass, const Vector2& position, float temperature)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(fluidType));
    Fluid& fluid = mFluids[static_cast<size_t>(fluidType)];
    // Set before the add is tried, so the kind counts as used even when its pool turns out to be
    // full.
    fluid.used = true;
    int slot = -1;
    if (!fluid.particleSet->addParticle(mass, position, Vector2(1.0f, 1.0f), slot))
        return -1;
    return _finishAdd(fluidType, slot, temperature, 0.0f);
}

int Fluids::addParticle(int fluidType, float mass, const Vector2& position, const Vector2& previousPosition,
                        float temperature, float dryness)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(fluidType));
    Fluid& fluid = mFluids[static_cast<size_t>(fluidType)];
    fluid.used = true;
    int slot = -1;
    // The two zero vectors are velocity and force; the starting motion comes from
    // previousPosition. The size passed here is replaced by the kind's sizeMin in _finishAdd.
    if (!fluid.particleSet->addParticle(mass, position, previousPosition, Vector2(1.0f, 1.0f), Vector2(), Vector2(),
                                        slot))
        return -1;
    return _finishAdd(fluidType, slot, temperature, dryness);
}

int Fluids::_finishAdd(int fluidType, int slot, float temperature, float dryness)
{
    const float sizeMin = mFluids[static_cast<size_t>(fluidType)].description.sizeMin;
    FluidParticle& p = _particle(fluidType, slot);
    p.mSize = Vector2(sizeMin, sizeMin);
    p.mFluidValue = temperature;
    p.mDryness = dryness;
    p.mLifetime = 0.0f;
    // A reused slot would otherwise keep its former particle's colour set.
    p.mVariant = 0;
    // The pool files every new particle under cell 0; mark it unlisted so
    // that the next step lists it wherever it is, cell 0 included.
    p.mCellIndex = UNLISTED_CELL;
    return slot;
}

bool Fluids::_isListedCell(int32_t cellIndex) const
{
    return cellIndex >= 0 && cellIndex < mParticleGrid->width * mParticleGrid->height;
}

// Erases every handle equal to the given one and keeps the order of the rest. An unlisted particle
// is skipped, and a handle that is not found changes nothing but still counts as an edit.
void Fluids::_removeHandleFromCell(int32_t cellIndex, const ParticleDescription& particle)
{
    if (!_isListedCell(cellIndex))
        return;
    ParticleList& list = mParticleGrid->data[cellIndex];
    list.erase(std::remove(list.begin(), list.end(), particle), list.end());
    _cellListEdited(cellIndex);
}

// Call this after the list has been changed, not before: the scan grid cell is refreshed from the
// list's present contents.
void Fluids::_cellListEdited(int32_t cellIndex)
{
    ++mListEdits;
    if (mScanGridLive) {
        FluidParticleSet* sets[RururuvoConstants::NUM_FLUID_TYPES];
        _particleSets(sets);
        mScanGrid.refreshCell(cellIndex, mParticleGrid->data[cellIndex], sets);
    }
}

void Fluids::removeParticle(const ParticleDescription& particle)
{
    FluidParticle& p = _particle(particle);
    if (!p.mActive)
        return;
    mFluids[static_cast<size_t>(particle.fluidType)].particleSet->removeParticle(particle.index);
    // mCellIndex is read after the pool has released the slot, so the pool's removal must leave
    // that field intact.
    _removeHandleFromCell(p.mCellIndex, particle);
}

int Fluids::changeParticleToFluidType(int newType, const ParticleDescription& particle)
{
    const FluidParticle& old = _particle(particle);
    return _convert(newType, particle, old.mOldPos, old.mVel);
}

int Fluids::changeParticleToFluidTypeWithDamping(int newType, const ParticleDescription& particle, float damping)
{
    FluidParticle& old = _particle(particle);
    // Motion is carried as the gap between mOldPos and mPos, so the old position is pulled towards
    // the current one. With mPos 10, mOldPos 8 and damping 0.5, mOldPos becomes 9 and the carried
    // step halves from 2 to 1.
    old.mOldPos = old.mPos + (old.mOldPos - old.mPos) * damping;
    return _convert(newType, particle, old.mOldPos, old.mVel * damping);
}

// Takes the new slot before freeing the old one. Converting within a kind therefore also needs a
// free slot, and a full pool destroys the particle there too.
int Fluids::_convert(int newType, const ParticleDescription& particle, const Vector2& previousPosition,
                     const Vector2& velocity)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(newType));
    // Copied first: the new slot may lie in the same pool.
    const FluidParticle old = _particle(particle);
    Fluid& fluid = mFluids[static_cast<size_t>(newType)];
    fluid.used = true;

    int slot = -1;
    if (fluid.particleSet->addParticle(fluid.description.particleMass, old.mPos, previousPosition, old.mSize, velocity,
                                       old.mForce, slot)) {
        FluidParticle& p = _particle(newType, slot);
        p.mFluidValue = old.mFluidValue;
        p.mDensity = old.mDensity;
        p.mNearDensity = old.mNearDensity;
        // The new particle inherits the cell and is listed there at once, unlike a fresh add,
        // which waits for the next step.
        p.mCellIndex = old.mCellIndex;
        // Only a drying kind carries the dryness over.
        p.mDryness = RururuvoConstants::FluidDescriptions[newType].dryingRate > 0.0f ? old.mDryness : 0.0f;
        p.mVariant = old.mVariant == 1 ? 1 : 0;

        _removeHandleFromCell(old.mCellIndex, particle);
        if (_isListedCell(old.mCellIndex)) {
            mParticleGrid->data[old.mCellIndex].push_back(ParticleDescription(newType, slot, 1));
            _cellListEdited(old.mCellIndex);
        }
    }
    // Runs on both paths: after a successful add it frees the old slot, whose handle is already
    // gone; with a full pool it takes the particle out of both pool and list.
    removeParticle(particle);
    return slot;
}

// Fills both mirrored table entries, so lookup works in either order: with five kinds, types 1 and
// 3 use entries 8 and 16. A null behaviour clears the pair. A replaced behaviour stays owned, as
// another pair may still point to it.
void Fluids::addCollisionBehavior(int typeA, int typeB, CollisionBehavior* behavior)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(typeA) && _isValidType(typeB));
    // A behaviour registered for several pairs is still owned once.
    const bool owned = std::any_of(mCollisionBehaviors.begin(), mCollisionBehaviors.end(),
                                   [behavior](const std::unique_ptr<CollisionBehavior>& b) { return b.get() == behavior; });
    if (!owned && behavior)
        mCollisionBehaviors.emplace_back(behavior);
    mBehaviorTable[typeA * RururuvoConstants::NUM_FLUID_TYPES + typeB] = behavior;
    mBehaviorTable[typeB * RururuvoConstants::NUM_FLUID_TYPES + typeA] = behavior;
}

FluidParticleSet* Fluids::getParticlesForFluid(int fluidType)
{
    TORVANE_ASSERT("src/Fluids", _isValidType(fluidType));
    return mFluids[static_cast<size_t>(fluidType)].particleSet.get();
}

Fluids::ParticleList* Fluids::getParticleListForFluidCell(const GridCell& cell)
{
    return &mParticleGrid->data[cell.x + mParticleGrid->width * cell.y];
}

// Rows run down while y runs up, so the box's Min corner lands in the higher row and the corners
// must be sorted again per axis. With y from 0 to 10 in 5 rows, a box from y 1 to 3 gives rows 4
// and 3, returned as 3 and 4.
void Fluids::getBoundaryFluidCellsForAABB(const Torvane::AABB& box, GridCell& minCell, GridCell& maxCell)
{
    const GridCell a = mGrid->getCellForPos(box.Min);
    const GridCell b = mGrid->getCellForPos(box.Max);
    minCell = GridCell(std::min(a.x, b.x), std::min(a.y, b.y));
    maxCell = GridCell(std::max(a.x, b.x), std::max(a.y, b.y));
}

} // namespace Rururuvo
