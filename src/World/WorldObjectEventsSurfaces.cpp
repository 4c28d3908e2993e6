/*
 * Shows and applies what happens to surfaces when something acts on them: puffs on icy-hot hits,
 * dirt from dirty walls, and algae hiders that are eaten or burned. The first two only add
 * particles. The hider callback also rewrites the material grid, either emptying a single cell or
 * turning a burned hider into a round rock, and flags the changed cells for redraw.
 */
#include "World/World.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/DirtyWall.h"
#include "Interactive/IcyHot.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Random;
using Torvane::Vector2;

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
constexpr int kFramePuff = 46;
constexpr int kFrameDirt = 59;
constexpr int kFrameMurky = 23;
constexpr int kFrameSludge = 24;
constexpr int kFrameSteam = 25;
// Reaction loops: 1 algae eaten away, 2 a hider burning.
constexpr size_t kEatenLoop = 1;
constexpr size_t kBurnLoop = 2;

// Returns the new particle for further changes, or null when there is no set or the index stays
// negative. Callers must test the result before they write to it.
Torvane::Particle* add(Torvane::ParticleSet* set, const Vector2& position, const Vector2& previous, float angle,
                       float size, float lifetime, float spin, int frame)
{
    if (!set)
        return nullptr;
    int index = -1;
    set->addParticle(1.0f, position, previous, angle, Vector2(size, size), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f),
                     lifetime, spin, frame, index);
    return index >= 0 ? &set->mParticles[static_cast<size_t>(index)] : nullptr;
}

} // namespace

void World::_icyHotStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const IcyHot::IcyHotCallbackParameters*>(parameters);
    if (!report || report->state != IcyHot::ICYHOT_PARTICLE_HIT || !mTopParticles)
        return;
    // The same x is used for both positions, so the puff moves straight along y with no sideways
    // drift.
    const float x = report->position.x + Random::range(-0.5f, 0.5f);
    const Vector2 at(x, report->position.y);
    const Vector2 previous(x, report->position.y + Random::range(0.02f, 0.04f));
    const float size = Random::range(3.0f, 4.0f);
    const float lifetime = Random::range(0.65f, 0.75f);
    const float spin = _randomSpin(90, 90);
    const float angle = static_cast<float>(Random::index(360)) * kRadiansPerDegree;
    const int frame = kFramePuff + Random::index(3);
    if (Torvane::Particle* puff = add(mTopParticles.get(), at, previous, angle, size, lifetime, spin, frame))
        puff->mFadeOutTime = Random::range(0.975f, 1.125f);
}

void World::_dirtyWallStateChangeCallback(void* parameters)
{
    const auto* report = static_cast<const DirtyWall::DirtyWallCallbackParameters*>(parameters);
    if (!report || !mTopParticles)
        return;
    const float a = report->size.x * Random::range(-0.5f, 0.5f);
    const float b = report->size.y * Random::range(-0.5f, 0.5f);
    // A random point in the wall's rectangle, turned by the wall's angle. For a 4 by 2 wall turned
    // 90 degrees, the offset (2, 0) becomes (0, 2).
    const float c = std::cos(report->angle);
    const float s = std::sin(report->angle);
    const Vector2 at = report->position + Vector2(a * c - b * s, a * s + b * c);
    const float size = Random::range(1.25f, 2.5f);
    const float lifetime = Random::range(1.0f, 2.0f);
    // Position and previous position are equal, so the dirt starts at rest.
    Torvane::Particle* dirt = add(mTopParticles.get(), at, at, 0.0f, size, lifetime, 0.0f, kFrameDirt);
    if (!dirt)
        return;
    // Grows to twice its size, with times tied to the lifetime: at 1.6 it fades over 0.4, and the
    // apex runs from 0.4 to 1.4.
    dirt->mEndSize = Vector2(2.0f * size, 2.0f * size);
    dirt->mFadeOutTime = lifetime / 4.0f;
    dirt->mApexStart = lifetime / 4.0f;
    dirt->mApexEnd = 0.875f * lifetime;
    dirt->mSizeSlerpStart = true;
}

// Makes a cell open and empty. Dots, material, collision and edge flags are cleared together so
// that no trace of the hider is left in one of them.
void World::_emptyCellOfHider(const GridCell& cell)
{
    // Needed because the burn loop passes cells from the hider's box, which may reach past the
    // grid.
    if (!_inGrid(cell.x, cell.y))
        return;
    mAlgaeDots.erase(cell);
    mCoalDots.erase(cell);
    MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
    info.material = RururuvoConstants::MT_EMPTY;
    info.collisionStatus = CS_OPEN;
    info.collisionLayer = 0;
    info.smoothingEdges = 0;
    info.outlineEdges = 0;
    info.collisionEdges = 0;
    _flagCellForRedraw(cell);
}

// One still particle for the cell itself, then smokeCount puffs of steam. The smoke's previous
// position lies lower in y, so it moves towards larger y.
void World::_algaeCellEffect(const Vector2& centre, int frame, float minSize, float maxSize, int smokeCount,
                             float smokeMinSize, float smokeMaxSize)
{
    if (!mEffectParticles)
        return;
    {
        const float size = Random::range(minSize, maxSize);
        const float lifetime = Random::range(0.6f, 0.7f);
        const float spin = _randomSpin(30, 30);
        add(mEffectParticles.get(), centre, centre, static_cast<float>(Random::index(360)), size, lifetime, spin,
            frame);
    }
    for (int i = 0; i < smokeCount; ++i) {
        const Vector2 rise(0.0f, Random::range(0.15f, 0.225f));
        const float size = Random::range(smokeMinSize, smokeMaxSize);
        const float lifetime = Random::range(0.6f, 0.7f);
        const float spin = _randomSpin(30, 30);
        add(mEffectParticles.get(), centre, centre - rise, static_cast<float>(Random::index(360)), size, lifetime,
            spin, kFrameSteam + Random::index(3));
    }
}

void World::_algaeHiderCallback(void* parameters)
{
    const auto* report = static_cast<const AlgaeHider::AlgaeHiderCallbackParameters*>(parameters);
    if (!report || !mGrid || !mMaterialGrid)
        return;
    if (report->state == AlgaeHider::ALGAE_CELL_REMOVED) {
        _emptyCellOfHider(report->cell);
        // A quiet removal still empties the cell; only the sound and the particles are left out.
        if (report->quiet)
            return;
        _playAlgaeSound(kEatenLoop, 0.001f, 0.25f);
        _algaeCellEffect(mGrid->getCellPos(report->cell), kFrameMurky, 2.0f, 4.0f, 1, 2.0f, 4.0f);
        return;
    }
    if (report->state != AlgaeHider::ALGAE_BURNED || !report->hider)
        return;
    AlgaeHider* hider = report->hider;
    const Torvane::AABB& box = hider->mAABB;
    const Vector2 centre = hider->getWorldPosition();
    // Half of the shorter side of the box, so the rock circle fits inside it. A 6 by 4 box gives a
    // reach of 2.
    const float reach = 0.5f * std::min(std::fabs(box.Max.x - box.Min.x), std::fabs(box.Max.y - box.Min.y));
    const GridCell a = mGrid->getCellForPos(box.Min);
    const GridCell b = mGrid->getCellForPos(box.Max);
    // Minimum and maximum are taken because the box's lower corner need not map to the smaller
    // cell index on either axis.
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
            const GridCell cell(x, y);
            const Vector2 at = mGrid->getCellPos(cell);
            // Measured from the cell's position to the hider's centre. With a reach of 2, a cell
            // 2.5 away is emptied without sound or particles, and one 1.5 away becomes rock.
            if ((at - centre).length() > reach) {
                _emptyCellOfHider(cell);
                continue;
            }
            mAlgaeDots.erase(cell);
            // Only the material is rewritten here; the cell's collision fields and edge flags keep
            // their values.
            mMaterialGrid->at(x, y).material = RururuvoConstants::MT_ROCK;
            _flagCellForRedraw(cell);
            // Called for each cell that turns to rock, so a large hider asks for the burn loop
            // many times within one report.
            _playAlgaeSound(kBurnLoop, 0.05f, 1.0f);
            _algaeCellEffect(at, kFrameSludge, 2.0f, 4.0f, 2, 3.0f, 5.0f);
        }
}

} // namespace Rururuvo
