/*
 * Draws the wind of a vacuum as a textured triangle band: two vertices per ray, one at the mouth
 * and one at the ray's tip. The tips come from a polygon in mGlobalShapes, so the band follows
 * whatever shape is stored there. Toggle time sets the brightness and scroll time moves the
 * texture.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr const char* kWindTexture = "/Textures/pattern_wind_zone.png";
// The strip stays a second after switching off, fading over the first half.
constexpr float kFadeOutTime = 1.0f;
constexpr int kVacuumLayer = -1;

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

} // namespace

void InteractiveObject::_drawVacuum(Torvane::SpriteBatch* batch)
{
    if (mVacuumShapeIndex < 0 || mVacuumShapeIndex >= static_cast<int>(mGlobalShapes.size()) ||
        (!mVacuumOn && mVacuumToggleTime >= kFadeOutTime))
        return;
    const Polygon& polygon = mGlobalShapes[mVacuumShapeIndex];
    const int rays = mVacuumRayCount;
    const int centres = mVacuumCenterCount;
    // The polygon holds the centre points first and then one tip per ray. Two rays are the least,
    // because f below divides by rays - 1.
    if (rays < 2 || static_cast<int>(polygon.size()) < centres + rays ||
        mVacuumVerts.size() < 2 * static_cast<size_t>(rays))
        return;

    const Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
        kWindTexture, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);

    const Torvane::Vector2 a = polygon[0];
    const Torvane::Vector2 b = centres == 2 ? polygon[1] : a;
    const float angle = getWorldAngle();
    const Torvane::Vector2 scale = getWorldScale();
    const Torvane::Vector2 reachVector(mVacuumMaxD * scale.x, 0.0f);
    // Turning a vector keeps its length, so this is mVacuumMaxD times scale.x without its sign.
    const float reach = Torvane::Vector2(reachVector.x * std::cos(angle) - reachVector.y * std::sin(angle),
                                         reachVector.x * std::sin(angle) + reachVector.y * std::cos(angle))
                            .length();
    // The texture coordinates divide by reach.
    if (reach <= MIN_LENGTH)
        return;
    const float lastArc = (polygon.back() - polygon[0]).length();

    // A force of 10 gives the slowest scroll, 100 the fastest and 55 the speed midway.
    const float forceT = clamp01((mVacuumForce - 10.0f) / 90.0f);
    const float speed = mVacuumScrollSpeedMin + (mVacuumScrollSpeedMax - mVacuumScrollSpeedMin) * forceT;
    const float scroll = mVacuumScrollTime * speed * (mVacuumBlows ? 1.0f : -1.0f);
    // After 0.25 s fade is 0.5, so grey is 42 whether the wind is coming or going.
    const float fade = clamp01(2.0f * mVacuumToggleTime);
    const float level = mVacuumOn ? fade : 1.0f - fade;
    const int grey = static_cast<int>(level * 85.0f);
    // A single centre point makes a equal b, which counts as narrow too.
    const bool narrow = (a - b).length() < 2.0f;

    for (int i = 0; i < rays; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(rays - 1);
        const Torvane::Vector2 origin = b + (a - b) * f;
        const Torvane::Vector2 tip = polygon[centres + i];
        mVacuumVerts[2 * i] = origin;
        mVacuumVerts[2 * i + 1] = tip;
        const float u = f * lastArc * mVacuumTexScaleU;
        mVacuumUVs[2 * i] = Torvane::Vector2(u, scroll + mVacuumTexScaleV * reach);
        // V changes with the ray's own length, so a ray cut to half the reach shows half the
        // pattern and doesn't squeeze it.
        mVacuumUVs[2 * i + 1] =
            Torvane::Vector2(u, scroll + (1.0f - (tip - origin).length() / reach) * mVacuumTexScaleV * reach);
        int c = (i == 0 || i == rays - 1) ? 0 : grey;
        // The sine replaces the hard zero at the edges: with grey 85, three rays get 0, 127 and 0.
        if (narrow)
            c = static_cast<int>(clamp01(std::sin(f * kPi)) * static_cast<float>(static_cast<int>(grey * 1.5f)));
        const auto channel = static_cast<uint8_t>(std::min(255, std::max(0, c)));
        mVacuumColors[2 * i] = Torvane::Color(channel, channel, channel, channel);
        mVacuumColors[2 * i + 1] = Torvane::Color(0, 0, 0, 0);
    }
    batch->drawVerts(kVacuumLayer, texture, static_cast<unsigned int>(2 * rays), false, mVacuumVerts.data(),
                     mVacuumUVs.data(), mVacuumColors.data(), Torvane::VCBM_MODULATE);
}

} // namespace Rururuvo
