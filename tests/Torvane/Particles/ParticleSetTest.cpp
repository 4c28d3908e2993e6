/*
 * Checks the particle pool and its integrator: handing out and reclaiming slots, ageing and moving
 * particles, and turning each into a sized, tinted quad. Tests add particles through small
 * helpers, write the fields they need directly into the pool's records, then call an update, a
 * size query or a draw. The pool combines a list of free slots with a highest index that bounds
 * the walk over active ones, and both must stay right as particles come and go. A lifetime counts
 * down to expiry, while zero or a negative value means the particle never expires.
 */
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/ParticleSetUpdateParameters.h"
#include "Graphics/SpriteBatch.h"

#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::Particle;
using Torvane::ParticleSet;
using Torvane::PositionTextureColorVert;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using Torvane::VerletIntegrator;
using ParticleTest::LogCapture;
using ParticleTest::batchVerts;
using ParticleTest::fakeTexture;

void expectNear(const Vector2& actual, const Vector2& expected, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

int addAt(ParticleSet& set, const Vector2& pos)
{
    // Starts at -1, so an add that failed to report a slot shows up as an impossible index.
    int index = -1;
    EXPECT_TRUE(set.addParticle(1.0f, pos, 0.0f, Vector2(1, 1), index));
    return index;
}

// Adds a particle of that life and returns its record.
Particle& addWithLife(ParticleSet& set, float lifetime, const Vector2& size = Vector2(2, 2))
{
    int index = -1;
    EXPECT_TRUE(set.addParticle(1.0f, Vector2(), Vector2(), 0.0f, size, Vector2(), Vector2(), lifetime, 0.0f, 0,
                                index));
    // The reference stays good through later adds and removals, since those reuse slots without
    // resizing the pool. Tests hold several at once and can still see a record after its particle
    // has expired.
    return set.mParticles[static_cast<size_t>(index)];
}

TEST(VerletIntegratorTest, StepCarriesDampedMotionAndAddsAcceleration)
{
    VerletIntegrator integrator;
    EXPECT_EQ(integrator.mDamping, 0.0001f);
    // The velocity passed in is deliberate nonsense. Motion comes from the difference of the two
    // positions, and the velocity is only written as a result.
    Vector2 pos(10, 0), oldPos(9, 0), vel(123, 456);
    integrator.integrateParticle(pos, oldPos, vel, Vector2(0, -10), 0.1f);
    // In x the last move of 1 is carried on less the damping of 0.0001, giving 10 + 0.9999. In y
    // the acceleration adds -10 * 0.1 * 0.1 = -0.1.
    expectNear(pos, Vector2(10.9999f, -0.1f), "position");
    EXPECT_EQ(oldPos, Vector2(10, 0));
    // The new displacement over the step: 0.9999 / 0.1 = 9.999 and -0.1 / 0.1 = -1.
    expectNear(vel, Vector2(9.999f, -1.0f), "velocity", 1e-3f);

    // Undamped from rest under constant acceleration a, step n ends at
    // a dt^2 n (n + 1) / 2: the discrete fall the fluids and effects rely on.
    integrator.mDamping = 0.0f;
    // Equal positions mean the particle is at rest, because no separate velocity feeds the step.
    pos = oldPos = Vector2();
    for (int n = 1; n <= 10; ++n) {
        integrator.integrateParticle(pos, oldPos, vel, Vector2(0, -2), 0.5f);
        // Here a dt^2 is -2 * 0.25 = -0.5, so the first three steps end at -0.5, -1.5 and -3.
        EXPECT_NEAR(pos.y, -0.5f * n * (n + 1) / 2.0f, 1e-4f) << "step " << n;
    }
}

TEST(ParticleSetTest, NewPoolHandsOutSlotsInOrderAndRefusesWhenFull)
{
    ParticleSet set(3);
    EXPECT_EQ(set.mHighestIndex, -1);
    EXPECT_EQ(set.mMaxParticles, 3u);
    EXPECT_EQ(set.mParticles[1].mFadeOutTime, 0.1f);
    EXPECT_EQ(set.mParticles[1].mInitialLifetime, -1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(addAt(set, Vector2()), i);
    EXPECT_EQ(set.mHighestIndex, 2);

    LogCapture log;
    // Starts at a plausible slot number to prove that a refused add overwrites it with -1.
    int index = 7;
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), 0.0f, Vector2(1, 1), index));
    EXPECT_EQ(index, -1);
    EXPECT_NE(log.text().find("[Torvane] INFO:No more free particles!!!\n"), std::string::npos);
    EXPECT_EQ(set.mNumParticles, 3);
    EXPECT_TRUE(set.mFreeIndices.empty());

    // The empty set of the default constructor is sized once.
    ParticleSet later;
    // A default-constructed set has no slots, so the add is refused until initParticles provides
    // some.
    EXPECT_FALSE(later.addParticle(1.0f, Vector2(), 0.0f, Vector2(1, 1), index));
    later.initParticles(2);
    EXPECT_EQ(addAt(later, Vector2()), 0);
}

TEST(ParticleSetTest, LastFreedSlotIsReusedFirst)
{
    ParticleSet set(4);
    for (int i = 0; i < 4; ++i)
        addAt(set, Vector2());
    set.removeParticle(2);
    set.removeParticle(0);
    // If this second removal were carried out, the count would drop to 1 and slot 0 would be on
    // the free list twice, to be given to two particles.
    set.removeParticle(0);  // already free: harmless
    EXPECT_EQ(set.mNumParticles, 2);
    EXPECT_EQ(addAt(set, Vector2()), 0);
    EXPECT_EQ(addAt(set, Vector2()), 2);

    LogCapture log;
    // Index 4 is the first past the end of a pool of 4. Both bad indices are logged and leave the
    // count alone.
    set.removeParticle(4);
    set.removeParticle(-2);
    EXPECT_EQ(set.mNumParticles, 4);
    EXPECT_NE(log.text().find("no particle 4"), std::string::npos);
}

// The highest index bounds the walk over the pool, so it must never fall below an active slot. It
// may be higher than needed, since a walk can skip inactive slots.
TEST(ParticleSetTest, RemovingTheTopSlotLowersTheHighestIndex)
{
    struct Case {
        const char* name;
        std::vector<int> alsoActive;
        int removed;
        int highest;
    };
    // Slot 6 is the top in each case. With 1 and 3 still active, removing 6 scans down past 5 and
    // 4 and stops at 3. The scan ends before slot 0 and leaves 0 either way, so a highest index of
    // 0 does not tell whether slot 0 is active.
    const Case cases[] = {
        {"next active below (3 and 1 active)", {1, 3}, 6, 3},
        {"none of 1..i-1 active", {0}, 6, 0},
        {"index 0 is not examined", {}, 6, 0},
        {"removing a lower slot keeps it", {1, 3}, 3, 6},
        {"removing slot 0 keeps it", {0}, 0, 6},
    };
    for (const Case& c : cases) {
        ParticleSet set(7);
        for (int i = 0; i < 7; ++i)
            addAt(set, Vector2());
        // The other slots go first, while slot 6 is still active and holds the bound up. The
        // removal under test comes last, so it alone decides the result.
        for (int i = 0; i < 6; ++i)
            if (i != c.removed && std::find(c.alsoActive.begin(), c.alsoActive.end(), i) == c.alsoActive.end())
                set.removeParticle(i);
        set.removeParticle(c.removed);
        EXPECT_EQ(set.mHighestIndex, c.highest) << c.name;
    }
}

// A reused slot keeps its offset, fade-in time and apex times from the previous particle, because
// adding does not touch them. An owner that sets them for one particle has to set them again for
// the next. A pool of one forces the reuse.
TEST(ParticleSetTest, AddKeepsTheOwnersExtrasOfTheSlot)
{
    ParticleSet set(1);
    Particle& p = addWithLife(set, 2.0f);
    p.mOffset = Vector2(1, 2);
    p.mFadeInTime = 0.3f;
    p.mApexStart = 0.4f;
    p.mFadeOutTime = 9.0f;
    set.removeParticle(0);

    int index = -1;
    ASSERT_TRUE(set.addParticle(0.0f, Vector2(1, 1), Vector2(0, 1), 45.0f, Vector2(3, 4), Vector2(5, 5),
                                Vector2(6, 6), 1.5f, 2.0f, 3, index));
    EXPECT_EQ(p.mOffset, Vector2(1, 2));
    EXPECT_EQ(p.mFadeInTime, 0.3f);
    EXPECT_EQ(p.mApexStart, 0.4f);
    // Unlike those extras, the fade-out time is rewritten on every add, to 0.5, and the end size
    // is set to the new size. A slot that was never used holds 0.1 instead.
    EXPECT_EQ(p.mFadeOutTime, 0.5f);
    EXPECT_EQ(p.mEndSize, Vector2(3, 4));
    EXPECT_EQ(p.mInitialLifetime, 1.5f);
    EXPECT_EQ(p.mTextureIndex, 3);
    // Mass 0 is stored as inverse mass 0 instead of being divided by. Forces then have no effect
    // on the particle.
    EXPECT_EQ(p.mInvMass, 0.0f);
}

TEST(ParticleSetTest, UpdateAgesSpinsAndMovesParticles)
{
    ParticleSet set(6);
    // Without damping the distances below follow from force, mass and step alone.
    set.mIntegrator.mDamping = 0.0f;
    Particle& shortLived = addWithLife(set, 0.25f);
    Particle& unlimited = addWithLife(set, -1.0f);
    Particle& endless = addWithLife(set, 0.0f);
    Particle& weightless = addWithLife(set, -1.0f);
    weightless.mInvMass = 0.0f;
    weightless.mForce = Vector2(100, 100);
    Particle& heavy = addWithLife(set, -1.0f);
    heavy.mInvMass = 0.5f;
    heavy.mForce = Vector2(0, -8);
    Particle& spinner = addWithLife(set, 10.0f);
    spinner.mOmega = 10.0f;
    set.mOmegaDamping = 0.5f;

    int calls = 0;
    // The callback holds a raw pointer to this recorder, which in turn points at the counter and
    // the set, so all three must exist whenever the set is updated.
    struct Recorder {
        int* calls;
        ParticleSet* expected;
        void onUpdate(void* data)
        {
            ++*calls;
            EXPECT_EQ(static_cast<Torvane::ParticleSetUpdateParameters*>(data)->mParticleSet, expected);
        }
    } recorder{&calls, &set};
    set.mUpdateCallback = Torvane::static_pointer_cast<Torvane::Callback>(
        SharedPtr<Torvane::MemberCallback<Recorder>>(new Torvane::MemberCallback<Recorder>(&recorder, &Recorder::onUpdate)));

    set.updateParticles(0.1f);
    EXPECT_NEAR(shortLived.mLifetime, 0.15f, 1e-6f);
    EXPECT_EQ(spinner.mOmega, 5.0f);
    // The spin is damped before it is applied: 10 * 0.5 = 5, and then the angle grows by 5.
    // Applied the other way round, the angle would be 10.
    EXPECT_EQ(spinner.mAngle, 5.0f);
    // Half the force of -8 times 0.1 squared gives -0.04.
    expectNear(heavy.mPos, Vector2(0, -0.04f), "force over mass");
    // Forces last for one step and are cleared after it, so a lasting force has to be applied
    // again before each update.
    EXPECT_EQ(heavy.mForce, Vector2());
    EXPECT_EQ(weightless.mPos, Vector2());

    // Spin does not scale with the step.
    set.updateParticles(0.2f);
    // The first step left 0.15 s, less than this step's 0.2 s, so the particle is released.
    EXPECT_FALSE(shortLived.mActive);
    EXPECT_EQ(set.mNumParticles, 5);
    EXPECT_EQ(spinner.mAngle, 7.5f);
    EXPECT_EQ(unlimited.mLifetime, -1.0f);
    EXPECT_EQ(endless.mLifetime, 0.0f);
    EXPECT_TRUE(endless.mActive);
    // One call for each update, not one for each particle.
    EXPECT_EQ(calls, 2);

    // The top particle expiring lowers the bound during the walk.
    ParticleSet top(3);
    addWithLife(top, -1.0f);
    addWithLife(top, 0.05f);
    top.updateParticles(0.1f);
    EXPECT_EQ(top.mHighestIndex, 0);
}

TEST(ParticleSetTest, SizeOverLife)
{
    struct Case {
        const char* name;
        float age;  // of a 4 s life
        float apexStart, apexEnd;
        bool slerpStart, slerpEnd;
        Vector2 expected;
    };
    // Start size (0, 0), size (2, 4), end size (6, 8).
    const float s = std::sin(0.5f * 1.5707964f);
    const float c = 1.0f - std::cos(0.5f * 1.5707964f);
    // Size runs from start size to size until the first apex time, holds until the second, then
    // runs to the end size at death. At age 3 of 4 with the second apex at 2, the last phase is (3
    // - 2) / (4 - 2) = 0.5 done, giving (4, 6). With both apex times at 0 that phase fills the
    // whole life, so age 1 is a quarter of the way: (3, 5).
    const Case cases[] = {
        {"growing, linear", 0.5f, 1.0f, 2.0f, false, false, Vector2(1, 2)},
        {"growing, eased", 0.5f, 1.0f, 2.0f, true, false, Vector2(2 * s, 4 * s)},
        {"between the apex times", 1.5f, 1.0f, 2.0f, true, true, Vector2(2, 4)},
        {"shrinking, linear", 3.0f, 1.0f, 2.0f, false, false, Vector2(4, 6)},
        {"shrinking, eased", 3.0f, 1.0f, 2.0f, false, true, Vector2(2 + 4 * c, 4 + 4 * c)},
        {"no apex times: whole life", 1.0f, 0.0f, 0.0f, false, false, Vector2(3, 5)},
    };
    for (const Case& cs : cases) {
        ParticleSet set(1);
        Particle& p = addWithLife(set, 4.0f, Vector2(2, 4));
        p.mStartSize = Vector2();
        p.mEndSize = Vector2(6, 8);
        p.mApexStart = cs.apexStart;
        p.mApexEnd = cs.apexEnd;
        p.mSizeSlerpStart = cs.slerpStart;
        p.mSizeSlerpEnd = cs.slerpEnd;
        // The lifetime field holds the time left, not the age: age 0.5 means 3.5 s remain.
        p.mLifetime = 4.0f - cs.age;
        expectNear(set.getParticleSize(0), cs.expected, cs.name);
    }

    // Defaults (end size = size) never change the size; a particle that
    // never expires keeps its size instead of dividing 0 by 0.
    ParticleSet set(2);
    Particle& plain = addWithLife(set, 4.0f, Vector2(2, 4));
    plain.mLifetime = 1.0f;
    EXPECT_EQ(set.getParticleSize(0), Vector2(2, 4));
    addWithLife(set, 0.0f, Vector2(2, 4));
    EXPECT_EQ(set.getParticleSize(1), Vector2(2, 4));

    LogCapture log;
    // Slot 2 is past the end of a pool of two, and the query answers with a zero size.
    EXPECT_EQ(set.getParticleSize(2), Vector2());
}

// Colour of particle 0 as the list draw tints it.
Color drawnColor(ParticleSet& set, const Color& color)
{
    SpriteBatch batch;
    batch.start();
    set.drawParticles(batch, std::vector<SharedPtr<Texture>>{fakeTexture(1)}, color, 0);
    const std::vector<PositionTextureColorVert> verts = batchVerts(batch);
    EXPECT_FALSE(verts.empty());
    // All checks compare the first vertex. An empty draw has already failed above, and the default
    // colour avoids reading a vertex that is not there.
    return verts.empty() ? Color() : verts[0].color;
}

TEST(ParticleSetTest, ColourFadesInAfterBirthAndOutBeforeDeath)
{
    struct Case {
        const char* name;
        float initialLifetime, lifetime;
        float fadeIn, fadeOut;
        Color expected;
    };
    const Color base(100, 50, 20, 255);
    // Fading multiplies all four channels. With 0.25 s left of a 0.5 s fade-out the factor is 0.5,
    // and alpha 127.5 is cut to 127. For the fade-in, age is the initial lifetime minus the time
    // left, so 3 - 2.5 = 0.5 of 1 s gives the same factor. A fade time of 0 turns that fade off.
    const Case cases[] = {
        {"before the fade-out window: unchanged", 3.0f, 2.0f, 0.0f, 0.5f, base},
        {"half way through the fade-out", 3.0f, 0.25f, 0.0f, 0.5f, Color(50, 25, 10, 127)},
        {"fade-in 0 is visible at age 0", 3.0f, 3.0f, 0.0f, 0.5f, base},
        {"half way through the fade-in", 3.0f, 2.5f, 1.0f, 0.5f, Color(50, 25, 10, 127)},
        {"fade-in over", 3.0f, 1.5f, 1.0f, 0.5f, base},
        {"no fade-out time", 3.0f, 0.1f, 0.0f, 0.0f, base},
        {"never expires (lifetime 0)", 0.0f, 0.0f, 0.0f, 0.5f, base},
    };
    for (const Case& c : cases) {
        ParticleSet set(1);
        Particle& p = addWithLife(set, c.initialLifetime);
        p.mLifetime = c.lifetime;
        p.mFadeInTime = c.fadeIn;
        p.mFadeOutTime = c.fadeOut;
        EXPECT_EQ(drawnColor(set, base), c.expected) << c.name;
    }
}

TEST(ParticleSetTest, OneTextureDrawPlacesScalesAndOptionallyFades)
{
    ParticleSet set(2);
    Particle& unlimited = addWithLife(set, -1.0f, Vector2(2, 4));
    unlimited.mPos = Vector2(10, 10);
    unlimited.mAngle = 90.0f;
    unlimited.mOffset = Vector2(3, 0);
    unlimited.mFadeInTime = 5.0f;  // ignored: unlimited particles are never faded
    Particle& fading = addWithLife(set, 1.0f, Vector2(2, 2));
    // A quarter second left of the 0.5 s fade-out that adding sets, so the faded colour is half of
    // the given one.
    fading.mLifetime = 0.25f;
    fading.mPos = Vector2(50, 50);
    const Color color(200, 100, 40, 255);

    for (bool fade : {true, false}) {
        SpriteBatch batch;
        batch.start();
        set.drawParticles(batch, fakeTexture(1), color, 3, 2.0f, fade);
        const std::vector<PositionTextureColorVert> verts = batchVerts(batch);
        // Two quads of 6 vertices in slot order: 0 to 5 belong to the unlimited particle, 6 to 11
        // to the fading one.
        ASSERT_EQ(verts.size(), 12u);
        EXPECT_EQ(ParticleTest::batchLayerCount(batch, 3), 1);

        // Offset (3, 0) turned by 90 degrees: centre (10, 13); the quad is
        // the size (2, 4) doubled, turned a quarter.
        Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
        // Taking the bounding box keeps the check independent of the order in which the corners
        // are written.
        for (size_t v = 0; v < 6; ++v) {
            low = Vector2(std::min(low.x, verts[v].position.x), std::min(low.y, verts[v].position.y));
            high = Vector2(std::max(high.x, verts[v].position.x), std::max(high.y, verts[v].position.y));
        }
        // The draw scale of 2 enlarges the quad but not the offset, which stays 3 units long.
        expectNear((low + high) * 0.5f, Vector2(10, 13), "offset turned with the particle", 1e-3f);
        expectNear(high - low, Vector2(8, 4), "scaled and turned", 1e-3f);
        EXPECT_EQ(verts[0].color, color);
        EXPECT_EQ(verts[6].color, fade ? Color(100, 50, 20, 127) : color) << "fade " << fade;
    }
}

TEST(ParticleSetTest, ListDrawUsesEachParticlesTextureAndSkipsBadIndices)
{
    ParticleSet set(3);
    addWithLife(set, -1.0f).mTextureIndex = 1;
    addWithLife(set, -1.0f).mTextureIndex = 5;
    addWithLife(set, -1.0f).mTextureIndex = -1;
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    LogCapture log;
    set.drawParticles(batch, std::vector<SharedPtr<Texture>>{fakeTexture(11), fakeTexture(22)}, Color::White, 4);
    // Only the first particle has an index within the list of two, so a single action with one
    // quad remains.
    ASSERT_EQ(ParticleTest::batchLayerCount(batch, 4), 1);
    const Torvane::SpriteBatch::DrawAction* action = batch.getDrawActions().at(4)[0];
    EXPECT_EQ(action->textureName, 22u);
    EXPECT_EQ(action->verts.size(), 6u);
    const std::string text = log.text();
    EXPECT_NE(text.find("texture index 5"), std::string::npos);
    // The walk meets index 5 before -1, so 5 is the one reported. Logging each bad particle would
    // flood the log on every frame.
    EXPECT_EQ(text.find("texture index -1"), std::string::npos) << "logged once per draw";
}

} // namespace
