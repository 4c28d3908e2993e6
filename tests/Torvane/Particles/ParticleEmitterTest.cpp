/*
 * Checks how a particle emitter is configured, by XML file or by setters, and what it then emits
 * and draws. Most tests follow one path: set ranges and zones, call update with a chosen frame
 * time, then read the particles straight out of the emitter's pool. Emission needs a texture, the
 * active switch, a non-zero rate and a remaining emission count, so the helpers supply these and
 * each test varies what it is about. Random draws come from one shared generator. Tests therefore
 * either seed it, make both ends of a range equal, or assert only bounds that hold for every draw.
 */
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Random.h"
#include "support/MemoryFiles.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Torvane::Particle;
using Torvane::ParticleEmitter;
using Torvane::Random;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using ParticleTest::LogCapture;
using ParticleTest::fakeTexture;
using TestSupport::FreshMemoryFiles;

// Pi / 180. Files and the degree setters take directions in degrees while mDirections holds
// radians, so 90 is expected back as about 1.5708.
constexpr float kDegToRad = 0.017453292f;

void expectNear(const Vector2& actual, const Vector2& expected, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The pointers lead into the emitter's own pool, in slot order. They are usable only while that
// emitter lives and its pool is not resized, and a slot may go inactive after a later update.
std::vector<const Particle*> activeParticles(const ParticleEmitter& emitter)
{
    std::vector<const Particle*> out;
    for (const Particle& p : emitter.mParticleSet.mParticles)
        if (p.mActive)
            out.push_back(&p);
    return out;
}

// An emitter that can emit: a texture, switched on, one particle per burst.
struct ReadyEmitter : ParticleEmitter {
    // The pool defaults to 64 slots, which is also the ceiling on what one update can emit. A test
    // that needs more has to ask for it.
    explicit ReadyEmitter(int maxParticles = 64) : ParticleEmitter(maxParticles)
    {
        mTextures.push_back(fakeTexture(1));
        mActive = true;
    }
};

// Records the outcome of a load. Counting the calls separates a callback that never ran from one
// that ran and reported failure, since loaded is false in both cases.
struct LoadResult {
    int calls = 0;
    bool loaded = false;
    void onLoaded(void* data)
    {
        ++calls;
        // The flag is copied out during the call, so nothing here depends on how long the
        // parameter object lives.
        loaded = static_cast<ParticleEmitter::EmitterLoadedParameters*>(data)->loaded;
    }
    SharedPtr<Torvane::Callback> callback()
    {
        // The callback keeps a raw pointer to this object, so the LoadResult must stay in place
        // until the load has reported.
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<LoadResult>>(
            new Torvane::MemberCallback<LoadResult>(this, &LoadResult::onLoaded)));
    }
};

LoadResult load(ParticleEmitter& emitter, const std::string& text)
{
    FreshMemoryFiles files;
    files.add("/Particles/test.xml", text);
    LoadResult result;
    emitter.loadFromXML("/Particles/test.xml", result.callback());
    // Checked straight after the call because the load has to report before loadFromXML returns:
    // the callback points at the local result, which is handed back to the caller next.
    EXPECT_EQ(result.calls, 1);
    return result;
}

TEST(ParticleEmitterTest, FileConfiguresTheEmitterInDocumentOrder)
{
    Random::seed(7);
    // Starts with no slots, so the 16 expected below can only come from the file's maxParticles.
    ParticleEmitter emitter(0);
    const LoadResult result = load(emitter, R"(<Emitter name="sparks" maxParticles="16" active="1">
  <EmitterZones>
    <EmitterZone position="1 2" radius="3" rect="4 5" ringparticles="2" ringradius="6"/>
    <EmitterZone/>
  </EmitterZones>
  <Gravity force="0 -9"/>
  <Particles number="3">
    <GrowToSize min="7 7" max="8 8"/>
    <Size min="1 2" max="3 4"/>
    <StartSize min="0.5 0.5"/>
    <Directions><Direction min="90"/><Direction min="10" max="20"/><Direction max="30"/></Directions>
    <Speed min="1" max="2"/>
    <ScreenSpeed min="3"/>
    <ParticlesPerSecond min="4" max="4"/>
    <Mass min="2" max="3"/>
    <Angle min="10" max="350"/>
    <Omega min="-1" max="1"/>
    <LifeTime min="1" max="2"/>
    <FadeTime min="0.2"/>
    <Apex start="0.1" end="0.9"/>
    <SizeSlerp start="1" end="0"/>
    <Speed max="100"/>
    <Unknown min="5"/>
  </Particles>
</Emitter>)");
    EXPECT_TRUE(result.loaded);
    EXPECT_STREQ(emitter.getName(), "sparks");
    EXPECT_EQ(emitter.mParticleSet.mMaxParticles, 16u);
    EXPECT_TRUE(emitter.mActive);
    ASSERT_EQ(emitter.mZones.size(), 2u);
    EXPECT_EQ(emitter.mZones[0].position, Vector2(1, 2));
    EXPECT_EQ(emitter.mZones[0].radius, 3.0f);
    EXPECT_EQ(emitter.mZones[0].rect, Vector2(4, 5));
    EXPECT_EQ(emitter.mZones[0].ringParticles, 2);
    EXPECT_EQ(emitter.mZones[0].ringRadius, 6.0f);
    // The second zone element has no attributes and still counts as a zone. It keeps the defaults
    // of one ring particle at ring radius 0.
    EXPECT_EQ(emitter.mZones[1].ringParticles, 1);
    EXPECT_EQ(emitter.mZones[1].ringRadius, 0.0f);
    EXPECT_EQ(emitter.mGravity, Vector2(0, -9));
    EXPECT_TRUE(emitter.mUseGravity);
    // The number attribute becomes the count of emissions left. Without it the count stays at -1,
    // which sets no limit.
    EXPECT_EQ(emitter.mEmissionsLeft, 3);
    EXPECT_EQ(emitter.mSizeMin, Vector2(1, 2));
    EXPECT_EQ(emitter.mSizeMax, Vector2(3, 4));
    // "Size" after "GrowToSize" overrides the grow-to range too.
    EXPECT_EQ(emitter.mGrowToSizeMin, Vector2(1, 2));
    EXPECT_EQ(emitter.mGrowToSizeMax, Vector2(3, 4));
    // An element that gives only min uses it for both ends, so StartSize 0.5 0.5 is also the
    // maximum. ScreenSpeed and FadeTime below follow the same rule.
    EXPECT_EQ(emitter.mStartSizeMax, Vector2(0.5f, 0.5f));
    // Three Direction elements leave two ranges: the one with only a max is dropped, because min
    // is what makes a range. The first gives only min, so it runs from 90 to 90 degrees.
    ASSERT_EQ(emitter.mDirections.size(), 2u);
    EXPECT_FLOAT_EQ(emitter.mDirections[0].first, 90 * kDegToRad);
    EXPECT_FLOAT_EQ(emitter.mDirections[0].second, 90 * kDegToRad);
    EXPECT_FLOAT_EQ(emitter.mDirections[1].second, 20 * kDegToRad);
    EXPECT_EQ(emitter.mSpeedMin, 1.0f);
    // The second Speed element has a max of 100 but no min, so it is ignored as a whole and the
    // earlier 1 to 2 stands.
    EXPECT_EQ(emitter.mSpeedMax, 2.0f);
    EXPECT_EQ(emitter.mScreenSpeedMax, 3.0f);
    // The interval is the inverse of the rate: 4 particles per second give 1 / 4 = 0.25 s.
    EXPECT_FLOAT_EQ(emitter.mEmitInterval, 0.25f);
    EXPECT_EQ(emitter.mMassMax, 3.0f);
    EXPECT_EQ(emitter.mAngleMax, 350.0f);
    EXPECT_EQ(emitter.mOmegaMin, -1.0f);
    EXPECT_EQ(emitter.mLifeTimeMax, 2.0f);
    EXPECT_EQ(emitter.mFadeTimeMax, 0.2f);
    EXPECT_EQ(emitter.mApexStartTime, 0.1f);
    EXPECT_EQ(emitter.mApexEndTime, 0.9f);
    EXPECT_TRUE(emitter.mSizeSlerpStart);
    EXPECT_FALSE(emitter.mSizeSlerpEnd);

    // A later "GrowToSize" overrides "Size"'s grow-to range.
    ParticleEmitter later(0);
    load(later, R"(<Emitter><Particles><Size min="1 1"/><GrowToSize min="9 9"/></Particles></Emitter>)");
    EXPECT_EQ(later.mSizeMax, Vector2(1, 1));
    EXPECT_EQ(later.mGrowToSizeMin, Vector2(9, 9));
}

// The loaded flag tells whether the file could be read, not whether it described an emitter, so a
// foreign root and plain text still report true. In every case an error is logged and the emitter
// keeps its defaults.
TEST(ParticleEmitterTest, UnreadableOrForeignFilesLeaveTheDefaults)
{
    struct Case {
        const char* name;
        const char* file;  // null: not there
        bool loaded;
    };
    const Case cases[] = {
        {"missing file", nullptr, false},
        {"foreign root", R"(<Sprite name="x" active="1" maxParticles="9"/>)", true},
        {"not XML", "Emitter active=1", true},
        {"hostile pool size", R"(<Emitter maxParticles="2000000000"/>)", true},
        {"negative pool size", R"(<Emitter maxParticles="-5"/>)", true},
    };
    for (const Case& c : cases) {
        ParticleEmitter emitter(0);
        // A new capture for each case, so an error logged by one case cannot satisfy the check of
        // the next.
        LogCapture log;
        FreshMemoryFiles files;
        if (c.file)
            files.add("/Particles/test.xml", c.file);
        LoadResult result;
        emitter.loadFromXML("/Particles/test.xml", result.callback());
        EXPECT_EQ(result.calls, 1) << c.name;
        EXPECT_EQ(result.loaded, c.loaded) << c.name;
        EXPECT_FALSE(emitter.mActive) << c.name;
        // A pool size out of range is refused, not clamped to the nearest allowed value: the pool
        // stays at 0 slots.
        EXPECT_EQ(emitter.mParticleSet.mMaxParticles, 0u) << c.name;
        EXPECT_EQ(emitter.mEmissionsLeft, -1) << c.name;
        EXPECT_NE(log.text().find("ERROR"), std::string::npos) << c.name;
    }
}

TEST(ParticleEmitterTest, AHostileRateIsLimitedAndOneUpdateEmitsNoMoreThanThePoolHolds)
{
    Random::seed(3);
    ParticleEmitter emitter(0);
    {
        LogCapture log;
        load(emitter, R"(<Emitter maxParticles="40" active="1">
  <EmitterZones><EmitterZone ringparticles="2000000000"/></EmitterZones>
  <Particles><ParticlesPerSecond min="1e9" max="1e30"/><LifeTime min="100"/></Particles>
</Emitter>)");
        const std::string text = log.text();
        EXPECT_NE(text.find("ringparticles"), std::string::npos) << text;
        EXPECT_NE(text.find("per second"), std::string::npos) << text;
    }
    // Both ends exceed the limit, so the range collapses to that single rate. The ring count is
    // likewise cut to its own maximum, and each cut leaves a message in the log.
    EXPECT_EQ(emitter.mMinPPS, ParticleEmitter::MAX_PARTICLES_PER_SECOND);
    EXPECT_EQ(emitter.mMaxPPS, ParticleEmitter::MAX_PARTICLES_PER_SECOND);
    EXPECT_EQ(emitter.mZones.at(0).ringParticles, ParticleEmitter::MAX_RING_PARTICLES);
    // The file switches the emitter on but gives it no texture, and without one the updates below
    // would emit nothing.
    emitter.mTextures.push_back(fakeTexture(1));

    // A frame, a stalled frame of a day, and a run of frames: each update
    // works through at most one pool's worth of bursts and keeps no backlog.
    for (float dt : {1.0f / 60.0f, 86400.0f, 1.0f / 60.0f, 1.0f / 60.0f}) {
        emitter.update(dt);
        EXPECT_LE(emitter.mParticleSet.mNumParticles, 40);
        // The pool has 40 slots, so the timer must end below 41 intervals. If the day-long frame
        // left its unspent time in the timer, later frames would go on working it off.
        EXPECT_LT(emitter.mEmitTimer, emitter.mEmitInterval * 41.0f) << dt;
    }
    EXPECT_EQ(emitter.mParticleSet.mNumParticles, 40);

    ParticleEmitter setter(0);
    LogCapture log;
    // Neither a negative rate nor NaN may reach the division that gives the interval. Both become
    // 0, and an interval of 0 stands for no emission.
    setter.setParticlesPerSecond(-5.0f, std::nanf(""));
    EXPECT_EQ(setter.mMinPPS, 0.0f);
    EXPECT_EQ(setter.mMaxPPS, 0.0f);
    EXPECT_EQ(setter.mEmitInterval, 0.0f);
}

// Two kinds of bad range are treated differently. Reversed ends are swapped and used, so speed
// 5..1 becomes 1..5, while angles outside [0, 360) cause the whole call to be refused.
TEST(ParticleEmitterTest, BadRangesAreSwappedOrRefusedNotAsserted)
{
    ParticleEmitter emitter(0);
    LogCapture log;
    emitter.setSpeedRange(5, 1);
    emitter.setMassRange(3, 2);
    emitter.setParticlesPerSecond(8, 2);
    emitter.addDirectionRangeDegrees(40, 20);
    emitter.addDirectionRangeDegrees(10, 360);
    emitter.setAngleRange(-10, 20);
    EXPECT_EQ(emitter.mSpeedMin, 1.0f);
    EXPECT_EQ(emitter.mSpeedMax, 5.0f);
    EXPECT_EQ(emitter.mMassMin, 2.0f);
    EXPECT_EQ(emitter.mMinPPS, 2.0f);
    EXPECT_EQ(emitter.mMaxPPS, 8.0f);
    // Only 40..20 was stored, as 20..40. The range 10..360 was refused because 360 itself lies
    // outside the half-open interval.
    ASSERT_EQ(emitter.mDirections.size(), 1u);
    EXPECT_FLOAT_EQ(emitter.mDirections[0].first, 20 * kDegToRad);
    EXPECT_EQ(emitter.mAngleMin, 0.0f);
    // A maximum of 0 shows that -10..20 was refused outright. Clamping only the bad end would have
    // left 0..20.
    EXPECT_EQ(emitter.mAngleMax, 0.0f);
    const std::string text = log.text();
    EXPECT_NE(text.find("speed range 5..1 reversed"), std::string::npos);
    EXPECT_NE(text.find("outside [0, 360) refused"), std::string::npos);
}

// Bursts made by a fresh emitter over the given frames.
int bursts(float minPPS, float maxPPS, int emissions, const std::vector<float>& frames)
{
    ReadyEmitter emitter;
    emitter.mEmissionsLeft = emissions;
    emitter.setParticlesPerSecond(minPPS, maxPPS);
    for (float dt : frames)
        emitter.update(dt);
    // The particle count equals the burst count here: without zones a burst makes one particle,
    // the default lifetime never expires, and no case comes near the 64 slots.
    return emitter.mParticleSet.mNumParticles;
}

TEST(ParticleEmitterTest, RateAndCountDecideTheBursts)
{
    struct Case {
        const char* name;
        float minPPS, maxPPS;
        int emissions;
        std::vector<float> frames;
        int expected;
    };
    // Each count is the elapsed time divided by the interval, rounded down, then capped by the
    // emissions allowed. Five frames of 0.125 s make 0.625 s, which holds two intervals of 0.25 s.
    // In the last case 0.55 s holds five intervals of 0.1 s, but the count stops it at 2.
    const Case cases[] = {
        {"4 per second: one burst every 0.25 s", 4, 4, -1, {0.125f, 0.125f, 0.125f, 0.125f, 0.125f}, 2},
        {"no rate, no bursts", 0, 0, -1, {1.0f, 1.0f}, 0},
        {"several intervals in one frame", 10, 10, -1, {0.35f}, 3},
        {"one emission allowed", 10, 10, 1, {0.35f, 0.5f}, 1},
        {"no emissions allowed", 10, 10, 0, {0.35f}, 0},
        {"count stops mid-frame", 10, 10, 2, {0.55f}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bursts(c.minPPS, c.maxPPS, c.emissions, c.frames), c.expected) << c.name;

    ReadyEmitter carry;
    carry.setParticlesPerSecond(10, 10);
    carry.update(0.35f);
    // Time left over is carried to the next update: 0.35 s minus three intervals of 0.1 s leaves
    // 0.05 s. Dropping it would make the real rate depend on the frame rate.
    EXPECT_NEAR(carry.mEmitTimer, 0.05f, 1e-5f);
}

// Each emitter lacks just one condition, the first a texture and the second the switch. At 10 per
// second, one second would otherwise give bursts.
TEST(ParticleEmitterTest, EmissionNeedsTexturesAndTheSwitch)
{
    ParticleEmitter bare(8);
    bare.mActive = true;
    bare.setParticlesPerSecond(10, 10);
    bare.update(1.0f);
    EXPECT_EQ(bare.mParticleSet.mNumParticles, 0);

    ReadyEmitter off;
    off.mActive = false;
    off.setParticlesPerSecond(10, 10);
    off.update(1.0f);
    EXPECT_EQ(off.mParticleSet.mNumParticles, 0);
}

TEST(ParticleEmitterTest, RateDrawnAsZeroSkipsOneIntervalOnly)
{
    // Find a seed whose first draw is the bottom of the range.
    uint32_t seed = 0;
    for (uint32_t s = 1; s < 2000000; ++s) {
        Random::seed(s);
        // One value in 10001 qualifies, so a search through two million seeds finds one with a
        // wide margin.
        if (Random::next() % 10001 == 0) {
            seed = s;
            break;
        }
    }
    ASSERT_NE(seed, 0u);
    // The search has already consumed the wanted draw, so the generator is seeded again. The
    // emitter's first draw must be the rate, or the test would not reach the zero.
    Random::seed(seed);
    ReadyEmitter emitter;
    emitter.setParticlesPerSecond(0, 10);
    // Before any draw the interval comes from the top of the range, 1 / 10 s. The first update is
    // exactly that long and so triggers the draw of the rate.
    EXPECT_FLOAT_EQ(emitter.mEmitInterval, 0.1f);
    emitter.update(0.1f);
    EXPECT_EQ(emitter.mParticleSet.mNumParticles, 0) << "the idle interval emits nothing";
    // A rate of 0 has no finite interval. These frames show that the emitter draws again
    // afterwards instead of staying idle for good.
    for (int i = 0; i < 40; ++i)
        emitter.update(0.1f);
    EXPECT_GT(emitter.mParticleSet.mNumParticles, 0) << "emission resumes with the next rate";
}

// One burst, then the set's first step: each particle's old position is
// where it was emitted and it has moved on by its velocity (less damping).
std::vector<const Particle*> emitOnce(ReadyEmitter& emitter)
{
    // The frame of 0.1 s equals the interval at 10 per second, so the single allowed burst falls
    // in this update. The count is then used up, and callers can update further without new
    // particles appearing.
    emitter.mEmissionsLeft = 1;
    emitter.setParticlesPerSecond(10, 10);
    emitter.update(0.1f);
    return activeParticles(emitter);
}

TEST(ParticleEmitterTest, RingZoneSpreadsParticlesOnSpokes)
{
    ReadyEmitter emitter;
    emitter.setLocalPosition(Vector2(100, 50));
    emitter.setLocalScale(Vector2(2, 2));
    ParticleEmitter::EmitterZone zone;
    zone.ringParticles = 8;
    zone.ringRadius = 10.0f;
    emitter.mZones.push_back(zone);
    emitter.setSpeedRange(1, 1);
    const std::vector<const Particle*> particles = emitOnce(emitter);
    ASSERT_EQ(particles.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        // Spoke k lies at k / 8 of a full turn. The ring radius of 10 doubles with the scale, so k
        // = 0 starts at (120, 50) and k = 2 at (100, 70). A fresh pool fills its slots in order,
        // so slot k holds spoke k.
        const float a = 6.2831855f * static_cast<float>(k) / 8.0f;
        const Vector2 spoke(std::cos(a), std::sin(a));
        expectNear(particles[k]->mOldPos, Vector2(100, 50) + spoke * 20.0f, "ring point " + std::to_string(k));
        // With no direction range set, ring particles fly outward. Speed is distance per update,
        // not per second: speed 1 gives a step of 1 less the damping of 0.0001, whatever the frame
        // time, and the emitter's scale does not enlarge it.
        expectNear(particles[k]->mPos - particles[k]->mOldPos, spoke * 0.9999f, "outward " + std::to_string(k));
    }
}

// Both ends of every range are equal, so each property has one possible value and no seed is
// needed. Only the texture choice stays random, hence the bounds on its index.
TEST(ParticleEmitterTest, ParticlesTakeTheirPropertiesFromTheRanges)
{
    ReadyEmitter emitter;
    emitter.mTextures.push_back(fakeTexture(2));
    emitter.setLocalScale(Vector2(2, 3));
    emitter.addDirectionRangeDegrees(90, 90);
    emitter.setSpeedRange(2, 2);
    emitter.mSizeMin = emitter.mSizeMax = Vector2(1, 1);
    emitter.mStartSizeMin = emitter.mStartSizeMax = Vector2(0.5f, 0.5f);
    emitter.mGrowToSizeMin = emitter.mGrowToSizeMax = Vector2(4, 4);
    emitter.setMassRange(2, 2);
    emitter.setAngleRange(30, 30);
    emitter.setOmegaRange(5, 5);
    emitter.setFadeTimeRange(0.3f, 0.3f);
    emitter.setApexTimeSpan(0.2f, 0.6f);
    emitter.mSizeSlerpEnd = true;
    const std::vector<const Particle*> particles = emitOnce(emitter);
    ASSERT_EQ(particles.size(), 1u);
    const Particle& p = *particles[0];
    // A single direction of 90 degrees, kept unit length through the scale.
    expectNear(p.mPos - p.mOldPos, Vector2(0, 2 * 0.9999f), "velocity");
    // All three sizes are multiplied by the scale (2, 3) axis by axis: 1 gives (2, 3), 0.5 gives
    // (1, 1.5) and the grow-to size 4 gives (8, 12).
    EXPECT_EQ(p.mSize, Vector2(2, 3));
    EXPECT_EQ(p.mStartSize, Vector2(1, 1.5f));
    EXPECT_EQ(p.mEndSize, Vector2(8, 12));
    EXPECT_EQ(p.mInvMass, 0.5f);
    // The start angle 30 plus one update's spin of 5. Like speed, spin counts per update and is
    // not multiplied by the 0.1 s.
    EXPECT_EQ(p.mAngle, 35.0f);
    EXPECT_EQ(p.mFadeOutTime, 0.3f);
    EXPECT_EQ(p.mApexStart, 0.2f);
    EXPECT_EQ(p.mApexEnd, 0.6f);
    EXPECT_TRUE(p.mSizeSlerpEnd);
    EXPECT_FALSE(p.mUseGravity);
    EXPECT_GE(p.mTextureIndex, 0);
    EXPECT_LT(p.mTextureIndex, 2);

    // The default lifetime range [0, 0] gives particles that never expire.
    for (int i = 0; i < 100; ++i)
        emitter.update(0.1f);
    EXPECT_TRUE(p.mActive);
}

TEST(ParticleEmitterTest, ZonePointsStayInsideRadiusAndBox)
{
    Random::seed(99);
    // About 300 bursts are due in the single 3 s update below. The default 64 slots would cap it
    // well short of the 200 particles required.
    ReadyEmitter emitter(512);
    emitter.setLocalPosition(Vector2(10, 10));
    emitter.setLocalScale(Vector2(2, 2));
    ParticleEmitter::EmitterZone zone;
    zone.position = Vector2(5, 0);
    zone.radius = 3.0f;
    zone.rect = Vector2(4, 2);
    emitter.mZones.push_back(zone);
    emitter.setParticlesPerSecond(100, 100);
    emitter.update(3.0f);
    const std::vector<const Particle*> particles = activeParticles(emitter);
    ASSERT_GT(particles.size(), 200u);
    // Centre (10, 10) + 2 * (5, 0); radius 3 and half box (2, 1), all doubled.
    float spreadX = 0.0f;
    for (const Particle* p : particles) {
        // The old position is the emission point itself, because the set has taken only one step
        // since. Speed therefore plays no part in the bounds.
        const Vector2 d = p->mOldPos - Vector2(20, 10);
        EXPECT_LE(std::fabs(d.x), 6.0f + 4.0f + 1e-3f);
        EXPECT_LE(std::fabs(d.y), 6.0f + 2.0f + 1e-3f);
        spreadX = std::max(spreadX, std::fabs(d.x));
    }
    // The radius alone reaches 6 and the half box alone reaches 4, so a distance beyond 6 is
    // possible only when both offsets are added.
    EXPECT_GT(spreadX, 6.0f) << "the box adds to the radius";
}

TEST(ParticleEmitterTest, SameSeedSameParticles)
{
    auto run = [](uint32_t seed) {
        // Seeding inside the run makes each one start from the same generator state, whatever ran
        // before it.
        Random::seed(seed);
        ReadyEmitter emitter;
        emitter.mTextures.push_back(fakeTexture(2));
        emitter.mZones.push_back(ParticleEmitter::EmitterZone{Vector2(), 4.0f, Vector2(2, 2), 3, 0.0f});
        emitter.addDirectionRangeDegrees(0, 180);
        emitter.setSpeedRange(1, 3);
        emitter.setLifeTimeRange(1, 2);
        emitter.setParticlesPerSecond(5, 20);
        for (int i = 0; i < 10; ++i)
            emitter.update(0.1f);
        std::vector<float> values;
        for (const Particle* p : activeParticles(emitter)) {
            values.insert(values.end(), {p->mPos.x, p->mPos.y, p->mLifetime});
            values.push_back(static_cast<float>(p->mTextureIndex));
        }
        return values;
    };
    const std::vector<float> first = run(1234);
    // Two empty runs would compare equal, so the repeat check below means something only if
    // particles exist.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(1234), first);
    EXPECT_NE(run(4321), first);
}

TEST(ParticleEmitterTest, GravityPullsAgainstMass)
{
    auto fallAfter = [](float mass, bool gravity) {
        ReadyEmitter emitter;
        emitter.mGravity = Vector2(0, -10);
        emitter.mGravityScale = 2.0f;
        emitter.mUseGravity = gravity;
        emitter.setMassRange(mass, mass);
        const std::vector<const Particle*> particles = emitOnce(emitter);
        // ASSERT macros return without a value and cannot be used in a lambda that returns a
        // float. That is why the empty case is handled again at the return.
        EXPECT_EQ(particles.size(), 1u);
        for (int i = 0; i < 5; ++i)
            emitter.update(0.1f);
        return particles.empty() ? 0.0f : particles[0]->mPos.y;
    };
    const float light = fallAfter(1.0f, true);
    const float heavy = fallAfter(2.0f, true);
    EXPECT_LT(light, 0.0f);
    // Gravity acts as a force divided by mass, so mass 2 falls half as far as mass 1. This differs
    // from free fall, where mass makes no difference.
    EXPECT_NEAR(heavy / light, 0.5f, 1e-4f);
    EXPECT_EQ(fallAfter(1.0f, false), 0.0f);
}

TEST(ParticleEmitterTest, DrawPutsEachParticleOnLayer100WithItsTexture)
{
    ReadyEmitter emitter;
    emitter.mTextures.push_back(fakeTexture(2));
    emitter.setParticlesPerSecond(10, 10);
    emitter.update(1.0f);
    SpriteBatch batch;
    batch.start();
    emitter.draw(&batch);
    // The actions are grouped by layer, so one entry means that nothing was drawn outside layer
    // 100.
    ASSERT_EQ(batch.getDrawActions().size(), 1u);
    size_t verts = 0;
    for (const SpriteBatch::DrawAction* action : batch.getDrawActions().at(100)) {
        EXPECT_TRUE(action->textureName == 1u || action->textureName == 2u);
        verts += action->verts.size();
    }
    // Each particle is a quad of two triangles, 6 vertices. They are summed over the actions
    // because two textures can split the particles among several.
    EXPECT_EQ(verts, 6u * static_cast<size_t>(emitter.mParticleSet.mNumParticles));

    LogCapture log;
    emitter.draw(nullptr);
    EXPECT_NE(log.text().find("without a sprite batch"), std::string::npos);
}

} // namespace
