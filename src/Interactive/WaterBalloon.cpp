/*
 * Simulates a soft balloon that stores fluid particles and gives them back when it pops. Fluid
 * comes in through addFluidParticles, from the level's properties or from an attached spout, and
 * the fill level then sets size, spring lengths and stretch limit. update holds the mouth to the
 * spout and watches for overstretching. A pop has two halves: a report with its reason plus
 * mRemoveMe, and pop, which puts the stored particles back into the fluids. Balloon and spout
 * point at each other, so both sides of the link have to be set and cleared together.
 */
#include "Interactive/WaterBalloon.h"
#include "Interactive/ContentNumbers.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/ObjectPropertyReaders.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Rururuvo {

using RururuvoConstants::FluidType;
using Torvane::Logger;
using Torvane::Vector2;
using PropertyReaders::readFloat;
using PropertyReaders::readInt;
using PropertyReaders::readVector;

namespace {

constexpr const char* kChannel = "WaterBalloon";
constexpr float kPi = 3.1415927f;
constexpr float kAttachedMouthOut = 0.4f;
// The share of the capacity that steam must fill to give the whole lift.
constexpr float kSteamLiftShare = 0.75f;
constexpr float kSteamLift = 2.5f;
constexpr float kReleaseDamping = 0.1f;
constexpr int kReleaseDampingSteps = 8;
constexpr int kOverlayLayer = 10;

// Counts and indices cannot be negative; a negative value is refused.
void readCount(const Torvane::PropertyList& list, const char* key, unsigned int& value, const std::string& file)
{
    // Read as signed first: converted straight away, -1 would become a huge unsigned count. A
    // missing or refused entry leaves the old value in place.
    int read = 0;
    if (!readInt(list, key, read))
        return;
    if (read < 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %s %d refused\n", file.c_str(), key, read);
        return;
    }
    value = static_cast<unsigned int>(read);
}

Vector2 normalisedOrSame(const Vector2& v)
{
    const float length = v.length();
    return length > InteractiveObject::MIN_LENGTH ? v / length : v;
}

// A quarter turn of d, two units long for a unit vector: (1, 0) gives (0, 2). The strip in
// _drawAttachMouth is thus four units wide.
Vector2 side(const Vector2& d) { return Vector2(-d.y, d.x) * 2.0f; }

} // namespace

WaterBalloon::WaterBalloon(Vector2 pos, float angle, Vector2 scale)
    : Floater(pos, angle, scale)
    , mMinParticles(15)
    , mMaxParticles(50)
    , mParticleDryness(0.0f)
    , mMinScale(2.35f, 2.35f)
    , mMaxScale(4.0f, 4.0f)
    , mMinMass(1.0f)
    , mMaxMass(1.0f)
    , mAttachedSpout(nullptr)
    , mAttachVertIndex(0)
    , mMouthSpriteIndex(1)
    , mMouthBaseScale(1.0f, 1.0f)
    , mMouthSpriteAttachScaleFactor(2.0f)
    , mMouthBaseAngle(0.0f)
    , mMouthDistance(1.0f)
    , mStretchPopThresholdMin(0.5f)
    , mStretchPopThresholdMax(0.5f)
    , mStretchPopThreshold(0.5f)
    , mStretchPopVertThreshold(4)
    , mBaseGravityScale(mGravityScale)
    , mContaminatedSpriteIndex(1)
    , mSteamSpriteIndex(2)
    , mMudSpriteIndex(4)
    , mTouched(false)
    , mTouchTime(-1.0f)
{
    mObjectType = OT_WATERBALLOON;
}

// Cuts the link directly instead of through _detachFromSpout, so no WBCR_DETACHED report goes out
// during destruction.
WaterBalloon::~WaterBalloon()
{
    // A spout must not keep pointing at a balloon the world deleted.
    if (mAttachedSpout && mAttachedSpout->mAttachedBalloon == this) {
        mAttachedSpout->mAttachedBalloon = nullptr;
        // mBalloonFill captures this balloon's address and has to go together with the link.
        mAttachedSpout->mBalloonFill = nullptr;
    }
}

bool WaterBalloon::isPopReason(int reason)
{
    return reason == WBCR_FINGER || reason == WBCR_STRETCHED || reason == WBCR_OOZE || reason == WBCR_EXPLOSION ||
           reason == WBCR_TERRAIN || reason == WBCR_OBJECT;
}

void WaterBalloon::setProperties(const Torvane::PropertyList& properties)
{
    Floater::setProperties(properties);
    // The floater has to read its properties first; steam lift is later worked out from this
    // unlifted value.
    mBaseGravityScale = mGravityScale;
    readFloat(properties, "ParticleDryness", mParticleDryness);
    if (const Torvane::Property* initial = properties.getValueForKey("InitialParticles")) {
        // Reading the list replaces the contents instead of adding to them. ParticleDryness is
        // read before it, as each initial particle gets that dryness.
        mStoredParticles.clear();
        _readInitialParticles(initial->asString());
    }
    readCount(properties, "MinParticles", mMinParticles, mFileName);
    readCount(properties, "MaxParticles", mMaxParticles, mFileName);
    readVector(properties, "MinScale", mMinScale);
    readVector(properties, "MaxScale", mMaxScale);
    readCount(properties, "AttachVertIndex", mAttachVertIndex, mFileName);
    readCount(properties, "MouthSpriteIndex", mMouthSpriteIndex, mFileName);
    readFloat(properties, "MouthSpriteAttachScaleFactor", mMouthSpriteAttachScaleFactor);
    readFloat(properties, "StretchPopThresholdMin", mStretchPopThresholdMin);
    readFloat(properties, "StretchPopThresholdMax", mStretchPopThresholdMax);
    readInt(properties, "StretchPopVertThreshold", mStretchPopVertThreshold);
    readInt(properties, "ContaminatedSpriteIndex", mContaminatedSpriteIndex);
    readInt(properties, "SteamSpriteIndex", mSteamSpriteIndex);
    readInt(properties, "MudSpriteIndex", mMudSpriteIndex);
}

void WaterBalloon::_readInitialParticles(const std::string& text)
{
    std::istringstream words(text);
    std::string name, count;
    while (words >> name && words >> count) {
        int n = 0;
        // %i also takes hexadecimal and octal, so "010" means 8. A refused count skips its pair
        // and reading goes on; a last name without a count is ignored.
        if (std::sscanf(count.c_str(), "%i", &n) != 1 || n < 0) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: InitialParticles count \"%s\" refused\n",
                           mFileName.c_str(), count.c_str());
            continue;
        }
        addFluidParticles(RururuvoConstants::stringToFluidType(name), mParticleDryness, static_cast<unsigned int>(n));
    }
}

void WaterBalloon::_initFinished()
{
    // The body is built at the size of what the balloon holds, not at the
    // level's scale: built smaller, every point would start far from its
    // place and the first frame would pop it as stretched.
    setLocalScale(mMinScale + (mMaxScale - mMinScale) * getCapacityInterpVal());
    InteractiveObject::_updateGlobalShape(true);
    Floater::_initFinished();
    const int n = _pointCount();
    if (n > 0 && mAttachVertIndex >= static_cast<unsigned int>(n)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: AttachVertIndex %u names no vertex, 0 used\n",
                       mFileName.c_str(), mAttachVertIndex);
        mAttachVertIndex = 0;
    }
    if (!mSprites.empty() && mMouthSpriteIndex >= mSprites.size())
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: MouthSpriteIndex %u names no sprite, no mouth drawn\n",
                       mFileName.c_str(), mMouthSpriteIndex);
    _updateScale();
    _updateMass();
    setLocalPosition(getLocalPosition());
    _applyConstraints();
    _updateGlobalShape(false);
    if (Torvane::Sprite* mouth = _mouthSprite()) {
        // Taken before the first update, which rewrites the mouth's scale and angle from these
        // base values.
        mMouthBaseScale = mouth->getLocalScale();
        mMouthBaseAngle = mouth->getLocalAngle();
    }
}

Torvane::Sprite* WaterBalloon::_mouthSprite() const
{
    return mMouthSpriteIndex < mSprites.size() ? mSprites[mMouthSpriteIndex].sprite : nullptr;
}

// How full the balloon is, from 0 at mMinParticles to 1 at mMaxParticles. With the defaults 15 and
// 50, 32 stored particles give 17 / 35, about 0.49, and 10 give 0.
float WaterBalloon::getCapacityInterpVal() const
{
    const float stored = static_cast<float>(mStoredParticles.size());
    // Equal limits would divide by zero and swapped ones would wrap the unsigned difference, so
    // the value becomes a step at mMaxParticles.
    if (mMaxParticles <= mMinParticles)
        return mStoredParticles.size() >= mMaxParticles ? 1.0f : 0.0f;
    const float f = (stored - static_cast<float>(mMinParticles)) /
                    static_cast<float>(mMaxParticles - mMinParticles);
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}

int WaterBalloon::numParticlesOfFluidType(int kind) const
{
    return static_cast<int>(std::count_if(mStoredParticles.begin(), mStoredParticles.end(),
                                          [kind](const WaterBalloonStoredParticle& p) { return p.mFluidType == kind; }));
}

bool WaterBalloon::containsFluidType(int kind) const { return numParticlesOfFluidType(kind) > 0; }

// Refreshes what depends on the fill: size, spring lengths, mouth distance and stretch limit.
// addFluidParticles runs it after each fill. Half full, the default scale is 2.35 + 0.5 * 1.65 =
// 3.175.
void WaterBalloon::_updateScale()
{
    const float f = getCapacityInterpVal();
    setLocalScale(mMinScale + (mMaxScale - mMinScale) * f);
    _updateSpringDs();
    const Vector2 s = getLocalScale();
    if (!mShapes.empty() && mAttachVertIndex < mShapes[0].size()) {
        const Vector2 v = mShapes[0][mAttachVertIndex];
        // Distance from the centre to the attach vertex at rest; update measures stretching in
        // this unit.
        mMouthDistance = Vector2(v.x * s.x, v.y * s.y).length();
    }
    mStretchPopThreshold = mStretchPopThresholdMin + f * (mStretchPopThresholdMax - mStretchPopThresholdMin);
}

void WaterBalloon::_updateMass()
{
    mPointMass = mMinMass + getCapacityInterpVal() * (mMaxMass - mMinMass);
    if (!mPointMasses)
        return;
    for (Torvane::Particle& p : mPointMasses->mParticles) {
        p.mMass = mPointMass;
        // A mass of zero gets an inverse of zero, which avoids the division.
        p.mInvMass = mPointMass != 0.0f ? 1.0f / mPointMass : 0.0f;
    }
}

void WaterBalloon::_report(WaterBalloonCallbackReason reason, const std::vector<WaterBalloonStoredParticle>& particles,
                           int fluidType)
{
    if (!mCallback)
        return;
    WaterBalloonCallbackParameters parameters{this, reason, particles, fluidType};
    Torvane::SharedPtr<Torvane::Callback> callback = mCallback;
    callback->invoke(&parameters);
}

void WaterBalloon::addFluidParticles(FluidType kind, float dryness, unsigned int count)
{
    // pop uses the stored kind as an index into FluidDescriptions, so an unknown one must not get
    // in.
    if (kind < 0 || kind >= RururuvoConstants::NUM_FLUID_TYPES) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: fluid kind %d refused\n", mFileName.c_str(),
                       static_cast<int>(kind));
        return;
    }
    // Signed: a balloon already over its maximum takes nothing.
    const long long room = static_cast<long long>(mMaxParticles) - static_cast<long long>(mStoredParticles.size());
    // Takes what fits: with 45 stored, a maximum of 50 and a count of 10, 5 go in and the rest is
    // dropped.
    const long long n = std::min(static_cast<long long>(count), room);
    if (n <= 0)
        return;
    // Lava is not stored: it ends the balloon. The report goes out first, while the spout is still
    // attached.
    if (kind == RururuvoConstants::FT_LAVA) {
        _report(WBCR_OOZE, mStoredParticles, -1);
        _detachFromSpout();
        mRemoveMe = true;
        return;
    }
    const bool mixes = kind == RururuvoConstants::FT_WATER && containsFluidType(RururuvoConstants::FT_CONTAMINATED_WATER);
    const WaterBalloonStoredParticle added{kind, dryness};
    mStoredParticles.insert(mStoredParticles.end(), static_cast<size_t>(n), added);
    // A contaminated dose spoils the water and mud already held, and water poured onto
    // contaminated water is spoiled too. Steam stays steam. Converted particles have their dryness
    // set to zero.
    if (kind == RururuvoConstants::FT_CONTAMINATED_WATER || mixes) {
        for (WaterBalloonStoredParticle& p : mStoredParticles) {
            if (p.mFluidType == RururuvoConstants::FT_WATER || p.mFluidType == RururuvoConstants::FT_MUD)
                p = WaterBalloonStoredParticle{RururuvoConstants::FT_CONTAMINATED_WATER, 0.0f};
        }
    }
    _updateScale();
    // Reports the particles as they came in, before any mixing, and just the number that fitted.
    _report(mAttachedSpout ? WBCR_FILLED_AT_SPOUT : WBCR_FILLED,
            std::vector<WaterBalloonStoredParticle>(static_cast<size_t>(n), added), kind);
    // Checked after the report, so that the last dose still counts as filled at the spout.
    if (mStoredParticles.size() >= mMaxParticles && mAttachedSpout)
        _detachFromSpout();

    // With a maximum of 50, 37.5 steam particles would give the whole lift; 15 give 0.4 of it,
    // lowering the gravity scale by 1. Working from mBaseGravityScale keeps the lift from adding
    // up over several fills. A dose got in, so mMaxParticles is above zero here.
    const float g = static_cast<float>(numParticlesOfFluidType(RururuvoConstants::FT_STEAM)) /
                    (kSteamLiftShare * static_cast<float>(mMaxParticles));
    mGravityScale = g > 0.0f ? mBaseGravityScale - kSteamLift * std::min(g, 1.0f) : mBaseGravityScale;
}

void WaterBalloon::update(float dt)
{
    Floater::update(dt);
    const int n = _pointCount();
    const bool hasMouthPoint = mAttachVertIndex < static_cast<unsigned int>(n);
    Vector2 mouth = getWorldPosition();
    if (mAttachedSpout) {
        if (hasMouthPoint) {
            // Runs after Floater::update and pins the mouth point to the spout. Old position and
            // velocity are set as well, so that the move leaves no speed behind.
            Torvane::Particle& p = mPointMasses->mParticles[mAttachVertIndex];
            p.mPos = mAttachedSpout->getWorldMouthPosition(kAttachedMouthOut);
            p.mOldPos = p.mPos;
            p.mVel = Vector2();
        }
        mouth = mAttachedSpout->getWorldMouthPosition(0.0f);
    } else if (hasMouthPoint) {
        mouth = mPointMasses->mParticles[mAttachVertIndex].mPos;
    }

    if (Torvane::Sprite* sprite = _mouthSprite()) {
        const Vector2 scale = getWorldScale();
        const float angle = getWorldAngle();
        sprite->setLocalPosition(((mouth - getWorldPosition()) / scale).rotated(-angle));
        const float k = mAttachedSpout ? mMouthSpriteAttachScaleFactor : 1.0f;
        // Dividing by the current scale cancels the balloon's growth, so the mouth keeps one drawn
        // size: at a scale of 4 the factor is 2.35 / 4, about 0.59.
        sprite->setLocalScale(mMouthBaseScale * k * (mMinScale / scale));
        if (mAttachedSpout) {
            sprite->setLocalAngle(
                ContentNumbers::wrapAngle(mAttachedSpout->getWorldAngle() + kPi * 0.5f - angle + mMouthBaseAngle));
        }
    }

    _updateGlobalShape(false);

    int stretched = 0;
    // A point counts as stretched when its distance from its target reaches mStretchPopThreshold
    // mouth distances: with 0.5 and a mouth distance of 2, from 1 unit on. By default four such
    // points pop the balloon.
    for (size_t i = 0; n > 0 && i < static_cast<size_t>(n) && i < mTargets.size(); ++i) {
        const float distance = (mPointMasses->mParticles[i].mPos - mTargets[i]).length();
        if (distance / mMouthDistance >= mStretchPopThreshold)
            ++stretched;
    }
    if (n > 0 && stretched >= mStretchPopVertThreshold && !mRemoveMe) {
        _report(WBCR_STRETCHED, mStoredParticles, -1);
        mRemoveMe = true;
    }
    if (mTouched)
        mTouchTime += dt;
}

void WaterBalloon::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                       bool& removeParticle)
{
    removeParticle = false;
    if (mRemoveMe)
        return;
    if (particle.fluidType == RururuvoConstants::FT_LAVA) {
        _report(WBCR_OOZE, mStoredParticles, -1);
        mRemoveMe = true;
        removeParticle = true;
        return;
    }
    _handleCollision(fluids, particle, shapeIndex);
}

void WaterBalloon::handleTouchDown(const Vector2&)
{
    mTouched = true;
    mTouchTime = 0.0f;
}

// A tap pops a free balloon but makes an attached one let go. A longer press does neither.
void WaterBalloon::handleTouchUp(const Vector2&)
{
    // A release with no press before it is no tap.
    if (mTouched && mTouchTime < TAP_TIME) {
        if (!mAttachedSpout) {
            _report(WBCR_FINGER, mStoredParticles, -1);
            mRemoveMe = true;
        } else {
            _detachFromSpout();
        }
    }
    mTouched = false;
    mTouchTime = -1.0f;
}

// The extra radius makes the balloon easier to hit; it ends once a touch has lasted HOLD_TIME.
float WaterBalloon::getTouchRadiusSlop() { return mTouched && mTouchTime >= HOLD_TIME ? 0.0f : TOUCH_SLOP; }

void WaterBalloon::attachToSpout(Spout* spout)
{
    if (!spout) {
        _detachFromSpout();
        return;
    }
    mAttachedSpout = spout;
    spout->mAttachedBalloon = this;
    // The spout feeds the balloon through this function. It captures this, so it must not outlive
    // the link; _detachFromSpout and the destructor clear it. The count is tested before the cast,
    // which would turn a negative one into a huge number.
    spout->mBalloonFill = [this](int fluid, float dryness, int count) {
        if (count > 0)
            addFluidParticles(static_cast<FluidType>(fluid), dryness, static_cast<unsigned int>(count));
    };
    if (Torvane::Sprite* mouth = _mouthSprite()) {
        mouth->playAnimation("spout");
        // The sprite itself is hidden, but its "spout" animation still supplies the texture for
        // _drawAttachMouth.
        mouth->mVisible = false;
    }
}

void WaterBalloon::_detachFromSpout()
{
    if (!mAttachedSpout)
        return;
    mAttachedSpout->mAttachedBalloon = nullptr;
    mAttachedSpout->mBalloonFill = nullptr;
    // mAttachedSpout is still set during the report, so the handler can see which spout let go;
    // the spout's own side is already cleared.
    _report(WBCR_DETACHED, std::vector<WaterBalloonStoredParticle>(), -1);
    mAttachedSpout = nullptr;
    if (Torvane::Sprite* mouth = _mouthSprite()) {
        mouth->mVisible = true;
        mouth->playAnimation("bind");
        mouth->setLocalAngle(mMouthBaseAngle);
    }
}

// Reports and marks the balloon; the fluid comes out in pop.
void WaterBalloon::doPop(WaterBalloonCallbackReason reason)
{
    _report(reason, mStoredParticles, -1);
    mRemoveMe = true;
}

void WaterBalloon::pop(Fluids* fluids)
{
    const int n = static_cast<int>(mStoredParticles.size());
    if (fluids && n > 0) {
        // The particles are laid out on the smallest square grid that holds them: ten need k = 4,
        // in rows of 4, 4 and 2.
        const int k = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        const Vector2 size = mAABB.Max - mAABB.Min;
        const Vector2 centre = getWorldPosition();
        // k / 2 in whole numbers, so that an odd grid sits on the centre.
        const int half = k / 2;
        for (int e = 0; e < n; ++e) {
            const int j = e / k;
            const int i = e % k;
            const WaterBalloonStoredParticle& stored = mStoredParticles[static_cast<size_t>(e)];
            const RururuvoConstants::FluidDescription& kind = RururuvoConstants::FluidDescriptions[stored.mFluidType];
            // Steps are 0.95 of the box divided by k, which keeps the grid a little inside mAABB.
            // Nine particles give k = 3 and offsets of -1, 0 and 1 steps.
            const Vector2 p = centre + Vector2(static_cast<float>(i - half) * 0.95f * size.x / static_cast<float>(k),
                                               static_cast<float>(j - half) * 0.95f * size.y / static_cast<float>(k));
            const int index =
                fluids->addParticle(stored.mFluidType, kind.particleMass, p, p, kind.initialTemperature, stored.mDryness);
            // With -1 there is no particle to refer to, so no damping entry is made.
            if (index != -1)
                fluids->mDampingList.push_back(Fluids::DampingEntry{ParticleDescription(stored.mFluidType, index, 1),
                                                                    kReleaseDamping, kReleaseDampingSteps});
        }
    }
    // Emptied even without fluids, so a second call releases nothing.
    mStoredParticles.clear();
    _detachFromSpout();
}

void WaterBalloon::drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    _draw(batch, debug, lineWidth);
    _drawOverlay(batch);
    // While attached, the sprites are left out here and draw adds the stretched mouth instead.
    if (mAttachedSpout)
        return;
    for (SpriteInfo& info : mSprites)
        info.sprite->draw(batch);
    if (debug) {
        debugDrawShapes(batch, Torvane::Color(255, 0, 0, 255), lineWidth);
        debugDrawConstraints(batch, lineWidth);
    }
}

void WaterBalloon::_drawOverlay(Torvane::SpriteBatch* batch)
{
    // With nothing stored all counts would tie at zero and the contaminated overlay would be
    // drawn.
    if (mStoredParticles.empty())
        return;
    const int contaminated = numParticlesOfFluidType(RururuvoConstants::FT_CONTAMINATED_WATER);
    const int steam = numParticlesOfFluidType(RururuvoConstants::FT_STEAM);
    const int mud = numParticlesOfFluidType(RururuvoConstants::FT_MUD);
    const int other = static_cast<int>(mStoredParticles.size()) - contaminated - steam - mud;
    const int most = std::max(std::max(contaminated, steam), std::max(mud, other));
    // The order of the tests settles ties: with 10 contaminated and 10 plain particles the
    // contaminated overlay is drawn. When the other kinds together lead, there is none.
    if (contaminated == most)
        _drawSprite(batch, mContaminatedSpriteIndex, kOverlayLayer);
    else if (steam == most)
        _drawSprite(batch, mSteamSpriteIndex, kOverlayLayer);
    else if (mud == most)
        _drawSprite(batch, mMudSpriteIndex, kOverlayLayer);
}

void WaterBalloon::draw(Torvane::SpriteBatch* batch, bool, float)
{
    if (mAttachedSpout)
        _drawAttachMouth(batch);
}

void WaterBalloon::_drawAttachMouth(Torvane::SpriteBatch* batch)
{
    Torvane::Sprite* sprite = _mouthSprite();
    const int n = _pointCount();
    if (!sprite || mAttachVertIndex >= static_cast<unsigned int>(n))
        return;
    Torvane::SharedPtr<Torvane::SpriteAnimation> animation = sprite->getCurrentAnimation();
    if (!animation || animation->getFrames().empty())
        return;
    Vector2 position, size;
    float angle = 0.0f;
    Torvane::Rect rect(0.0f, 0.0f, 1.0f, 1.0f);
    // The neutral position, angle and scale make this a way to get rect, the frame's part of the
    // texture; the other results are not used.
    animation->projectCurrentFrame(Vector2(), 0.0f, Vector2(1.0f, 1.0f), position, angle, size, rect, false);
    const Torvane::SharedPtr<Torvane::Texture> texture =
        animation->getFrames()[static_cast<size_t>(animation->getCurrentFrame())].texture;

    const Vector2 centre = getWorldPosition();
    // The strip starts 0.4 of the way from the centre to the pinned point, goes on to s1 at the
    // spout and ends at s2. The middle edge leans nine parts in ten to the last stretch, which
    // spreads the bend.
    const Vector2 b = centre + (mPointMasses->mParticles[mAttachVertIndex].mPos - centre) * 0.4f;
    const Vector2 s1 = mAttachedSpout->getWorldMouthPosition(0.2f);
    const Vector2 s2 = mAttachedSpout->getWorldMouthPosition(-0.7f);
    const Vector2 d1 = normalisedOrSame(s1 - b);
    const Vector2 d2 = normalisedOrSame(s2 - s1);
    const Vector2 d3 = normalisedOrSame(d1 * 0.1f + d2 * 0.9f);
    const float x = rect.position.x;
    const float y = rect.position.y;
    const float w = rect.size.x;
    const float h = rect.size.y;
    // The points come in pairs on either side of the line, and uvs must follow the same order: the
    // frame is used from 0.75 of its height at the balloon down to 0 at s2.
    const Vector2 positions[6] = {b + side(d1),  b - side(d1),  s1 + side(d3),
                                  s1 - side(d3), s2 + side(d2), s2 - side(d2)};
    const Vector2 uvs[6] = {Vector2(x, y + 0.75f * h), Vector2(x + w, y + 0.75f * h), Vector2(x, y + 0.2f * h),
                            Vector2(x + w, y + 0.2f * h), Vector2(x, y),                Vector2(x + w, y)};
    batch->drawVerts(texture, 6, true, positions, uvs, nullptr, Torvane::VCBM_MODULATE);
}

} // namespace Rururuvo
