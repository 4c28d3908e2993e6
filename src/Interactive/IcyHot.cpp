/*
 * Turns steam into dripping water. Steam that touches the object is taken out and leaves one water
 * entry in mFluidQueue; each update then drains that queue through _emit at mParticlesPerSecond,
 * choosing a mouth by weighted draw. mQueuedCount goes up and down together with the queue. The
 * first foreground sprite of the object is treated as the glow and the second as the body, and
 * both accessors return null until those sprites have been added.
 */
#include "Interactive/IcyHot.h"

#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/ParticleAccess.h"
#include "Utilities/Random.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace Rururuvo {

namespace {

std::string lowerCased(std::string text)
{
    // tolower is undefined for negative values, so the characters go through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// mObjectKind starts at -1, so isColdIcicle stays false until the properties name an icicle,
// although the temperature already starts cold.
IcyHot::IcyHot(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids)
    : InteractiveObject(pos, angle, scale, false, false), mRecentParticles(RECENT_PARTICLES),
      mOffsetVariation(0.0f), mFluids(fluids), mParticleSpeed(1.0f), mQueuedCount(0), mParticlesPerSecond(1),
      mEmitAccumulator(0.0f), mTemperatureType(TEMPERATURE_COLD), mObjectKind(-1), mShineTimer(0.0f),
      mShowGlow(true), mGlowValue(0.0f), mGlowRising(true)
{
    mObjectType = OT_ICYHOT;
}

IcyHot::~IcyHot() { mStateCallback = Torvane::SharedPtr<Torvane::Callback>(); }

void IcyHot::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* p = properties.getValueForKey("TemperatureType")) {
        const std::string word = lowerCased(p->asString());
        if (word == "hot")
            mTemperatureType = TEMPERATURE_HOT;
        else if (word == "cold")
            mTemperatureType = TEMPERATURE_COLD;
    }
    if (const Torvane::Property* p = properties.getValueForKey("ObjectType"))
        if (lowerCased(p->asString()) == "icicle")
            mObjectKind = ICICLE_KIND;
    if (const Torvane::Property* p = properties.getValueForKey("ParticleSpeed"))
        mParticleSpeed = p->asFloat();
    if (const Torvane::Property* p = properties.getValueForKey("ParticlesPerSecond"))
        mParticlesPerSecond = p->asInt();
    if (const Torvane::Property* p = properties.getValueForKey("OffsetVariation"))
        mOffsetVariation = p->asFloat();
    // Mouths are numbered from 0 and the first gap ends the list: SpawnOffset0, 1 and 3 give two
    // mouths. A mouth without a probability gets 1, a range of 100 draws.
    for (int i = 0;; ++i) {
        const Torvane::Property* offset = properties.getValueForKey("SpawnOffset" + std::to_string(i));
        if (!offset)
            break;
        float probability = 1.0f;
        if (const Torvane::Property* p = properties.getValueForKey("SpawnOffsetProbability" + std::to_string(i)))
            probability = p->asFloat();
        addOffsetToMouthWithProbability(offset->asVector2(), probability);
    }
    if (const Torvane::Property* p = properties.getValueForKey("ShowGlow"))
        mShowGlow = p->asInt() != 0;
    // The draw of 0..10000 becomes 0..5 seconds, the span of GLOW_PERIOD_HALF, so objects start at
    // different points of the pulse. With the glow off, update leaves the colour alone, so white
    // is set here.
    if (mShowGlow)
        mGlowValue = static_cast<float>(Torvane::Random::next() % 10001) * 0.0005f;
    else if (Torvane::Sprite* glow = _glow())
        glow->mColor = Torvane::Color::White;
}

void IcyHot::addOffsetToMouthWithProbability(const Torvane::Vector2& offset, float probability)
{
    // Ranges include both ends and follow on from each other. Probabilities 0.25 and 0.5 give
    // 0..24 and 25..74, and draws 75..99 hit no mouth. A probability of 0 gives an empty range
    // such as 25..24, which no draw matches.
    const int n = static_cast<int>(probability * 100.0f);
    const int low = mMouthRanges.empty() ? 0 : mMouthRanges.back().second + 1;
    mMouthOffsets.push_back(offset);
    mMouthRanges.emplace_back(low, low + n - 1);
}

Torvane::Sprite* IcyHot::_glow() const { return mSprites.empty() ? nullptr : mSprites[0].sprite; }

Torvane::Sprite* IcyHot::_body() const { return mSprites.size() < 2 ? nullptr : mSprites[1].sprite; }

// The idle animation starts here because this hook runs after the sprites have finished loading.
void IcyHot::_initFinished()
{
    if (isColdIcicle() && _body())
        _body()->playAnimation("ICICLE_IDLE");
}

void IcyHot::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                 bool& removeParticle)
{
    if (particle.fluidType != RururuvoConstants::FT_STEAM) {
        removeParticle = false;
        _handleCollision(fluids, particle, shapeIndex);
        return;
    }
    mFluidQueue.push_back(RururuvoConstants::FT_WATER);
    ++mQueuedCount;
    if (mStateCallback) {
        const Torvane::FluidParticle* record = particleFor(fluids, particle);
        IcyHotCallbackParameters report{ICYHOT_PARTICLE_HIT, record ? record->mPos : getWorldPosition(),
                                        RururuvoConstants::FT_WATER};
        // The local copy keeps the callback alive if its handler replaces mStateCallback. The
        // report lives on the stack and is valid only during the call.
        Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
        callback->invoke(&report);
    }
    removeParticle = true;
}

void IcyHot::update(float dt)
{
    InteractiveObject::update(dt);

    mShineTimer += dt;
    if (mShineTimer >= SHINE_INTERVAL) {
        mShineTimer = 0.0f;
        if (isColdIcicle() && _body())
            _body()->playAnimation("ICICLE_SHINE");
    }

    if (mShowGlow) {
        // mGlowValue runs from 0 to 5 and back, about ten seconds for a full cycle, and is pinned
        // at each end so that a long frame cannot carry it past.
        if (mGlowRising) {
            mGlowValue += dt;
            if (mGlowValue >= GLOW_PERIOD_HALF) {
                mGlowValue = GLOW_PERIOD_HALF;
                mGlowRising = false;
            }
        } else {
            mGlowValue -= dt;
            if (mGlowValue <= 0.0f) {
                mGlowValue = 0.0f;
                mGlowRising = true;
            }
        }
        // The sine softens the turn at both ends: a glow value of 0 gives 128, 2.5 gives 160 and 5
        // gives 192.
        const int c = std::min(255, std::max(0, static_cast<int>(32.0f * std::sin(0.62831855f * mGlowValue -
                                                                                    1.570796f) + 160.0f)));
        if (Torvane::Sprite* glow = _glow())
            glow->mColor = Torvane::Color(static_cast<uint8_t>(c), static_cast<uint8_t>(c), static_cast<uint8_t>(c),
                                          static_cast<uint8_t>(c));
    }

    _emit(dt);
}

void IcyHot::_emit(float dt)
{
    // The fraction carries over, so at 1 per second and a dt of 0.25 a particle falls due on each
    // fourth frame. Whole units are removed even when the queue is empty, so idle time does not
    // build up into a burst.
    mEmitAccumulator += dt * static_cast<float>(mParticlesPerSecond);
    const int due = static_cast<int>(mEmitAccumulator);
    mEmitAccumulator -= static_cast<float>(due);
    if (!mFluids)
        return;
    Torvane::Vector2 offset(0.0f, 0.0f);
    const Torvane::Vector2 scale = getWorldScale();
    const float angle = getWorldAngle();
    for (int emitted = 0; emitted < due && !mFluidQueue.empty(); ++emitted) {
        const int fluid = mFluidQueue.front();
        const int draw = Torvane::Random::next() % 100;
        // A draw no mouth covers leaves from where the frame's last one did.
        for (size_t i = 0; i < mMouthRanges.size(); ++i) {
            if (draw >= mMouthRanges[i].first && draw <= mMouthRanges[i].second) {
                offset = mMouthOffsets[i];
                break;
            }
        }
        // The mouth offset is scaled before it is rotated. The variation is added afterwards along
        // world x, so the spread stays horizontal at any angle.
        const Torvane::Vector2 mouth = Torvane::Vector2(offset.x * scale.x, offset.y * scale.y).rotated(angle);
        float variation = mOffsetVariation * static_cast<float>(Torvane::Random::next()) / 2147483648.0f;
        if (Torvane::Random::next() % 100 < 50)
            variation = -variation;
        const Torvane::Vector2 at = getWorldPosition() + mouth + Torvane::Vector2(variation, 0.0f);
        _spaceRecent(at, fluid);
        // The old position lies one frame's travel above the new one, which is what gives the
        // particle its downward speed.
        const Torvane::Vector2 previous(at.x, at.y + mParticleSpeed * dt);
        const RururuvoConstants::FluidDescription& description = RururuvoConstants::FluidDescriptions[fluid];
        const int index = mFluids->addParticle(fluid, description.particleMass, at, previous,
                                               description.initialTemperature, 0.0f);
        // A full pool keeps the water queued for a later frame.
        if (index < 0)
            break;
        mRecentParticles.push(ParticleDescription(fluid, index, 1));
        --mQueuedCount;
        mFluidQueue.pop_front();
    }
}

// Clears room for a new drop by pushing recent particles straight away from its position. With a
// spacing of 0.5, a particle 0.2 away moves 0.301 and ends 0.501 away; the extra 0.001 keeps it
// from counting as too close on the next pass. One lying exactly on the spot has no direction and
// goes down.
void IcyHot::_spaceRecent(const Torvane::Vector2& at, int fluid)
{
    const float spacingSqr = RururuvoConstants::FluidDescriptions[fluid].interactionRadiusSqr;
    const float spacing = std::sqrt(spacingSqr);
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (int age = 0; age < mRecentParticles.getCount(); ++age) {
            Torvane::FluidParticle* record = particleFor(mFluids, mRecentParticles.getNewest(age));
            if (!record || !record->mActive)
                continue;
            const Torvane::Vector2 away = record->mPos - at;
            const float distanceSqr = away.lengthSquared();
            if (distanceSqr >= spacingSqr)
                continue;
            const float distance = std::sqrt(distanceSqr);
            const Torvane::Vector2 direction =
                distance > MIN_LENGTH ? away / distance : Torvane::Vector2(0.0f, -1.0f);
            const Torvane::Vector2 push = direction * (spacing - distance + 0.001f);
            // Both positions shift together, so the push adds no velocity.
            record->mPos += push;
            record->mOldPos += push;
            moved = true;
        }
        if (!moved)
            break;
    }
}

void IcyHot::draw(Torvane::SpriteBatch* batch, bool, float)
{
    Torvane::Sprite* glow = _glow();
    Torvane::Sprite* body = _body();
    // Sprites already batched must go out before the blend mode changes, or they would be drawn
    // with the wrong one. The same holds for the glow before the body is drawn over it.
    batch->flush();
    batch->start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    Blending::multiplied();
    if (glow)
        glow->draw(batch);
    batch->flush();
    Blending::premultiplied();
    batch->start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (body)
        body->draw(batch);
}

void registerIcyHotKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* emitter = new IcyHot(entry.position, entry.angle, entry.scale, world.mFluids.get());
        emitter->mStateCallback = world.handler(&World::_icyHotStateChangeCallback);
        return emitter;
    };
    // The check waits for loading to end because temperature and kind come from the properties,
    // which are not yet applied in create.
    kind.loaded = [](World& world, InteractiveObject* object) {
        auto* icyHot = static_cast<IcyHot*>(object);
        if (icyHot->isColdIcicle())
            world.mIcyHots.push_back(icyHot);
    };
    ObjectKinds::registerKind("icyhot", kind);
}

} // namespace Rururuvo
