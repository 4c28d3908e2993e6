/*
 * Lets queued fluid particles out of a mouth at a steady rate, or catches particles that touch it
 * and passes them on. In update the block test comes first, then the emission, then the valve and
 * fade of the sprites. A caught particle goes from particleHasCollided through a weighted random
 * pick to another spout's addParticles, which queues it at once or, under a queue limit, holds it
 * as a candidate until pickFinalParticles runs. A connected converter replaces fluid kind and
 * dryness both when emitting and when passing on. Events go out through mStateCallback.
 */
#include "Interactive/Spout.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/ObjectPropertyReaders.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Rururuvo {

using namespace PropertyReaders;

namespace {

constexpr float kPi = 3.14159265f;
// The square of 2.5, compared with squared distances to save a root.
constexpr float kSpacingRadiusSquared = 6.25f;
constexpr float kReportCooldown = 0.1f;
constexpr float kRecentEmitTime = 0.5f;
constexpr float kMysteryDoneTime = 3.0f;
constexpr int kTouchDownSoundGroup = 90;
constexpr int kTouchUpSoundGroup = 91;
constexpr int kMysterySoundGroup = 290;

// Copying the bytes reads the float's bit pattern without breaking the aliasing rules, as a
// pointer cast would.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Halves the exponent: close to the square root for a handful of integer operations.
float approximateSqrt(float x)
{
    // Measured from the bits of 1.0 and signed, so that values below 1 work too. 4.0 gives exactly
    // 2.0, while 2.0 gives 1.5 where the root is 1.414.
    const uint32_t one = bitsOf(1.0f);
    return floatOf(static_cast<uint32_t>((static_cast<int32_t>(bitsOf(x)) - static_cast<int32_t>(one)) / 2) + one);
}

// The well-known bit trick with one Newton step, right to about 0.2 percent. It needs a positive
// x, which the caller makes sure of.
float fastInverseSqrt(float x)
{
    const float half = 0.5f * x;
    float y = floatOf(0x5f3759dfu - (bitsOf(x) >> 1));
    return y * (1.5f - half * y * y);
}

// Draws twice, once for the amount and once for the sign. A size of 0 returns before drawing and
// leaves the random sequence untouched.
float signedRandomAmount(float size)
{
    if (size == 0.0f)
        return 0.0f;
    // The factor is 1 / 2^31, which scales a 31-bit draw to between 0 and size.
    const float magnitude = size * static_cast<float>(Torvane::Random::next()) * 4.656613e-10f;
    return Torvane::Random::next() % 100 < 50 ? -magnitude : magnitude;
}

// Resolves a handle to its slot, or null when the pool or index doesn't exist. The pointer leads
// into the pool's vector, so don't keep it while particles are added.
Torvane::FluidParticle* particleFor(Fluids* fluids, const ParticleDescription& handle)
{
    if (!fluids || handle.fluidType < 0 || handle.fluidType >= RururuvoConstants::NUM_FLUID_TYPES)
        return nullptr;
    Torvane::FluidParticleSet* set = fluids->getParticlesForFluid(handle.fluidType);
    if (!set || handle.index < 0 || handle.index >= static_cast<int>(set->mParticles.size()))
        return nullptr;
    return &set->mParticles[static_cast<size_t>(handle.index)];
}

// A handle stays good while its slot is live with the flag it was taken with.
bool isLive(Fluids* fluids, const ParticleDescription& handle)
{
    const Torvane::FluidParticle* particle = particleFor(fluids, handle);
    // A handle with check 0 fails here, since mActive must be non-zero and equal to it.
    return particle && particle->mActive && static_cast<int32_t>(particle->mActive) == handle.check;
}

} // namespace

// Here -1 marks a setting as unused: no fixed dryness, no queue limit and no valve sprite. The
// ring of recent particles remembers three.
Spout::Spout(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, Fluids* fluids, SpoutType type)
    : InteractiveObject(pos, angle, scale, true, false), mRecentParticles(3), mOffsetVariation(0.0f),
      mSpoutType(type), mFluids(fluids), mExpulsionAngle(0.0f), mExpulsionAngleVariation(0.0f), mParticleSpeed(1.0f),
      mParticleDryness(-1.0f), mSprinklerWidth(0.0f), mSprinklerSteps(5), mSprinklerStep(0), mLegacySprinkler(false),
      mBlockable(false), mBlocked(false), mParticleQueueThreshold(-1), mReportCooldown(0.0f), mParticlesPerSecond(1),
      mEmitAccumulator(0.0f), mValveIndex(-1), mConnectedConverter(nullptr), mAttachedBalloon(nullptr),
      mRecentEmitTimer(0.0f), mInfiniteParticles(false), mCutHole(true), mIsGoal(false), mIsMysterious(false),
      mMysteryWaterCount(0), mMysteryTimer(0.0f), mFadeIn(false), mFadeAlpha(0.0f)
{
    mObjectType = OT_SPOUT;
}

Spout::~Spout() = default;

void Spout::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    std::string text;
    if (readString(properties, "SpoutType", text)) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // An unknown word makes a relay. Touch spouts start inactive and wait for a finger; the
        // other types start active.
        mSpoutType = text == "openspout" ? SPOUT_OPEN
                     : text == "touchspout" ? SPOUT_TOUCH
                     : text == "drain"      ? SPOUT_DRAIN
                                            : SPOUT_RELAY;
        mInteractive = mSpoutType == SPOUT_TOUCH;
        mActive = mSpoutType != SPOUT_TOUCH;
    }
    float degrees = 0.0f;
    if (readFloat(properties, "ExpulsionAngle", degrees))
        mExpulsionAngle = degrees * DEGREES_TO_RADIANS;
    if (readFloat(properties, "ExpulsionAngleVariation", degrees))
        mExpulsionAngleVariation = degrees * DEGREES_TO_RADIANS;
    readFloat(properties, "ParticleSpeed", mParticleSpeed);
    readVector(properties, "OffsetToMouth", mOffsetToMouth);
    readVector(properties, "OffsetToBlock", mOffsetToBlock);
    readFloat(properties, "SprinklerWidth", mSprinklerWidth);
    readFlag(properties, "LegacySprinkler", mLegacySprinkler);
    // Checked when either key is given, because turning the legacy mode off raises the minimum
    // from 1 to 2.
    if (readInt(properties, "SprinklerSteps", mSprinklerSteps) || properties.keyExists("LegacySprinkler")) {
        // The sweep divides by steps - 1 (steps for a legacy sprinkler).
        const int least = mLegacySprinkler ? 1 : 2;
        if (mSprinklerSteps < least) {
            Torvane::Logger::printf("Objects", Torvane::Logger::SEVERITY_ERROR,
                                    "%s: SprinklerSteps %d raised to %d\n", mFileName.c_str(), mSprinklerSteps, least);
            mSprinklerSteps = least;
        }
    }
    readFloat(properties, "OffsetVariation", mOffsetVariation);
    int value = 0;
    if (readInt(properties, "NoCutHole", value))
        mCutHole = value == 0;
    // Must be read before FluidType, since the queue entries made there copy the dryness.
    readFloat(properties, "ParticleDryness", mParticleDryness);
    if (readString(properties, "FluidType", text)) {
        const int fluid = RururuvoConstants::stringToFluidType(text);
        int count = -1;
        readInt(properties, "NumberParticles", count);
        // A missing count also means endless. For a finite stock the handle has check 0, which
        // passes by the queue limit in addParticles, and the fluid override saves it from reading
        // a particle in the pool.
        if (count == -1)
            setInfiniteParticles(fluid, true);
        else
            addParticles(ParticleDescription(fluid, 0, 0), count, YSP_TOP, fluid, std::max(mParticleDryness, 0.0f));
    }
    readInt(properties, "ParticleQueueThreshold", mParticleQueueThreshold);
    readInt(properties, "ParticlesPerSecond", mParticlesPerSecond);
    // A zero leaves mIsGoal as it was; this key can't turn it off.
    if (readInt(properties, "Goal", value) && value != 0)
        mIsGoal = true;
    if (readString(properties, "GoalPreset", text)) {
        mGoalPreset = text;
        if (text == "Tolvek" && mSprites.size() >= 2)
            mSprites[1].sprite->mVisible = false;
    }
    if (readInt(properties, "Blockable", value))
        mBlockable = value == 1;
    readInt(properties, "ValveIndex", mValveIndex);
    if (readInt(properties, "IsMysterious", value))
        mIsMysterious = value == 1;
}

// Replaces the whole queue. An endless spout holds a single entry that _emitOne reads again and
// again without removing it; switching endless off leaves the queue empty.
void Spout::setInfiniteParticles(int fluidType, bool infinite)
{
    mInfiniteParticles = infinite;
    mParticleQueue = std::queue<QueuedParticle>();
    if (infinite)
        mParticleQueue.push(QueuedParticle{fluidType, std::max(mParticleDryness, 0.0f)});
}

void Spout::addConnectedSpout(Spout* spout, float probability, YSwitchPort port)
{
    mConnectedSpouts.push_back(SpoutConnection{spout, probability, port});
    // A touch spout fed by another loses its own stock and emits just what it is given. As it is
    // no longer endless, _emit runs it without a touch.
    if (spout && spout->mSpoutType == SPOUT_TOUCH) {
        spout->mInfiniteParticles = false;
        spout->mParticleQueue = std::queue<QueuedParticle>();
    }
}

// Scales first, then turns: offset (0, 2) with scale (1, 3) at 90 degrees becomes (0, 6) and then
// (-6, 0).
Torvane::Vector2 Spout::_mouthVector(const Torvane::Vector2& offset)
{
    const Torvane::Vector2 scale = getWorldScale();
    const Torvane::Vector2 scaled(offset.x * scale.x, offset.y * scale.y);
    const float angle = getWorldAngle();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Torvane::Vector2(scaled.x * c - scaled.y * s, scaled.x * s + scaled.y * c);
}

// extraDistance moves the point further out along the line from the centre to the mouth. With an
// offset of zero there is no direction, so it has no effect.
Torvane::Vector2 Spout::getWorldMouthPosition(float extraDistance)
{
    const Torvane::Vector2 m = _mouthVector(mOffsetToMouth);
    const float length = m.length();
    const Torvane::Vector2 direction = length > MIN_LENGTH ? m / length : m;
    return getWorldPosition() + m + direction * extraDistance;
}

// Adds the two offsets before scaling and turning, so the block point moves with the spout as the
// mouth does.
Torvane::Vector2 Spout::getWorldBlockPosition(float extraDistance)
{
    const Torvane::Vector2 m = _mouthVector(mOffsetToMouth + mOffsetToBlock);
    const float length = m.length();
    const Torvane::Vector2 direction = length > MIN_LENGTH ? m / length : m;
    return getWorldPosition() + m + direction * extraDistance;
}

// With a converter the arguments are ignored, and both values come from its current entry.
std::pair<int, float> Spout::_convertedFluid(int fluidType, float dryness) const
{
    if (!mConnectedConverter)
        return std::make_pair(fluidType, dryness);
    const FluidConverter::FluidEntry entry = mConnectedConverter->currentEntry();
    return std::make_pair(static_cast<int>(entry.first), entry.second);
}

// Y-switches stay silent. The record is on the stack, so a handler must copy what it wants to
// keep, and the local callback pointer survives a handler that clears mStateCallback.
void Spout::_report(int state, const Torvane::Vector2& position, int fluidType)
{
    if (!mStateCallback || mSpoutType == SPOUT_YSWITCH)
        return;
    SpoutCallbackParameters record{this,
                                   state,
                                   position,
                                   fluidType,
                                   mMute,
                                   mConnectedConverter,
                                   mVacuumShapeIndex >= 0,
                                   mRecentEmitTimer > 0.0f};
    Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
    callback->invoke(&record);
}

// Takes the first timer phase at once, so the spout has the right state before its first update.
// Touch spouts keep theirs for the finger.
void Spout::_initFinished()
{
    if (!mTimers.empty() && mSpoutType != SPOUT_TOUCH)
        mActive = mTimers[0].mOn;
}

void Spout::update(float dt)
{
    InteractiveObject::update(dt);
    mReportCooldown = std::max(0.0f, mReportCooldown - dt);
    if (mSpoutType == SPOUT_OPEN && !mTimers.empty())
        mActive = mTimers[mCurrentTimer].mOn;
    mRecentEmitTimer = std::max(0.0f, mRecentEmitTimer - dt);

    // The clock starts with the first water particle caught, and later ones don't restart it.
    if (mMysteryWaterCount > 0) {
        mMysteryTimer += dt;
        if (mMysteryTimer >= kMysteryDoneTime) {
            // Far below the threshold, so the report is made once.
            mMysteryTimer = -9999999.0f;
            _report(SPOUT_MYSTERY_DONE, Torvane::Vector2(0.0f, 0.0f), 0);
        }
    }
    // Comes before _emit, so a spout that has just been covered stops in the same update.
    _updateBlocking();
    _emit(dt);
    _updateValveAndFade(dt);
}

// Tests nine points one cell apart around the block position; any material but empty or a room
// marker blocks. With cells of 10 and the position at (50, 50), it looks at 40, 50 and 60 both
// ways.
void Spout::_updateBlocking()
{
    if (!mBlockable || (mSpoutType != SPOUT_OPEN && mSpoutType != SPOUT_TOUCH) || !mWorld || !mWorld->mGrid)
        return;
    mBlocked = false;
    const Torvane::Vector2 b = getWorldBlockPosition(0.0f);
    const float w = mWorld->mGrid->absCellSize.x;
    const float h = mWorld->mGrid->absCellSize.y;
    for (float y : {b.y - h, b.y, b.y + h}) {
        for (float x : {b.x - w, b.x, b.x + w}) {
            const int material = mWorld->getMaterialForPosition(Torvane::Vector2(x, y));
            if (material != RururuvoConstants::MT_EMPTY && material != RururuvoConstants::MT_ROOM_MARKER) {
                mBlocked = true;
                return;
            }
        }
    }
}

void Spout::_emit(float dt)
{
    // A touch spout that isn't endless runs without a touch, so particles passed to it come out by
    // themselves.
    const bool running = mActive || (mSpoutType == SPOUT_TOUCH && !mInfiniteParticles);
    const bool phaseOn = mTimers.empty() || mTimers[mCurrentTimer].mOn;
    if (!running || mBlocked || !phaseOn)
        return;
    // Carries the fraction over: 30 a second at a step of 0.05 is 1.5, so one particle goes now
    // and two at the next step. The whole part is spent even when the queue is empty, so a dry
    // spout saves up no burst.
    mEmitAccumulator += dt * static_cast<float>(mParticlesPerSecond);
    const int count = static_cast<int>(mEmitAccumulator);
    mEmitAccumulator -= static_cast<float>(count);
    for (int i = 0; i < count && !mParticleQueue.empty() && mSpoutType != SPOUT_RELAY; ++i)
        if (!_emitOne(dt))
            break;
}

// Sends out the front entry of the queue, which must not be empty. False means no particle could
// be made; the entry then stays in front for a later step.
bool Spout::_emitOne(float dt)
{
    const Torvane::Vector2 m = _mouthVector(mOffsetToMouth);
    QueuedParticle& q = mParticleQueue.front();
    const Torvane::Vector2 mouth = getWorldPosition() + m;
    // A balloon on the mouth takes the fluid directly, and no particle enters the world.
    if (mAttachedBalloon) {
        const std::pair<int, float> fluid = _convertedFluid(q.mFluidType, q.mDryness);
        _report(SPOUT_PARTICLE, mouth, fluid.first);
        if (mBalloonFill)
            mBalloonFill(fluid.first, fluid.second, 1);
    } else {
        const float angle = getWorldAngle();
        const float a = signedRandomAmount(mExpulsionAngleVariation);
        const Torvane::Vector2 d(std::cos(angle + a + mExpulsionAngle), std::sin(angle + a + mExpulsionAngle));
        // The sideways direction leaves out the random angle, so the line along which particles
        // are spread stays steady while their flight varies.
        Torvane::Vector2 p(-std::sin(angle + mExpulsionAngle), std::cos(angle + mExpulsionAngle));
        if (p.length() > MIN_LENGTH)
            p = p / p.length();
        float s = signedRandomAmount(mOffsetVariation);
        if (mSprinklerWidth != 0.0f) {
            const int legacy = mLegacySprinkler ? 1 : 0;
            // The sweep replaces the random offset. Width 8 with 5 steps gives -4, -2, 0, 2, 4 and
            // starts over; a legacy sprinkler divides by 5 and gives -4, -2.4, -0.8, 0.8, 2.4, so
            // it stops short of the far end.
            s = (static_cast<float>(mSprinklerStep) / static_cast<float>(mSprinklerSteps + legacy - 1) - 0.5f) *
                mSprinklerWidth;
            mSprinklerStep = (mSprinklerStep + 1) % mSprinklerSteps;
        }
        const Torvane::Vector2 position = mouth + p * s;
        // Makes room before the new particle is placed, so that it isn't put on top of the last
        // ones.
        _spaceRecentParticles(position);
        int fluid = q.mFluidType;
        float queuedDryness = q.mDryness;
        if (mConnectedConverter) {
            const std::pair<int, float> converted = _convertedFluid(fluid, queuedDryness);
            fluid = converted.first;
            queuedDryness = converted.second;
            // Only the dryness is written back to the queue entry; its fluid kind stays as queued.
            q.mDryness = queuedDryness;
        }
        // The kind is used as an index into FluidDescriptions below.
        if (fluid < 0 || fluid >= RururuvoConstants::NUM_FLUID_TYPES || !mFluids)
            return false;
        // Speed is given as a distance between two positions: 60 units a second at a step of 0.05
        // puts the previous position 3 units behind.
        const Torvane::Vector2 previous = position - d * (mParticleSpeed * dt);
        // A dryness set on the spout wins over the queued or converted one; a negative setting
        // leaves the choice to them.
        const float dryness = mParticleDryness >= 0.0f ? mParticleDryness : queuedDryness;
        const RururuvoConstants::FluidDescription& description = RururuvoConstants::FluidDescriptions[fluid];
        const int index = mFluids->addParticle(fluid, description.particleMass, position, previous,
                                               description.initialTemperature, dryness);
        if (index < 0)
            return false;
        const Torvane::FluidParticle* added = particleFor(mFluids, ParticleDescription(fluid, index, 0));
        // Remembered so that the next emission can push it aside. A slot that isn't active gets
        // check 0, which isLive turns down.
        mRecentParticles.push(ParticleDescription(fluid, index, added && added->mActive ? 1 : 0));
        _report(SPOUT_PARTICLE, mouth, fluid);
        // Set after the report, so the first particle after a pause is still reported as not
        // recent.
        mRecentEmitTimer = kRecentEmitTime;
        ++mEmittedCount;
    }
    if (!mInfiniteParticles)
        mParticleQueue.pop();
    return true;
}

// Pushes recent particles away from the emission point until they are 2.5 units off, in at most
// three passes. Each push is about as long as the distance itself and so doubles it: 0.5 becomes
// 1, then 2, then 4.
void Spout::_spaceRecentParticles(const Torvane::Vector2& position)
{
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (int age = 0; age < mRecentParticles.getCount(); ++age) {
            const ParticleDescription& handle = mRecentParticles.getNewest(age);
            if (!isLive(mFluids, handle))
                continue;
            Torvane::FluidParticle* particle = particleFor(mFluids, handle);
            const Torvane::Vector2 offset = particle->mPos - position;
            const float squared = offset.lengthSquared();
            // A particle exactly on the point has no direction to go and is left alone.
            if (squared >= kSpacingRadiusSquared || squared <= 0.0f)
                continue;
            const Torvane::Vector2 push = offset * fastInverseSqrt(squared) * (approximateSqrt(squared) + 0.001f);
            // Moving both positions by the same amount keeps the particle's speed; moving mPos
            // alone would fling it away.
            particle->mPos += push;
            particle->mOldPos += push;
            moved = true;
        }
        if (!moved)
            break;
    }
}

void Spout::_updateValveAndFade(float dt)
{
    if (mValveIndex >= 0 && mValveIndex < static_cast<int>(mSprites.size())) {
        Torvane::Sprite* valve = mSprites[mValveIndex].sprite;
        const float target = mActive ? kPi : 0.0f;
        const float angle = valve->getLocalAngle();
        const float step = kPi * dt;
        // Turns half a circle a second, and the min and max stop it exactly on the target.
        valve->setLocalAngle(angle < target ? std::min(target, angle + step) : std::max(target, angle - step));
    }
    if (!mIsMysterious)
        return;
    if (mFadeIn)
        mFadeAlpha = std::min(mFadeAlpha + dt, 1.0f);
    // mFadeAlpha starts at 0, so a mysterious spout's sprites have zero colour and alpha until
    // mFadeIn is set.
    const auto c = static_cast<uint8_t>(std::min(255, std::max(0, static_cast<int>(255.0f * mFadeAlpha))));
    for (int list = 0; list < 2; ++list)
        for (SpriteInfo& info : list == 0 ? mSprites : mBackgroundSprites)
            info.sprite->mColor = Torvane::Color(c, c, c, c);
}

// Reads the dryness from the pool, so it must run before the particle is removed. A handle that
// names no slot gives 0.
float Spout::_particleDryness(const ParticleDescription& particle) const
{
    const Torvane::FluidParticle* record = particleFor(mFluids, particle);
    return record ? record->mDryness : 0.0f;
}

void Spout::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                bool& removeParticle)
{
    removeParticle = false;
    // A mysterious spout swallows water whatever its type and whether or not it is active. The
    // first drop changes the sound and sets off the clock in update.
    if (mIsMysterious && particle.fluidType == RururuvoConstants::FT_WATER) {
        if (mMysteryWaterCount <= 0) {
            Torvane::SoundManager::getInstancePtr()->stopMusic();
            Torvane::SoundManager::getInstancePtr()->playSoundSpecific(kMysterySoundGroup, 1, 1.0f);
        }
        ++mMysteryWaterCount;
        removeParticle = true;
        return;
    }
    // Contact with the vacuum's shape isn't contact with the spout, so it goes on to the common
    // handling.
    if (mActive && shapeIndex != mVacuumShapeIndex) {
        if (mSpoutType == SPOUT_DRAIN) {
            removeParticle = true;
            return;
        }
        if (mSpoutType == SPOUT_RELAY) {
            // A particle that is merely pending stays in the world, because pickFinalParticles may
            // yet turn it down. The -1 keeps its own fluid kind.
            removeParticle = _addParticleToRandomSpout(particle, mConnectedSpouts, -1, 0.0f) == ADD_QUEUED;
            return;
        }
    }
    _handleCollision(fluids, particle, shapeIndex);
}

// Picks a target by weight and offers it the particle. A target that refuses is struck off and the
// draw is repeated among the rest, until one accepts or none is left. With weights 1 and 3, a t of
// 0.5 picks the first and 2 the second.
int Spout::_addParticleToRandomSpout(const ParticleDescription& particle,
                                     const std::vector<SpoutConnection>& connections, int fluidOverride,
                                     float drynessOverride)
{
    std::vector<bool> allowed(connections.size(), true);
    for (;;) {
        float total = 0.0f;
        for (size_t i = 0; i < connections.size(); ++i)
            if (allowed[i])
                total += connections[i].mProbability;
        const float t = total * 0.0001f * static_cast<float>(Torvane::Random::next() % 10001);
        float sum = 0.0f;
        int chosen = -1;
        for (size_t i = 0; i < connections.size(); ++i) {
            if (!allowed[i])
                continue;
            sum += connections[i].mProbability;
            // Without the test for zero, a t of 0 would pick a target that has no chance at all.
            if (connections[i].mProbability != 0.0f && sum >= t) {
                chosen = static_cast<int>(i);
                break;
            }
        }
        if (chosen < 0)
            return ADD_REFUSED;
        // Fills in the override, so the target queues the converter's fluid and not the particle's
        // own.
        if (mConnectedConverter) {
            const std::pair<int, float> converted = _convertedFluid(fluidOverride, drynessOverride);
            fluidOverride = converted.first;
            drynessOverride = converted.second;
        }
        const SpoutConnection& connection = connections[static_cast<size_t>(chosen)];
        const int result = connection.mSpout ? connection.mSpout->addParticles(particle, 1, connection.mPort,
                                                                               fluidOverride, drynessOverride)
                                             : ADD_REFUSED;
        if (result == ADD_REFUSED) {
            allowed[static_cast<size_t>(chosen)] = false;
            continue;
        }
        const float angle = getLocalAngle();
        // At angle 0 this lies straight below the centre, by the height of the scale.
        const Torvane::Vector2 where =
            getWorldPosition() + Torvane::Vector2(std::sin(angle), -std::cos(angle)) * getLocalScale().y;
        if (result == ADD_PENDING) {
            // Pending particles stay in the world and may touch again at once, so their reports
            // are held to one every 0.1 s. Queued ones are all reported.
            if (mSpoutType != SPOUT_YSWITCH && mReportCooldown <= 0.0f && mStateCallback) {
                mReportCooldown = kReportCooldown;
                _report(SPOUT_PARTICLE, where, -1);
            }
            return ADD_PENDING;
        }
        _report(SPOUT_PARTICLE, where, -1);
        return ADD_QUEUED;
    }
}

int Spout::addParticles(const ParticleDescription& particle, int count, YSwitchPort, int fluidOverride,
                        float drynessOverride)
{
    if (!mActive)
        return ADD_REFUSED;
    // Without a limit, or for a handle that names no live particle, the entries go into the queue
    // at once.
    if (mParticleQueueThreshold == -1 || particle.check < 1) {
        if (mAddParticlesCallback) {
            AddParticlesCallbackParameters record{
                this, static_cast<RururuvoConstants::FluidType>(fluidOverride != -1 ? fluidOverride : particle.fluidType),
                count};
            Torvane::SharedPtr<Torvane::Callback> callback = mAddParticlesCallback;
            callback->invoke(&record);
            // The handler may change the count, and 0 refuses the particle.
            count = record.count;
            if (count == 0)
                return ADD_REFUSED;
        }
        // Feeding an endless spout ends its endless stock: the standing entry is dropped, and from
        // then on it emits what it receives.
        if (mInfiniteParticles) {
            mInfiniteParticles = false;
            if (!mParticleQueue.empty())
                mParticleQueue.pop();
        }
        const QueuedParticle entry = fluidOverride == -1
                                         ? QueuedParticle{particle.fluidType, _particleDryness(particle)}
                                         : QueuedParticle{fluidOverride, drynessOverride};
        for (int i = 0; i < count; ++i)
            mParticleQueue.push(entry);
        return ADD_QUEUED;
    }
    if (static_cast<int>(mParticleQueue.size()) < mParticleQueueThreshold) {
        // Nothing is queued yet, and more candidates than there is room for may gather. Both lists
        // must grow and shrink together, as they share their indices.
        mPendingParticles.push_back(particle);
        mPendingOverrides.emplace_back(fluidOverride, drynessOverride);
        return ADD_PENDING;
    }
    return ADD_REFUSED;
}

// Fills the free places with randomly chosen candidates: with a limit of 5 and 3 queued, two get
// in. The chosen handles are added to taken but not removed from the pool here.
void Spout::pickFinalParticles(Fluids* fluids, std::vector<ParticleDescription>* taken)
{
    if (mParticleQueueThreshold == -1)
        return;
    int room = mParticleQueueThreshold - static_cast<int>(mParticleQueue.size());
    while (room > 0 && !mPendingParticles.empty()) {
        const size_t i = static_cast<size_t>(Torvane::Random::next()) % mPendingParticles.size();
        const ParticleDescription handle = mPendingParticles[i];
        const std::pair<int, float> overrides = mPendingOverrides[i];
        mPendingParticles.erase(mPendingParticles.begin() + static_cast<long>(i));
        mPendingOverrides.erase(mPendingOverrides.begin() + static_cast<long>(i));
        // A particle that has gone since it was noted is dropped without using up a place.
        if (!isLive(fluids, handle))
            continue;
        mParticleQueue.push(overrides.first == -1 ? QueuedParticle{handle.fluidType, _particleDryness(handle)}
                                                  : QueuedParticle{overrides.first, overrides.second});
        if (taken)
            taken->push_back(handle);
        --room;
    }
    // Candidates not chosen are forgotten and have to touch the spout again.
    mPendingParticles.clear();
    mPendingOverrides.clear();
}

void Spout::handleTouchDown(const Torvane::Vector2&)
{
    if (mSpoutType != SPOUT_YSWITCH)
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kTouchDownSoundGroup, 1.0f, 1.0f);
    // Lets an endless touch spout emit for as long as it is held.
    mActive = true;
}

void Spout::handleTouchUp(const Torvane::Vector2&)
{
    if (mSpoutType != SPOUT_YSWITCH)
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kTouchUpSoundGroup, 1.0f, 1.0f);
    // Stops endless emission, and addParticles refuses while this is false; what a fed touch spout
    // has already queued still runs out.
    mActive = false;
}

} // namespace Rururuvo
