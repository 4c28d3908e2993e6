/*
 * Emits textured particles in timed bursts, with settings from setters or an XML file. loadFromXML
 * starts a read that ends in _xmlFileLoaded, which hands the document to _configure and then
 * notifies the caller. update turns elapsed time into a number of bursts, and _emit fills slots of
 * mParticleSet with values drawn from the stored ranges; _drawRate picks a new interval after each
 * burst. Nothing is emitted until the emitter is active, has a rate above 0, a texture and a pool
 * with free slots. Particles already alive keep moving regardless.
 */
#include "Graphics/Particles/ParticleEmitter.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/Random.h"

#include <cmath>
#include <memory>

namespace Torvane {

namespace {

constexpr const char* kChannel = "Torvane";
constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
// Larger pools than this in an emitter file are refused rather than allocated.
constexpr int kMaxFileParticles = 65536;

// Draws in steps of 0.0001; the remainder can be 10000, so 1.0 itself is a possible result.
float unitDraw()
{
    return static_cast<float>(Random::next() % 10001) * 0.0001f;
}

Vector2 rangeDraw(const Vector2& minValue, const Vector2& maxValue)
{
    // The axes are drawn independently, so a size may change its proportions. Separate statements
    // fix the order of the two draws, which the arguments of one call would leave open.
    const float x = Random::range(minValue.x, maxValue.x);
    const float y = Random::range(minValue.y, maxValue.y);
    return Vector2(x, y);
}

bool readFloat(const XMLDocument::Iterator& element, const char* name, float& value)
{
    Property property;
    // A missing attribute leaves value as it was, so callers can preset a default and ignore the
    // result.
    if (!element.getAttribute(name, property))
        return false;
    value = property.asFloat();
    return true;
}

// The element's first attribute, and its second or else the first again.
bool readPair(const XMLDocument::Iterator& element, const char* first, const char* second, float& a, float& b)
{
    if (!readFloat(element, first, a))
        return false;
    // Without the first attribute the function has already returned, so a lone second one has no
    // effect; a lone first one gives a fixed value.
    if (!readFloat(element, second, b))
        b = a;
    return true;
}

bool readVectorPair(const XMLDocument::Iterator& element, Vector2& a, Vector2& b)
{
    Property property;
    if (!element.getAttribute("min", property))
        return false;
    a = property.asVector2();
    // A missing max makes both ends equal. The ends are stored as read, without the ordering that
    // the scalar setters apply.
    b = element.getAttribute("max", property) ? property.asVector2() : a;
    return true;
}

} // namespace

// Starts inactive with an interval of 0, which update treats as no emission, and with
// mEmissionsLeft at -1, meaning no limit. A size of 0 leaves the pool to be created by the
// maxParticles attribute of an emitter file.
ParticleEmitter::ParticleEmitter(int maxParticles)
    : Node(), mSizeMin(1.0f, 1.0f), mSizeMax(1.0f, 1.0f), mStartSizeMin(1.0f, 1.0f), mStartSizeMax(1.0f, 1.0f),
      mGrowToSizeMin(1.0f, 1.0f), mGrowToSizeMax(1.0f, 1.0f), mSpeedMin(0.0f), mSpeedMax(0.0f),
      mScreenSpeedMin(0.0f), mScreenSpeedMax(0.0f), mMinPPS(0.0f), mMaxPPS(0.0f), mMassMin(1.0f), mMassMax(1.0f),
      mAngleMin(0.0f), mAngleMax(0.0f), mOmegaMin(0.0f), mOmegaMax(0.0f), mLifeTimeMin(0.0f), mLifeTimeMax(0.0f),
      mFadeTimeMin(0.5f), mFadeTimeMax(0.5f), mGravity(), mApexStartTime(0.0f), mApexEndTime(0.0f),
      mSizeSlerpStart(false), mSizeSlerpEnd(false), mEmitInterval(0.0f), mEmitTimer(0.0f), mGravityScale(1.0f),
      mEmissionsLeft(-1), mParticleSet(), mUseGravity(false), mActive(false), mScreenSpace(false),
      mIdleInterval(false)
{
    if (maxParticles < 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: pool of %d particles refused\n",
                       maxParticles);
        maxParticles = 0;
    }
    if (maxParticles > 0)
        mParticleSet.initParticles(static_cast<unsigned int>(maxParticles));
}

ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::loadFromXML(const std::string& path, SharedPtr<Callback> callback)
{
    // Only one callback is kept; another load replaces it, even for a read that has not finished.
    mLoadedCallback = callback;
    // The callback is bound to this object, so the emitter must still exist when the read
    // completes.
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(SharedPtr<MemberCallback<ParticleEmitter>>(
        new MemberCallback<ParticleEmitter>(this, &ParticleEmitter::_xmlFileLoaded)));
    PropertyList userData;
    FileManager::setMaxFileSize(userData, XML::MAX_DOCUMENT_SIZE);
    FileManager::getInstancePtr()->readFile(path, loaded, userData, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void ParticleEmitter::_xmlFileLoaded(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership of the buffer, which is then freed on every path, including the one where
    // parsing fails.
    std::unique_ptr<char[]> file(result->buffer);
    EmitterLoadedParameters params{false};
    if (!file) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: emitter file %s not found\n",
                       result->path.c_str());
    } else {
        // Reports that the file was read. A document that does not parse is logged below but
        // leaves this true.
        params.loaded = true;
        XMLDocument document(file.get(), result->length, "Emitter", result->path);
        // The text is released once the document is built, so _configure has to work from the
        // document alone.
        file.reset();
        if (document.isLoaded())
            _configure(document.getRootIterator(), result->path);
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: %s is not an emitter file\n",
                           result->path.c_str());
    }
    // Runs on success and failure alike. params lives on the stack and must not be kept by the
    // callback.
    if (mLoadedCallback)
        mLoadedCallback->invoke(&params);
}

// Applies the file on top of the current settings: absent attributes change nothing, while zones,
// textures and directions are added to those already present.
void ParticleEmitter::_configure(const XMLDocument::Iterator& root, const std::string& path)
{
    Property property;
    if (root.getAttribute("name", property))
        setName(property.asString());
    if (root.getAttribute("maxParticles", property)) {
        const int count = property.asInt();
        // A refused count is only logged; the existing pool stays and the rest of the file is
        // still applied.
        if (count < 0 || count > kMaxFileParticles)
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: %s: maxParticles %d refused\n",
                           path.c_str(), count);
        else
            mParticleSet.initParticles(static_cast<unsigned int>(count));
    }
    // Can only switch the emitter on; a value of 0 leaves mActive as it is.
    if (root.getAttribute("active", property) && property.asInt() != 0)
        mActive = true;

    for (XMLDocument::Iterator child = root.getChildIterator(); child.isValid(); ++child) {
        const std::string name = child.getNodeName();
        if (name == "EmitterZones") {
            for (XMLDocument::NamedIterator z = child.getChildNamedIterator("EmitterZone"); z.isValid(); ++z) {
                EmitterZone zone;
                if (z.getAttribute("position", property))
                    zone.position = property.asVector2();
                readFloat(z, "radius", zone.radius);
                if (z.getAttribute("rect", property))
                    zone.rect = property.asVector2();
                if (z.getAttribute("ringparticles", property))
                    zone.ringParticles = property.asInt();
                // Only the upper end is limited. A count of 0 or less passes, and _emit then runs
                // its loop zero times for this zone.
                if (zone.ringParticles > MAX_RING_PARTICLES) {
                    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                                   "ParticleEmitter: %s: ringparticles %d limited to %d\n", path.c_str(),
                                   zone.ringParticles, MAX_RING_PARTICLES);
                    zone.ringParticles = MAX_RING_PARTICLES;
                }
                readFloat(z, "ringradius", zone.ringRadius);
                mZones.push_back(zone);
            }
        } else if (name == "Textures") {
            for (XMLDocument::NamedIterator t = child.getChildNamedIterator("Texture"); t.isValid(); ++t) {
                // A texture without a path is skipped, so indices into mTextures follow the
                // entries accepted, not the elements in the file.
                if (!t.getAttribute("path", property))
                    continue;
                mTextures.push_back(TextureManager::getManager()->getTexture(
                    property.asString(), SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false));
            }
        } else if (name == "Gravity") {
            if (child.getAttribute("force", property)) {
                mGravity = property.asVector2();
                // Set only when a force is given; _emit copies the flag into each new particle.
                mUseGravity = true;
            }
        } else if (name == "Particles") {
            _configureParticles(child);
        }
    }
}

void ParticleEmitter::_configureParticles(const XMLDocument::Iterator& particles)
{
    Property property;
    // Counts bursts, not particles: a ring of 8 uses up one. A negative number means no limit and
    // 0 stops emission.
    if (particles.getAttribute("number", property))
        mEmissionsLeft = property.asInt();

    // Scratch values shared by all the pairs below; they are used only after readPair returns
    // true, so nothing leaks from one element into the next.
    float a = 0.0f;
    float b = 0.0f;
    for (XMLDocument::Iterator child = particles.getChildIterator(); child.isValid(); ++child) {
        const std::string name = child.getNodeName();
        if (name == "Size") {
            if (readVectorPair(child, mSizeMin, mSizeMax)) {
                // Size also sets the size to grow to. Elements are applied in file order, so a
                // GrowToSize takes effect only if it comes after Size.
                mGrowToSizeMin = mSizeMin;
                mGrowToSizeMax = mSizeMax;
            }
        } else if (name == "StartSize") {
            readVectorPair(child, mStartSizeMin, mStartSizeMax);
        } else if (name == "GrowToSize") {
            readVectorPair(child, mGrowToSizeMin, mGrowToSizeMax);
        } else if (name == "Directions") {
            for (XMLDocument::NamedIterator d = child.getChildNamedIterator("Direction"); d.isValid(); ++d) {
                // Each valid Direction adds a range instead of replacing the last; one outside the
                // limits is refused alone and the others remain.
                if (readPair(d, "min", "max", a, b))
                    addDirectionRangeDegrees(a, b);
            }
        } else if (name == "Speed") {
            if (readPair(child, "min", "max", a, b))
                setSpeedRange(a, b);
        } else if (name == "ScreenSpeed") {
            if (readPair(child, "min", "max", a, b))
                setScreenSpeedRange(a, b);
        } else if (name == "ParticlesPerSecond") {
            if (readPair(child, "min", "max", a, b))
                setParticlesPerSecond(a, b);
        } else if (name == "Mass") {
            if (readPair(child, "min", "max", a, b))
                setMassRange(a, b);
        } else if (name == "Angle") {
            if (readPair(child, "min", "max", a, b))
                setAngleRange(a, b);
        } else if (name == "Omega") {
            if (readPair(child, "min", "max", a, b))
                setOmegaRange(a, b);
        } else if (name == "LifeTime") {
            if (readPair(child, "min", "max", a, b))
                setLifeTimeRange(a, b);
        } else if (name == "FadeTime") {
            if (readPair(child, "min", "max", a, b))
                setFadeTimeRange(a, b);
        } else if (name == "Apex") {
            if (readPair(child, "start", "end", a, b))
                setApexTimeSpan(a, b);
        } else if (name == "SizeSlerp") {
            if (child.getAttribute("start", property)) {
                mSizeSlerpStart = property.asInt() != 0;
                // A missing end follows start, so one attribute can switch both.
                mSizeSlerpEnd = child.getAttribute("end", property) ? property.asInt() != 0 : mSizeSlerpStart;
            }
        }
    }
}

void ParticleEmitter::_orderRange(const char* what, float& minValue, float& maxValue)
{
    // Equal ends are left alone, and so is a NaN, for which the comparison is false.
    if (minValue > maxValue) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: %s range %g..%g reversed, swapped\n",
                       what, static_cast<double>(minValue), static_cast<double>(maxValue));
        std::swap(minValue, maxValue);
    }
}

void ParticleEmitter::_limitRate(float& rate)
{
    // Written as a test for the accepted range so that NaN fails it; the choice below then turns
    // NaN and negative rates into 0.
    if (rate >= 0.0f && rate <= MAX_PARTICLES_PER_SECOND)
        return;
    const float limited = rate > MAX_PARTICLES_PER_SECOND ? MAX_PARTICLES_PER_SECOND : 0.0f;
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: %g particles per second limited to %g\n",
                   static_cast<double>(rate), static_cast<double>(limited));
    rate = limited;
}

bool ParticleEmitter::_isAngle(float degrees)
{
    // 360 is excluded because it is the same direction as 0; NaN fails as well.
    return degrees >= 0.0f && degrees < 360.0f;
}

void ParticleEmitter::addDirectionRangeDegrees(float minDir, float maxDir)
{
    if (!_isAngle(minDir) || !_isAngle(maxDir)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ParticleEmitter: direction range %g..%g outside [0, 360) refused\n",
                       static_cast<double>(minDir), static_cast<double>(maxDir));
        return;
    }
    // A range cannot run through 0: 350 to 10 is swapped to 10 to 350 and covers the long way
    // round. A narrow fan about 0 takes two ranges, such as 350 to 359 and 0 to 10.
    _orderRange("direction", minDir, maxDir);
    // Stored in radians, ready for the sine and cosine in _emit.
    mDirections.emplace_back(minDir * kDegToRad, maxDir * kDegToRad);
}

void ParticleEmitter::setAngleRange(float minAngle, float maxAngle)
{
    if (!_isAngle(minAngle) || !_isAngle(maxAngle)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: angle range %g..%g outside [0, 360) refused\n",
                       static_cast<double>(minAngle), static_cast<double>(maxAngle));
        return;
    }
    _orderRange("angle", minAngle, maxAngle);
    // Kept in degrees as given, unlike the direction ranges.
    mAngleMin = minAngle;
    mAngleMax = maxAngle;
}

void ParticleEmitter::setSpeedRange(float minSpeed, float maxSpeed)
{
    _orderRange("speed", minSpeed, maxSpeed);
    mSpeedMin = minSpeed;
    mSpeedMax = maxSpeed;
}

void ParticleEmitter::setScreenSpeedRange(float minSpeed, float maxSpeed)
{
    // Used instead of the normal speed range while mScreenSpace is set; both ranges are kept, so
    // switching loses neither.
    _orderRange("screen speed", minSpeed, maxSpeed);
    mScreenSpeedMin = minSpeed;
    mScreenSpeedMax = maxSpeed;
}

void ParticleEmitter::setMassRange(float minMass, float maxMass)
{
    _orderRange("mass", minMass, maxMass);
    mMassMin = minMass;
    mMassMax = maxMass;
}

void ParticleEmitter::setOmegaRange(float minOmega, float maxOmega)
{
    _orderRange("omega", minOmega, maxOmega);
    mOmegaMin = minOmega;
    mOmegaMax = maxOmega;
}

void ParticleEmitter::setLifeTimeRange(float minLifeTime, float maxLifeTime)
{
    _orderRange("lifetime", minLifeTime, maxLifeTime);
    mLifeTimeMin = minLifeTime;
    mLifeTimeMax = maxLifeTime;
}

void ParticleEmitter::setFadeTimeRange(float minFadeTime, float maxFadeTime)
{
    _orderRange("fade time", minFadeTime, maxFadeTime);
    mFadeTimeMin = minFadeTime;
    mFadeTimeMax = maxFadeTime;
}

void ParticleEmitter::setApexTimeSpan(float startApexTime, float endApexTime)
{
    // These are not ends of a random range: _emit copies both values unchanged into each particle.
    _orderRange("apex time", startApexTime, endApexTime);
    mApexStartTime = startApexTime;
    mApexEndTime = endApexTime;
}

void ParticleEmitter::setParticlesPerSecond(float minPPS, float maxPPS)
{
    // Both rates are limited before they are ordered, so no NaN reaches the comparison in
    // _orderRange.
    _limitRate(minPPS);
    _limitRate(maxPPS);
    _orderRange("particles per second", minPPS, maxPPS);
    mMinPPS = minPPS;
    mMaxPPS = maxPPS;
    // The new range takes effect at once; time already gathered in mEmitTimer is kept and measured
    // against the new interval.
    _drawRate();
}

// Draws the wait before the next burst: a rate of 20 gives 0.05 seconds. An interval of 0 is the
// mark for no emission, so it also never reaches the division in update.
void ParticleEmitter::_drawRate()
{
    const float pps = Random::range(mMinPPS, mMaxPPS);
    if (pps > 0.0f) {
        mEmitInterval = 1.0f / pps;
        mIdleInterval = false;
    } else if (mMaxPPS > 0.0f) {
        // A rate of 0 drawn from a range that allows more skips one interval
        // (at the range's fastest rate) instead of ending emission for good.
        mEmitInterval = 1.0f / mMaxPPS;
        mIdleInterval = true;
    } else {
        mEmitInterval = 0.0f;
        mIdleInterval = false;
    }
}

void ParticleEmitter::update(float dt)
{
    // Without textures a particle would have nothing to draw with.
    if (mActive && mEmissionsLeft != 0 && mEmitInterval != 0.0f && !mTextures.empty()) {
        // Time gathers only while emission is possible, so a paused emitter does not build up a
        // backlog.
        mEmitTimer += dt;
        const float intervals = mEmitTimer / mEmitInterval;
        if (intervals >= 1.0f) {
            // One update never asks for more bursts than the set can hold
            // particles; a longer backlog (a stalled frame) is dropped.
            const int capacity = static_cast<int>(mParticleSet.mParticles.size());
            int n = capacity;
            // With an interval of 0.1 and 0.35 seconds gathered, three bursts are due and 0.05
            // seconds carry over. A pool of size 0 takes the other branch, giving no bursts and a
            // cleared timer.
            if (intervals < static_cast<float>(capacity)) {
                n = static_cast<int>(intervals);
                mEmitTimer -= static_cast<float>(n) * mEmitInterval;
            } else {
                mEmitTimer = 0.0f;
            }
            for (int i = 0; i < n && mEmissionsLeft != 0; ++i) {
                // An idle interval emits nothing and does not count against mEmissionsLeft; it
                // only draws the next rate.
                if (mIdleInterval) {
                    _drawRate();
                    continue;
                }
                // A full pool takes nothing more: the bursts left in this
                // update only count against the allowance.
                if (mParticleSet.mFreeIndices.empty()) {
                    // n - i includes the current burst: with 10 left, n = 5 and i = 2, three are
                    // charged and 7 remain. A negative, unlimited allowance is not changed.
                    if (mEmissionsLeft > 0)
                        mEmissionsLeft = mEmissionsLeft > n - i ? mEmissionsLeft - (n - i) : 0;
                    break;
                }
                _emit();
                // The interval drawn here is used for timing from the next update on, since n was
                // fixed with the old one; only the idle flag matters within this loop.
                _drawRate();
                if (mEmissionsLeft > 0)
                    --mEmissionsLeft;
            }
        }
    }

    // Runs after emission, so new particles are advanced by the full dt in the same update, and it
    // runs for an inactive emitter too.
    mParticleSet.updateParticles(dt);

    const Vector2 gravity = mGravity * mGravityScale;
    // The second test covers a pool of size 0 and keeps the index inside the pool.
    for (int i = 0; i <= mParticleSet.mHighestIndex && static_cast<size_t>(i) < mParticleSet.mParticles.size();
         ++i) {
        Particle& p = mParticleSet.mParticles[static_cast<size_t>(i)];
        // Added after the particles were integrated, so this force first counts in the next
        // update.
        if (p.mActive && p.mUseGravity)
            p.mForce += gravity;
    }
}

// Emits one burst: a single particle, or a ring if the chosen zone asks for one. The caller must
// make sure that mTextures is not empty, because an index into it is drawn for each particle.
void ParticleEmitter::_emit()
{
    const Vector2 worldPos = getWorldPosition();
    const Vector2 worldScale = getWorldScale();
    // Without zones the burst is one particle at the node's own position.
    Vector2 point = worldPos;
    int ringCount = 1;
    float ringRadius = 0.0f;
    if (!mZones.empty()) {
        const EmitterZone& zone = mZones[static_cast<size_t>(Random::index(static_cast<int>(mZones.size())))];
        // The distance, not the area, is drawn evenly, so points gather toward the middle of the
        // zone.
        const float u = unitDraw();
        const float a = static_cast<float>(Random::next() % 10001) * 0.0006283185f;
        const Vector2 local = zone.position + Vector2(std::cos(a), std::sin(a)) * (zone.radius * u);
        point = worldPos + worldScale * local;
        const Vector2 half = zone.rect * 0.5f;
        // The factor 0.0002 maps draws of 0 to 10000 onto +half to -half: with a half width of 5,
        // a draw of 2500 gives 5 - 2.5 = 2.5.
        const float ox = half.x - static_cast<float>(Random::next() % 10001) * half.x * 0.0002f;
        const float oy = half.y - static_cast<float>(Random::next() % 10001) * half.y * 0.0002f;
        point += Vector2(ox, oy) * worldScale;
        ringCount = zone.ringParticles;
        ringRadius = zone.ringRadius;
    }

    // Drawn once for the burst, so the particles of a ring keep even spacing. Without directions
    // it stays 0.
    float baseDirection = 0.0f;
    if (!mDirections.empty()) {
        const auto& range = mDirections[static_cast<size_t>(Random::index(static_cast<int>(mDirections.size())))];
        baseDirection = Random::range(range.first, range.second);
    }

    for (int k = 0; k < ringCount; ++k) {
        const float speed =
            mScreenSpace ? Random::range(mScreenSpeedMin, mScreenSpeedMax) : Random::range(mSpeedMin, mSpeedMax);
        const Vector2 size = rangeDraw(mSizeMin, mSizeMax) * worldScale;
        const Vector2 growToSize = rangeDraw(mGrowToSizeMin, mGrowToSizeMax) * worldScale;
        const Vector2 startSize = rangeDraw(mStartSizeMin, mStartSizeMax) * worldScale;
        const float mass = Random::range(mMassMin, mMassMax);
        const float angle = Random::range(mAngleMin, mAngleMax);
        const float omega = Random::range(mOmegaMin, mOmegaMax);
        const float lifetime = Random::range(mLifeTimeMin, mLifeTimeMax);
        const float fadeTime = Random::range(mFadeTimeMin, mFadeTimeMax);
        const int textureIndex = Random::index(static_cast<int>(mTextures.size()));

        // Divides the circle evenly: four particles sit at 0, 90, 180 and 270 degrees. ringCount
        // is at least 1 inside the loop, so the division holds.
        const float spoke = kTwoPi * static_cast<float>(k) / static_cast<float>(ringCount);
        const float theta = spoke + baseDirection;
        Vector2 direction = transformVector(Vector2(std::cos(theta), std::sin(theta)));
        // A transform that shrinks the direction to almost nothing, such as a scale of 0, leaves
        // no usable length to divide by.
        if (direction.length() > 1e-8f)
            direction.normalise();
        const Vector2 velocity = direction * speed;

        Vector2 position = point;
        if (ringRadius > 0.0f) {
            // A lone particle is moved out along its flight direction, since its spoke would
            // always be 0.
            if (ringCount < 2)
                position += velocity.normalised() * ringRadius;
            else
                position += worldScale * Vector2(std::cos(spoke), std::sin(spoke)) * ringRadius;
        }

        int index = -1;
        // The old position lies one velocity vector behind the new one, so the pair of positions
        // carries the motion. If the pool refuses a particle, the rest of the ring is dropped and
        // update still counts one burst.
        if (!mParticleSet.addParticle(mass, position, position - velocity, angle, size, Vector2(), Vector2(),
                                      lifetime, omega, textureIndex, index))
            return;
        // addParticle takes no arguments for these settings, so they are written into the slot it
        // returned, before the particle is first updated.
        Particle& p = mParticleSet.mParticles[static_cast<size_t>(index)];
        p.mUseGravity = mUseGravity;
        p.mStartSize = startSize;
        p.mEndSize = growToSize;
        p.mFadeOutTime = fadeTime;
        p.mApexStart = mApexStartTime;
        p.mApexEnd = mApexEndTime;
        p.mSizeSlerpStart = mSizeSlerpStart;
        p.mSizeSlerpEnd = mSizeSlerpEnd;
    }
}

void ParticleEmitter::draw(SpriteBatch* batch)
{
    if (!batch) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ParticleEmitter: draw without a sprite batch\n");
        return;
    }
    // The particles were given indices into mTextures when emitted, so the list must keep its
    // order while they are alive; loading further textures only appends.
    mParticleSet.drawParticles(*batch, mTextures, Color(255, 255, 255, 255), 100);
}

} // namespace Torvane
