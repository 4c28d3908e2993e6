/*
 * Emits one effect particle at a fluid converter, with a frame pair chosen by the fluid of its
 * current entry and random offset, size and lifetime.
 */
#include "World/World.h"

#include "Interactive/FluidConverter.h"
#include "Utilities/Random.h"

#include <cmath>

namespace Rururuvo {

void World::_spawnConverterParticle(FluidConverter* converter)
{
    if (!converter)
        return;
    // Two frames per fluid, side by side in the effect sheet.
    int frame = -1;
    switch (converter->currentEntry().first) {
    case RururuvoConstants::FT_STEAM:
        frame = 40;
        break;
    case RururuvoConstants::FT_WATER:
        frame = 34;
        break;
    case RururuvoConstants::FT_MUD:
        frame = 42;
        break;
    case RururuvoConstants::FT_CONTAMINATED_WATER:
        frame = 36;
        break;
    case RururuvoConstants::FT_LAVA:
        frame = 38;
        break;
    // Other fluids have no frames and leave before a random number is drawn.
    default:
        return;
    }
    const Torvane::Vector2 o(Torvane::Random::range(-0.1f, 0.1f), Torvane::Random::range(-0.1f, 0.1f));
    // Turns the offset's direction into degrees and adds a quarter turn: an offset of (0.1, 0)
    // gives 90, one of (0, 0.1) gives 180.
    const float angle = std::atan2(o.y, o.x) * 57.29578f + 90.0f;
    const float size = Torvane::Random::range(1.0f, 1.75f);
    const float lifetime = Torvane::Random::range(1.0f, 1.5f);
    frame += Torvane::Random::index(2);
    const Torvane::Vector2 position = converter->getWorldPosition();
    _addEffect(position, position + o, angle, Torvane::Vector2(size, size), lifetime, 0.0f, frame);
}

} // namespace Rururuvo
