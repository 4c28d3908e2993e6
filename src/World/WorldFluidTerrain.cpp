/*
 * Lets fluid particles react with the level's cells and edges. _resolveParticleCollisions walks
 * the active particles kind by kind; _collideParticleWithTerrain deals with those outside the
 * world bounds, then picks coal, algae or outline handling by the material of the cell. Outline
 * contact absorbs a dry particle into the grid or pushes it back out, and lava also heats the
 * cells around it. A cell's algaeGrowth counter is shared: water or mud on algae raises it toward
 * new growth, lava heat raises it toward clearing dirt.
 */
#include "World/World.h"

#include "Utilities/Random.h"

#include <cstdlib>

namespace Rururuvo {

using RururuvoConstants::FluidDescriptions;
using Torvane::FluidParticle;
using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
// These offsets bring a splash from the exit point back toward the level: past the right edge x
// shifts by -3.5, past the left by +3.5.
constexpr float kSideExitX = 3.5f;
constexpr float kExitY = 1.5f;
constexpr float kVerticalExit = 3.5f;
// Share of the motion into an outline that a bouncing particle keeps.
constexpr float kKeptBounce = 0.2f;
constexpr int kAlgaeGrowthSearch = 8;
constexpr int kAlgaeBurnSearch = 7;
constexpr int kRockHighlightReach = 2;

// The values index mAlgaeSoundTimers and mAlgaeSoundPitches, so they must stay in step with the
// order of those lists.
enum AlgaeSound { AS_GROWN = 0, AS_KILLED = 1, AS_BURNT = 2 };

} // namespace

// Gives whole steps from 0 to 10000 that callers scale, so r * 0.0006 spans 0 to 6. Callers reuse
// one draw for several properties of an effect, which ties those properties together.
float World::_effectDraw()
{
    return static_cast<float>(Random::next() % 10001);
}

// Takes degrees and returns radians; range must not be 0 because it is a divisor. With base 90,
// range 90 and a first draw of 45, the spin is 135 degrees or about 2.36 radians, and the lowest
// bit of a second draw picks the sign.
float World::_randomSpin(int base, int range)
{
    const float spin = static_cast<float>(base + Random::next() % range) * kRadiansPerDegree;
    return (Random::next() & 1) != 0 ? spin : -spin;
}

// Returns the slot of the new particle, or -1 when there is no effect set, so a caller that goes
// on to change the particle must test the result.
int World::_addEffect(const Vector2& position, const Vector2& previous, float angle, const Vector2& size,
                      float lifetime, float spin, int texture)
{
    int index = -1;
    if (mEffectParticles)
        mEffectParticles->addParticle(1.0f, position, previous, angle, size, Vector2(0, 0), Vector2(0, 0), lifetime,
                                      spin, texture, index);
    return index;
}

// Draws the angle itself, so a call uses up one random number beyond those drawn for its
// arguments.
int World::_addEffect(const Vector2& position, const Vector2& previous, float size, float lifetime, float spin,
                      int texture)
{
    const float angle = static_cast<float>(Random::next() % 360);
    return _addEffect(position, previous, angle, Vector2(size, size), lifetime, spin, texture);
}

// A repeat while the timer still runs raises the pitch; otherwise the pitch starts at 1 again.
// With a step of 0.001, three quick triggers give 1, 1.001 and 1.002, and each one restarts the
// full duration.
void World::_playAlgaeSound(size_t sound, float pitchStep, float duration)
{
    // The sound list answers asynchronously; until it has, there is nothing to time.
    if (sound >= mAlgaeSoundTimers.size() || sound >= mAlgaeSoundPitches.size())
        return;
    if (mAlgaeSoundTimers[sound] > 0.0f)
        mAlgaeSoundPitches[sound] += pitchStep;
    else
        mAlgaeSoundPitches[sound] = 1.0f;
    mAlgaeSoundTimers[sound] = duration;
}

void World::_resolveParticleCollisions()
{
    if (!mFluids || !mGrid || !mMaterialGrid)
        return;
    for (int type = 0; type < RururuvoConstants::NUM_FLUID_TYPES; ++type) {
        const Torvane::FluidParticleSet& set = *mFluids->getParticlesForFluid(type);
        if (set.mNumParticles <= 0)
            continue;
        // Particles converted into a later kind during this walk are met again there.
        const unsigned int end = _poolEnd(set);
        // The end is fixed before the walk, so slots added beyond it wait for the next call, as do
        // particles converted into an earlier kind. Unused slots inside the range are skipped
        // through mActive.
        for (unsigned int i = 0; i < end; ++i)
            if (set.mParticles[i].mActive)
                _collideParticleWithTerrain(type, static_cast<int>(i));
    }
}

// Sides, bottom and top are tested in that order and each case returns, so the grid lookup only
// gets positions inside mWorldBounds.
void World::_collideParticleWithTerrain(int type, int index)
{
    const FluidParticle& particle = mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(index)];
    // Copied, because _splash needs the position after the particle has been removed.
    const Vector2 p = particle.mPos;
    const ParticleDescription handle(type, index, 1);
    const bool water = type == RururuvoConstants::FT_WATER;
    const bool openBonus = mBonusLevel && !mMysteryLevel;

    if (p.x > mWorldBounds.Max.x || p.x < mWorldBounds.Min.x) {
        if (water) {
            // Zeroed before _splash, which accepts any draw once this timer exceeds 1, so water
            // leaving sideways has just the one-in-three chance.
            mWaterExitTimer = 0.0f;
            mWaterLost = true;
        }
        mFluids->removeParticle(handle);
        _splash(p, Vector2(p.x > mWorldBounds.Max.x ? -kSideExitX : kSideExitX, kExitY));
        return;
    }
    if (p.y < mWorldBounds.Min.y) {
        // Steam below an ordinary level may still rise back in.
        if (type == RururuvoConstants::FT_STEAM && !openBonus)
            return;
        if (water)
            mWaterLost = true;
        mFluids->removeParticle(handle);
        _splash(p, Vector2(0.0f, kVerticalExit));
        return;
    }
    if (p.y > mWorldBounds.Max.y) {
        // Particles that don't qualify stay active above the bounds and skip the terrain handling
        // until they come back down.
        if ((type == RururuvoConstants::FT_STEAM || openBonus) && (mRemoveAboveTop || p.y > mTopRemovalHeight)) {
            mFluids->removeParticle(handle);
            _splash(p, Vector2(0.0f, -kVerticalExit));
        }
        return;
    }

    const GridCell cell = mGrid->getCellForPos(p);
    const int material = _materialAt(cell.x, cell.y);
    if (material == RururuvoConstants::MT_COAL)
        _reactWithCoal(type, index, cell);
    else if (material == RururuvoConstants::MT_ALGAE && (FluidDescriptions[type].materialMask & 2) == 0)
        _reactWithAlgae(type, index, cell);
    else
        _reactWithOutline(type, index, cell);
}

void World::_splash(const Vector2& position, const Vector2& offset)
{
    if (!(Random::next() % 3 == 0 || mWaterExitTimer > 1.0f))
        return;
    const float r = _effectDraw();
    // One r moves both axes, so splashes scatter along a diagonal from -3 to +3. At r = 5000 the
    // shift is 0, the angle 170 and the lifetime 0.5.
    const Vector2 s = position + offset + Vector2(-3.0f + r * 0.0006f, -3.0f + r * 0.0006f);
    const int slot = _addEffect(s, s, 150.0f + r * 0.004f, Vector2(5.0f, 5.0f), 0.4f + r * 0.00002f, 0.0f, 31);
    if (slot >= 0)
        mEffectParticles->mParticles[static_cast<size_t>(slot)].mUseGravity = false;
}

// Both water kinds become steam and leave the coal in place, while lava is used up together with
// the cell. Other kinds are left unchanged, since this branch replaces outline contact.
void World::_reactWithCoal(int type, int index, const GridCell& cell)
{
    const ParticleDescription handle(type, index, 1);
    const Vector2 p = mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(index)].mPos;
    if (type == RururuvoConstants::FT_WATER || type == RururuvoConstants::FT_CONTAMINATED_WATER) {
        mFluids->changeParticleToFluidTypeWithDamping(RururuvoConstants::FT_STEAM, handle, 0.01f);
        mCoalSoundTimer = 0.3f;
        const float r = _effectDraw();
        const float spin = _randomSpin(210, 45);
        _addEffect(p, p + Vector2(-0.15f + r * 0.00003f, -0.2f), 3.0f + r * 0.0003f, 0.75f + r * 0.000025f, spin,
                   25 + Random::next() % 3);
    } else if (type == RururuvoConstants::FT_LAVA) {
        mFluids->removeParticle(handle);
        _clearCell(cell.x, cell.y);
        float r = _effectDraw();
        float spin = _randomSpin(30, 30);
        _addEffect(p, p, 2.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin, 17 + Random::next() % 6);
        r = _effectDraw();
        spin = _randomSpin(30, 30);
        _addEffect(p, Vector2(p.x, p.y - 0.225f + r * 0.0000075f), 2.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin,
                   25 + Random::next() % 3);
    }
}

void World::_reactWithAlgae(int type, int index, const GridCell& cell)
{
    // Comes before the steam exit, so steam marks the cell too, although it is neither consumed
    // nor changes the algae.
    _flagCellForRedraw(cell);
    if (type == RururuvoConstants::FT_STEAM)
        return;
    const Vector2 p = mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(index)].mPos;
    // From here on the particle is consumed whatever its kind; its position was copied first
    // because the effects below still need it.
    mFluids->removeParticle(ParticleDescription(type, index, 1));
    MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);

    if (type == RururuvoConstants::FT_WATER || type == RururuvoConstants::FT_MUD) {
        ++info.algaeGrowth;
        // Enough feedings add one algae cell and restart the count of the fed cell only.
        if (info.algaeGrowth >= RururuvoConstants::ALGAE_GROW_COUNT) {
            // Without an empty cell in reach the search answers the cell itself,
            // whose dot then pops in again.
            const GridCell grown = _getClosestGridCell(cell, kAlgaeGrowthSearch, RururuvoConstants::MT_EMPTY);
            mMaterialGrid->at(grown.x, grown.y).material = RururuvoConstants::MT_ALGAE;
            info.algaeGrowth = 0;
            _addAlgaeDot(grown);
            _playAlgaeSound(AS_GROWN, 0.001f, 0.25f);
        }
        const float r = _effectDraw();
        const float spin = _randomSpin(30, 30);
        _addEffect(p, p + Vector2(-0.1f + r * 0.00002f, -0.1f + r * 0.00002f), 0.5f + r * 0.00005f,
                   0.9f + r * 0.00002f, spin, 30);
    } else if (type == RururuvoConstants::FT_CONTAMINATED_WATER) {
        _clearCell(cell.x, cell.y);
        _playAlgaeSound(AS_KILLED, 0.001f, 0.25f);
        float r = _effectDraw();
        float spin = _randomSpin(30, 30);
        _addEffect(p, p, 2.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin, 23);
        r = _effectDraw();
        spin = _randomSpin(30, 30);
        _addEffect(p, Vector2(p.x, p.y - 0.225f + r * 0.0000075f), 2.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin,
                   25 + Random::next() % 3);
    } else if (type == RururuvoConstants::FT_LAVA) {
        // Turned to rock before the loop, so that the search for algae cannot match this cell.
        info.material = RururuvoConstants::MT_ROCK_HIGHLIGHT;
        mAlgaeDots.erase(cell);
        for (int i = 0; i < RururuvoConstants::ROCK_CELLS_PER_LAVA_VS_ALGAE; ++i) {
            // Each conversion takes the found cell out of the algae, so the next pass finds
            // another. With none left in reach the search answers the cell itself, and setting its
            // highlight again changes nothing.
            const GridCell g = _getClosestGridCell(cell, kAlgaeBurnSearch, RururuvoConstants::MT_ALGAE);
            const int dx = std::abs(g.x - cell.x);
            const int dy = std::abs(g.y - cell.y);
            if (dx > kAlgaeBurnSearch || dy > kAlgaeBurnSearch)
                continue;
            // Both axes must be within 2 cells: an offset of (2, 1) becomes highlighted rock, (3,
            // 0) plain rock.
            const bool near = dx <= kRockHighlightReach && dy <= kRockHighlightReach;
            mMaterialGrid->at(g.x, g.y).material =
                near ? RururuvoConstants::MT_ROCK_HIGHLIGHT : RururuvoConstants::MT_ROCK;
            _flagCellForRedraw(g);
            mAlgaeDots.erase(g);
        }
        _playAlgaeSound(AS_BURNT, 0.05f, 1.0f);
        mLavaBurntAlgae = true;
        float r = _effectDraw();
        float spin = _randomSpin(30, 30);
        _addEffect(p, p, 2.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin, 24);
        for (int i = 0; i < 2; ++i) {
            r = _effectDraw();
            spin = _randomSpin(90, 90);
            _addEffect(p, Vector2(p.x, p.y - 0.225f + r * 0.0000075f), 3.0f + r * 0.0002f, 0.6f + r * 0.00001f, spin,
                       25 + Random::next() % 3);
        }
    }
}

// An edge cell supplies its own segment. For a particle already inside, a segment or an open spot
// is sought back along mTrail. settle turns false only when the particle is put back in the open,
// and it is then neither absorbed nor bounced in this call.
void World::_reactWithOutline(int type, int index, const GridCell& cell)
{
    const MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
    const RururuvoConstants::FluidDescription& kind = FluidDescriptions[type];
    const bool touching = info.collisionStatus == CS_EDGE || info.collisionStatus == CS_INSIDE;
    if (!touching || (kind.materialMask & info.collisionLayer) == 0)
        return;

    FluidParticle& particle = mFluids->getParticlesForFluid(type)->mParticles[static_cast<size_t>(index)];
    GridCell segmentCell = cell;
    bool settle = true;
    if (info.collisionStatus == CS_INSIDE) {
        // Back through the particle's recent positions to where it entered.
        bool found = false;
        GridCell history = cell;
        for (int k = 0; k < 4 && !found; ++k) {
            history = mGrid->getCellForPos(particle.mTrail[k]);
            const int status = mMaterialGrid->at(history.x, history.y).collisionStatus;
            if (status == CS_EDGE) {
                segmentCell = history;
                found = true;
            } else if (status == CS_OPEN) {
                // Giving both positions the same point cancels the motion that carried the
                // particle into the terrain.
                particle.mPos = particle.mTrail[k];
                particle.mOldPos = particle.mTrail[k];
                settle = false;
                found = true;
            }
        }
        if (!found) {
            // history now holds the cell of mTrail[3], the last one tried.
            const int edge = mMaterialGrid->at(history.x, history.y).closestEdgeIndex;
            // False when one more drying step would bring the dryness to 1 or beyond; such a
            // particle is not sent to the closest edge.
            const bool wetAfterStep = particle.mDryness < 1.0f - kind.dryingRate * RururuvoConstants::PhysicsUpdateRate;
            if (edge >= 0 && edge < mGrid->columns * mGrid->rows && wetAfterStep) {
                // The index counts cells row by row: with 100 columns, 205 is column 5 of row 2.
                segmentCell = GridCell(edge % mGrid->columns, edge / mGrid->columns);
            } else {
                const Vector2 old = particle.mPos;
                particle.mPos = particle.mTrail[3];
                // Mirrors the former position through the trail point, so the step leads from the
                // trail point toward the former position. On one axis, a former 5 and a trail 3
                // give an old position of 1 and a step of +2.
                particle.mOldPos = particle.mTrail[3] * 2.0f - old;
            }
        }
    }

    if (settle) {
        // A dryness of 1 turns the particle into terrain. If its cell is already filled, an empty
        // one is looked for on the way back to its old position.
        if (particle.mDryness >= 1.0f) {
            GridCell target = mGrid->getCellForPos(particle.mPos);
            if (_materialAt(target.x, target.y) != RururuvoConstants::MT_EMPTY)
                target = _getClosestGridCellAlongPath(target, mGrid->getCellForPos(particle.mOldPos),
                                                      RururuvoConstants::MT_EMPTY);
            // Read before the removal below, because particle refers to a slot in the pool.
            const int material = particle.mVariant == 1 ? kind.variantAbsorbMaterial : kind.absorbMaterial;
            _plopOntoGrid3x3(static_cast<RururuvoConstants::MaterialType>(material), target.x, target.y);
            ++mPlopsThisFrame;
            mFluids->removeParticle(ParticleDescription(type, index, 1));
        } else {
            _bounceOffOutline(particle, mMaterialGrid->at(segmentCell.x, segmentCell.y));
        }
    }
    // Needs only the type and the contact cell, so it still works after the particle has been
    // moved or removed above.
    if (type == RururuvoConstants::FT_LAVA)
        _heatAroundLava(cell);
}

// Adds 3 to the cell itself, 2 to its direct neighbours and 1 to the diagonal ones, 15 in total
// away from the border. The counter rises on any material, but only dirt that goes above
// DIRT_KILL_COUNT is cleared.
void World::_heatAroundLava(const GridCell& cell)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = cell.x + dx;
            const int y = cell.y + dy;
            if (!_inGrid(x, y))
                continue;
            const int heat = dx == 0 && dy == 0 ? 3 : (dx == 0 || dy == 0 ? 2 : 1);
            MaterialInfo& info = mMaterialGrid->at(x, y);
            info.algaeGrowth = static_cast<uint8_t>(info.algaeGrowth + heat);
            if (info.material != RururuvoConstants::MT_DIRT || info.algaeGrowth <= RururuvoConstants::DIRT_KILL_COUNT)
                continue;
            _clearCell(x, y);
            const Vector2 centre = mGrid->getCellPos(GridCell(x, y));
            for (int i = 0; i < 3; ++i) {
                const float r = _effectDraw();
                const float spin = _randomSpin(30, 30);
                _addEffect(centre, centre, 2.0f + r * 0.00005f, 0.6f + r * 0.00001f, spin, Random::next() % 17);
            }
        }
    }
}

// The open side is the left of the segment, seen from start to end: from (0, 0) to (2, 0) the
// normal is (0, 1). Segments must be stored in that direction, or particles would be pushed into
// the terrain.
void World::_bounceOffOutline(FluidParticle& particle, const MaterialInfo& segment)
{
    const Vector2 a = segment.segmentStart;
    const Vector2 b = segment.segmentEnd;
    const Vector2 d = b - a;
    Vector2 n(a.y - b.y, b.x - a.x);
    const float length = d.length();
    // Skips the division for a segment of almost no length. At exactly zero length n stays zero,
    // and the particle ends up on a without motion.
    if (length > 1e-8f)
        n /= length;
    const Vector2 along(-n.y, n.x);

    const Vector2 p = particle.mPos;
    // The distance is signed, so particles behind the segment are negative and get pushed out as
    // well.
    if ((p - a).dot(n) >= RururuvoConstants::PARTICLE_COLLISION_RADIUS)
        return;
    const Vector2 v = p - particle.mOldPos;
    // Keeps the position along the segment and sets the distance from it to exactly the collision
    // radius.
    const Vector2 placed = a + n * RururuvoConstants::PARTICLE_COLLISION_RADIUS + along * (p - a).dot(along);
    Vector2 kept = v;
    // Motion away from the segment is kept whole. With normal (0, 1), v = (0.1, -0.3) reflects to
    // (0.1, 0.3), and keeping a fifth of the normal part gives (0.1, 0.06).
    if (v.dot(n) <= 0.0f) {
        const Vector2 reflected = v - n * (2.0f * v.dot(n));
        kept = n * (kKeptBounce * reflected.dot(n)) + along * reflected.dot(along);
    }
    particle.mPos = placed;
    // Velocity is the gap between the two positions, so the old one must be rebuilt from placed;
    // otherwise the push-out itself would count as motion.
    particle.mOldPos = placed - kept;
}

} // namespace Rururuvo
