/*
 * Keeps a capped stack of algae cells and takes cells off it when fluid arrives. Contaminated
 * water costs one cell, lava the whole stack, and every removal passes through one helper that
 * pops the cell and then tells the callback. The cap starts at zero, so the properties have to be
 * read before cells are handed over.
 */
#include "Interactive/AlgaeHider.h"

#include "Interactive/ObjectKinds.h"
#include "Interactive/ParticleAccess.h"
#include "World/World.h"

namespace Rururuvo {

AlgaeHider::AlgaeHider(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, false, false), mAlgaeCount(0)
{
    mObjectType = OT_ALGAEHIDER;
}

AlgaeHider::~AlgaeHider()
{
    // Cells still held here go without a report.
    mAlgaeCells.clear();
    mCallback = Torvane::SharedPtr<Torvane::Callback>();
}

void AlgaeHider::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* count = properties.getValueForKey("AlgaeCount"))
        mAlgaeCount = count->asInt();
}

bool AlgaeHider::addAlgae(GridCell cell)
{
    // The cast keeps the comparison signed: a negative count then refuses every cell instead of
    // turning into a huge unsigned limit.
    if (static_cast<int>(mAlgaeCells.size()) >= mAlgaeCount)
        return false;
    mAlgaeCells.push_back(cell);
    return true;
}

void AlgaeHider::removeAll()
{
    while (!mAlgaeCells.empty())
        _removeNewest(Torvane::Vector2(0.0f, 0.0f), false);
}

void AlgaeHider::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int,
                                     bool& removeParticle)
{
    removeParticle = false;
    const bool contaminated = particle.fluidType == RururuvoConstants::FT_CONTAMINATED_WATER;
    const bool lava = particle.fluidType == RururuvoConstants::FT_LAVA;
    // Other fluids pass through without being collided.
    if (!contaminated && !lava)
        return;
    // The particle is used up even when no cell is left to remove.
    removeParticle = true;
    if (mAlgaeCells.empty())
        return;
    const Torvane::FluidParticle* record = particleFor(fluids, particle);
    const Torvane::Vector2 position = record ? record->mPos : getWorldPosition();
    if (contaminated) {
        _removeNewest(position, false);
        return;
    }
    // With one cell left its removal is reported as not quiet; with five, all five are quiet.
    const bool quiet = mAlgaeCells.size() > 1;
    while (!mAlgaeCells.empty())
        _removeNewest(position, quiet);
    _report(ALGAE_BURNED, Torvane::Vector2(0.0f, 0.0f), GridCell(0, 0), true);
}

void AlgaeHider::_removeNewest(const Torvane::Vector2& particlePosition, bool quiet)
{
    // The cell is copied and popped before the report, so the handler sees the stack without it,
    // and the emptying loops end even with no callback set.
    const GridCell cell = mAlgaeCells.back();
    mAlgaeCells.pop_back();
    _report(ALGAE_CELL_REMOVED, particlePosition, cell, quiet);
}

void AlgaeHider::_report(int state, const Torvane::Vector2& particlePosition, const GridCell& cell, bool quiet)
{
    if (!mCallback)
        return;
    AlgaeHiderCallbackParameters report{state, this, particlePosition, cell, quiet};
    // This copy keeps the callback alive should its handler reset mCallback.
    Torvane::SharedPtr<Torvane::Callback> callback = mCallback;
    callback->invoke(&report);
}

void registerAlgaeHiderKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* hider = new AlgaeHider(entry.position, entry.angle, entry.scale);
        hider->mCallback = world.handler(&World::_algaeHiderCallback);
        return hider;
    };
    kind.loaded = [](World& world, InteractiveObject* object) {
        world._addAlgaeHiderAlgaeDots(static_cast<AlgaeHider*>(object));
    };
    ObjectKinds::registerKind("algaehider", kind);
}

} // namespace Rururuvo
