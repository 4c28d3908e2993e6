/*
 * Builds the algae and coal decorations with random texture, turn and size and stores them by
 * cell; mGrid is used unchecked and must exist.
 */
#include "World/World.h"

#include "Utilities/Random.h"

namespace Rururuvo {

using Torvane::Random;
using Torvane::Vector2;

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

int pickTexture(size_t textureCount)
{
    // With an empty texture list an index out of five is still stored; the drawing code skips
    // indices beyond its list.
    return Random::next() % (textureCount > 0 ? static_cast<int>(textureCount) : 5);
}

float dotSide()
{
    // Gives sides from 1.8 to 3.087.
    return 1.8f + 0.013f * static_cast<float>(Random::next() % 100);
}

} // namespace

World::AlgaeDot& World::_addAlgaeDot(GridCell cell)
{
    AlgaeDot dot;
    dot.position = mGrid->getCellPos(cell);
    dot.textureIndex = pickTexture(mAlgaeTextures.size());
    dot.baseAngle = static_cast<float>(Random::next() % 360) * kDegreesToRadians;
    dot.angle = dot.baseAngle;
    const float side = dotSide();
    dot.baseSize = Vector2(side, side);
    dot.size = dot.baseSize;
    dot.timer = 0.0f;
    dot.swayRate = 0.01f + 0.0001f * static_cast<float>(Random::next() % 25);
    AlgaeDot& stored = mAlgaeDots[cell];
    stored = dot;
    return stored;
}

World::CoalDot& World::_addCoalDot(GridCell cell)
{
    CoalDot dot;
    dot.position = mGrid->getCellPos(cell);
    dot.textureIndex = pickTexture(mCoalTextures.size());
    dot.angle = static_cast<float>(Random::next() % 360) * kDegreesToRadians;
    const float side = dotSide();
    dot.size = Vector2(side, side);
    dot.color = Torvane::Color(255, 255, 255, 255);
    // Starts between 0 and 0.4.
    dot.glow = 0.00004f * static_cast<float>(Random::next() % 10001);
    dot.glowRising = true;
    // Every third coal cell in scan order glows, starting with the first.
    dot.hasHaze = mCoalDots.size() % 3 == 0;
    // The insertion has to come after the size was read for hasHaze, or the new dot would count
    // itself. Existing counts of 0, 3 and 6 get the haze.
    CoalDot& stored = mCoalDots[cell];
    stored = dot;
    return stored;
}

} // namespace Rururuvo
