/*
 * Exercises a floater as a soft body: one point mass per polygon vertex, held by springs and shape
 * matching, pushed by gravity, lift and fluid particles. load() builds the object from an XML body
 * and level keys; tests then set points or mSubmersion by hand, run one step and compare with
 * values worked out from the formulas. particleHasCollided() adds to mSubmersion, and the next
 * update() turns that into lift and sets it back to zero. Most numbers rely on this split, because
 * a contact can be checked without any time passing.
 */
#include "Interactive/Floater.h"

#include "Fluids/Fluids.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/StarSeed.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Rururuvo::Floater;
using Rururuvo::InteractiveObject;
using Torvane::Vector2;

// A square of side 2 round the origin, counter-clockwise.
const char* const kSquare =
    R"(<Shapes><Shape><Point pos="-1 -1"/><Point pos="1 -1"/><Point pos="1 1"/><Point pos="-1 1"/></Shape></Shapes>)";

std::string objectFile(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<InteractiveObject>" + body + "</InteractiveObject>";
}

class FloaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests load entries that are wrong on purpose, and their messages would fill the
        // output.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::TextureManager::reset();
        // The default properties callbacks and the textures are static state shared with other
        // tests, so they are reset on both sides of each test.
        InteractiveObject::resetDefaultPropertiesCallbacks();
        files.reset(new TestSupport::FreshMemoryFiles());
    }
    void TearDown() override
    {
        InteractiveObject::resetDefaultPropertiesCallbacks();
        Torvane::TextureManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Replaces the fixture's floater, which destroys the one before it; a reference from an
    // earlier call is invalid after the next one. The file is added again under the same path with
    // the new body.
    Floater& load(const std::string& body, const Torvane::PropertyList& level = Torvane::PropertyList(),
                  Vector2 position = Vector2(0, 0), Vector2 scale = Vector2(1, 1))
    {
        files->add("/Objects/float.hs", objectFile(body));
        floater.reset(new Floater(position, 0.0f, scale));
        floater->init("/Objects/float.hs", level, Torvane::SharedPtr<Torvane::Callback>());
        return *floater;
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<Floater> floater;
};

// Stores the values as text, the form they have in a level, so the floater's own parsing is part
// of what is tested.
Torvane::PropertyList props(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Torvane::PropertyList list;
    for (const auto& e : entries)
        list.setValueForKey(e.first, Torvane::Property(e.second));
    return list;
}

TEST_F(FloaterTest, BodyHasOnePointPerVertexAndSpringsAtTheScaledPolygonLengths)
{
    // A bad entry is skipped and reading goes on, which is why spring 3 counts although 1 and 2 do
    // not. A missing number ends the list. The edge springs are appended after the internal ones,
    // so they start at place 2.
    Floater& f = load(kSquare,
                      props({{"InternalSpring0", "0 2 50 0.5"}, {"InternalSpring1", "1 3 60"},
                             {"InternalSpring2", "1 9 70 0.1"}, {"InternalSpring3", "3 1 80 0.2"},
                             {"InternalSpring5", "0 1 90 0.3"}, {"EdgeSpringK", "200"}}),
                      Vector2(5, 5), Vector2(2, 3));
    ASSERT_TRUE(f.mPointMasses);
    ASSERT_EQ(f.mPointMasses->mParticles.size(), 4u);
    // Vertex 2 is (1, 1); scaled by (2, 3) and moved by (5, 5) it becomes (7, 8).
    EXPECT_EQ(f.mPointMasses->mParticles[2].mPos, Vector2(7, 8)) << "point i starts at world vertex i";

    // Read: 0-2 and 3-1; 1-3 lacks a field, 1-9 names no vertex, 5 follows a gap.
    ASSERT_EQ(f.mSprings.size(), 2u + 4u);
    EXPECT_EQ(f.mSprings[0].mIndexB, 2);
    EXPECT_FLOAT_EQ(f.mSprings[0].mK, 50.0f);
    EXPECT_FLOAT_EQ(f.mSprings[0].mRestLength, std::sqrt(4.0f * 4.0f + 6.0f * 6.0f))
        << "the rest length comes from the polygon at the object's scale";
    EXPECT_EQ(f.mSprings[1].mIndexA, 3);
    for (int i = 0; i < 4; ++i) {
        const Floater::InternalSpring& edge = f.mSprings[static_cast<size_t>(2 + i)];
        EXPECT_EQ(edge.mIndexA, i);
        EXPECT_EQ(edge.mIndexB, (i + 1) % 4);
        EXPECT_FLOAT_EQ(edge.mK, 200.0f);
        // A side of 2 becomes 4 along x and 6 along y. Edge 0 runs along x, and the directions
        // take turns.
        EXPECT_FLOAT_EQ(edge.mRestLength, i % 2 == 0 ? 4.0f : 6.0f);
        EXPECT_FLOAT_EQ(edge.mBaseLength, edge.mRestLength);
    }
}

TEST_F(FloaterTest, InternalSpringsStartAtNumberZero)
{
    Floater& f = load(kSquare, props({{"InternalSpring1", "0 2 50 0.5"}}));
    EXPECT_EQ(f.mSprings.size(), 4u) << "only the edge springs";
}

TEST_F(FloaterTest, MeshIndicesWithoutTextureCoordinatesAreDropped)
{
    // The Other element inside UVs must not use up a number, otherwise the centre's coordinates
    // would no longer be number 4.
    Floater& f = load(std::string(kSquare) + R"(<UVs><UV pos="0 0"/><UV pos="1 0"/><Other/><UV pos="1 1"/>
        <UV pos="0 1"/><UV pos="0.5 0.5"/></UVs>
        <VertIndices><Vert index="4"/><Vert index="0"/><Vert index="-1"/><Vert index="5"/><Vert index="1"/></VertIndices>)");
    ASSERT_EQ(f.mUVs.size(), 5u);
    EXPECT_EQ(f.mUVs[4], Vector2(0.5f, 0.5f));
    EXPECT_EQ(f.mVertIndices, (std::vector<unsigned int>{4, 0, 1}))
        << "index 4 is the centre with the fifth UV; -1 and 5 have no UV";
    // The drawing arrays have one place for each index that was kept, not for each vertex.
    EXPECT_EQ(f.mDrawPositions.size(), 3u);
    EXPECT_EQ(f.mDrawUVs.size(), 3u);
}

TEST_F(FloaterTest, GravityIgnoresMassAndLiftStartsAboveTheSubmersionFloor)
{
    struct Case {
        float submersion;
        float mass;
        float expectedStep; // y displacement over one step of 0.1 s
    };
    // Gravity force 10 x 2 = 20 per point whatever its mass; lift
    // 80 x (submersion - 1.3) x mass, so its acceleration ignores mass.
    const Case cases[] = {
        {0.0f, 1.0f, -20.0f * 0.01f},
        {0.0f, 2.0f, -10.0f * 0.01f},
        {1.3f, 2.0f, -10.0f * 0.01f},
        {2.3f, 2.0f, (80.0f - 10.0f) * 0.01f},
        {2.3f, 4.0f, (80.0f - 5.0f) * 0.01f},
    };
    for (const Case& c : cases) {
        char mass[16];
        std::snprintf(mass, sizeof mass, "%g", static_cast<double>(c.mass));
        // Springs and shape matching off: only gravity and lift act.
        Floater& f = load(kSquare, props({{"PointMass", mass}, {"ShapeMatchingK", "0"}, {"EdgeSpringK", "0"}}));
        f.mSubmersion = c.submersion;
        const Vector2 before = f.mPointMasses->mParticles[0].mPos;
        f.update(0.1f);
        EXPECT_NEAR(f.mPointMasses->mParticles[0].mPos.y - before.y, c.expectedStep, 1e-4f)
            << "submersion " << c.submersion << " mass " << c.mass;
        EXPECT_NEAR(f.mPointMasses->mParticles[0].mPos.x, before.x, 1e-5f);
        EXPECT_EQ(f.mSubmersion, 0.0f) << "the update consumes the submersion";
    }
}

TEST_F(FloaterTest, ShapeMatchingPullsTowardsTheRigidPoseUndamped)
{
    // Both damping values must give the same result, although mVel is set to something a damping
    // term would react to.
    for (const char* damping : {"0", "50"}) {
        Floater& f = load(kSquare, props({{"ShapeMatchingDamping", damping}, {"EdgeSpringK", "0"},
                                          {"EdgeSpringDamping", "0"}, {"GravityScale", "0"}}));
        f.update(0.0f);
        // Point 0 pushed aside, at rest but with a velocity the damping would see.
        Torvane::Particle& p = f.mPointMasses->mParticles[0];
        // With the old position equal to the new one the point has no motion of its own, so
        // whatever it moves in the step comes from shape matching.
        p.mPos = p.mOldPos = p.mPos + Vector2(-0.1f, 0.05f);
        p.mVel = Vector2(-5.0f, 2.0f);
        // Recomputes the targets for the displaced point, because its shift also changes the pose
        // that fits all the points best. The expected value has to use the targets that the update
        // will see.
        f._updateGlobalShape(false);
        const Vector2 offset = p.mPos - f.targets()[0];
        // One step closes a tenth of the gap: 1000 x 0.01 x 0.01 = 0.1.
        const Vector2 expected = p.mPos - offset * (1000.0f * 0.01f * 0.01f);
        f.update(0.01f);
        EXPECT_NEAR(p.mPos.x, expected.x, 1e-5f) << "damping " << damping;
        EXPECT_NEAR(p.mPos.y, expected.y, 1e-5f) << "damping " << damping;
    }
}

TEST_F(FloaterTest, AngleIsTheMeanOfThePointAnglesWithOppositeSignsMirrored)
{
    // A diamond whose points turn by -3 and +3 radians in turn: the centre
    // stays at the origin, and the mean is taken after the wrap.
    const char* diamond =
        R"(<Shapes><Shape><Point pos="1 0"/><Point pos="0 1"/><Point pos="-1 0"/><Point pos="0 -1"/></Shape></Shapes>)";
    struct Case {
        float first;
        float expected;
    };
    // First -3: the +3 points are mirrored to -3. First +3: the -3 points
    // are shifted by a whole turn to 3.283.
    for (const Case& c : {Case{-3.0f, -3.0f}, Case{3.0f, (3.0f + (-3.0f + 6.2831855f)) / 2.0f}, Case{0.5f, 0.5f}}) {
        Floater& f = load(diamond);
        // Neighbouring points turn in opposite directions, except in the 0.5 case, where all turn
        // alike and no wrap is involved.
        const float turns[4] = {c.first, c.first == 0.5f ? 0.5f : -c.first, c.first, c.first == 0.5f ? 0.5f : -c.first};
        const Vector2 r[4] = {Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0), Vector2(0, -1)};
        for (int i = 0; i < 2; ++i) {
            const Vector2 p = r[i].rotated(turns[i]);
            f.mPointMasses->mParticles[static_cast<size_t>(i)].mPos = p;
            // The opposite point is set to the exact negative, so the four positions cancel and
            // the centre stays at zero.
            f.mPointMasses->mParticles[static_cast<size_t>(i + 2)].mPos = -p;
        }
        f._derivePositionAndAngle();
        EXPECT_NEAR(f.getLocalAngle(), c.expected, 1e-4f) << "first " << c.first;
        EXPECT_NEAR(f.getLocalPosition().x, 0.0f, 1e-6f);
    }
}

// A teleport duck counts as gliding while its current stop is a later one in the list. Index 2 is
// one past the two stops, so the check must not read the list there.
TEST_F(FloaterTest, CollidesWithEverythingButCollectiblesAndDucksThatDoNotGlide)
{
    Floater& f = load(kSquare);
    InteractiveObject plain(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    InteractiveObject collectible(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    collectible.mObjectType = InteractiveObject::OT_COLLECTIBLE;
    InteractiveObject bomb(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    bomb.mObjectType = InteractiveObject::OT_BOMB;
    Floater other(Vector2(0, 0), 0.0f, Vector2(1, 1));
    Rururuvo::StarSeed duck(Vector2(0, 0), 0.0f, Vector2(1, 1));
    Rururuvo::StarSeed teleport(Vector2(0, 0), 0.0f, Vector2(1, 1));
    teleport.mStarType = Rururuvo::StarSeed::STARTYPE_TELEPORT;
    teleport.mWaypoints = {{Vector2(0, 0), 1.0f, 0.0f, InteractiveObject::ME_OUT, true, false},
                           {Vector2(5, 0), 1.0f, 2.0f, InteractiveObject::ME_OUT, true, false}};
    struct Case {
        InteractiveObject* object;
        int waypoint;
        bool expected;
        const char* what;
    };
    for (const Case& c : {Case{&plain, 0, true, "plain"}, Case{&bomb, 0, true, "bomb"},
                          Case{&other, 0, true, "floater"}, Case{&collectible, 0, false, "collectible"},
                          Case{&duck, 0, false, "duck"}, Case{&teleport, 0, false, "teleport duck before a jump"},
                          Case{&teleport, 1, true, "teleport duck gliding"},
                          Case{&teleport, 2, false, "teleport duck past its stops"}}) {
        teleport.mWaypointIndex = c.waypoint;
        EXPECT_EQ(f.shouldCollideWithInteractiveObject(c.object), c.expected) << c.what;
    }
}

// Clockwise, so that the edges' left normals point out; edge 3 runs
// along the bottom from (1, -1) to (-1, -1).
const char* const kClockwiseSquare =
    R"(<Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes>)";

// A small pool of fluid with one particle that a test follows. particle() looks it up again on
// each call, so it shows the state after the collision.
struct FluidContact {
    Rururuvo::Fluids fluids{10, Torvane::AABB(Vector2(-20, -20), Vector2(20, 20))};
    int index = -1;
    Torvane::FluidParticle& particle() { return fluids.getParticlesForFluid(1)->mParticles[static_cast<size_t>(index)]; }
};

TEST_F(FloaterTest, FluidContactSplitsTheDepthByMass)
{
    // With masses 2 and 1 the particle takes two thirds of the 0.3, moving down by 0.2, and the
    // edge takes 0.1, halved to 0.05 at its ends. A mass of zero means immovable, and the other
    // side then takes the full depth plus 0.001.
    struct Case {
        const char* pointMass;
        float particleMass;
        float particleY;
        float edgeY;
    };
    // The particle lies 0.3 inside the bottom edge, midway along it.
    const Case cases[] = {
        {"1", 1.0f, -0.7f - 0.2f, -1.0f + 0.05f},     // edge 2 : particle 1, the edge's share halved at t = 0.5
        {"0", 1.0f, -0.7f - 0.301f, -1.0f},           // an immovable edge: the particle takes depth + 0.001
        {"1", 0.0f, -0.7f, -1.0f + 0.5f * 0.301f},    // an immovable particle: the edge takes it
    };
    for (const Case& c : cases) {
        Floater& f = load(kClockwiseSquare, props({{"PointMass", c.pointMass}}));
        // A step of no time, so gravity has not moved the edge from y = -1 before the contact.
        f.update(0.0f);
        FluidContact contact;
        // Old and new position are equal: the particle is at rest, and the check covers the
        // correction of the depth without an impulse.
        contact.index = contact.fluids.addParticle(1, c.particleMass, Vector2(0.0f, -0.7f), Vector2(0.0f, -0.7f), 0.0f, 0.0f);
        bool remove = true;
        f.particleHasCollided(&contact.fluids, Rururuvo::ParticleDescription(1, contact.index, 1), 0, remove);
        EXPECT_FALSE(remove);
        EXPECT_FLOAT_EQ(f.mSubmersion, 1.0f) << "under a downward edge a particle counts 1";
        EXPECT_NEAR(contact.particle().mPos.y, c.particleY, 1e-5f) << "point mass " << c.pointMass;
        EXPECT_NEAR(f.mPointMasses->mParticles[3].mPos.y, c.edgeY, 1e-5f) << "point mass " << c.pointMass;
        EXPECT_NEAR(f.mPointMasses->mParticles[0].mPos.y, c.edgeY, 1e-5f) << "point mass " << c.pointMass;
        EXPECT_EQ(f.mPointMasses->mParticles[1].mPos.y, 1.0f) << "the far points stay";
    }
}

TEST_F(FloaterTest, ApproachingParticleTradesAnImpulseWithTheWholeEdgeAndSideContactsCountAThird)
{
    Floater& f = load(kClockwiseSquare);
    f.update(0.0f);
    FluidContact contact;
    // Moving up into the bottom edge by 0.1 a step: jn = 1.2 x 0.1 / (1 + 1/2) = 0.08.
    contact.index = contact.fluids.addParticle(1, 1.0f, Vector2(0.0f, -0.7f), Vector2(0.0f, -0.8f), 0.0f, 0.0f);
    bool remove = false;
    f.particleHasCollided(&contact.fluids, Rururuvo::ParticleDescription(1, contact.index, 1), 0, remove);
    // Velocity is the difference between new and old position, so an impulse shows in mOldPos.
    // Moving it up by 0.08 slows the particle, and moving the edge's ends down by 0.08 speeds them
    // upwards.
    EXPECT_NEAR(contact.particle().mOldPos.y, -0.8f + 0.08f, 1e-5f);
    for (size_t point : {size_t(3), size_t(0)}) {
        const Torvane::Particle& p = f.mPointMasses->mParticles[point];
        EXPECT_NEAR(p.mOldPos.y, -1.0f - 0.08f, 1e-5f) << "each end takes the whole impulse";
        EXPECT_NEAR(p.mOldPos.x, p.mPos.x, 1e-6f) << "no tangential motion, no friction";
    }

    // Leaving through the right edge: no impulse, and a side counts 0.33.
    const int leaving = contact.fluids.addParticle(1, 1.0f, Vector2(0.8f, 0.0f), Vector2(0.7f, 0.0f), 0.0f, 0.0f);
    // Contacts add up, so the count from the bottom edge is cleared before the side is measured.
    f.mSubmersion = 0.0f;
    f.particleHasCollided(&contact.fluids, Rururuvo::ParticleDescription(1, leaving, 1), 0, remove);
    EXPECT_FLOAT_EQ(f.mSubmersion, 0.33f);
    EXPECT_NEAR(contact.fluids.getParticlesForFluid(1)->mParticles[static_cast<size_t>(leaving)].mOldPos.x, 0.7f, 1e-6f);

    f.mRemoveMe = true;
    f.mSubmersion = 0.0f;
    f.particleHasCollided(&contact.fluids, Rururuvo::ParticleDescription(1, leaving, 1), 0, remove);
    EXPECT_EQ(f.mSubmersion, 0.0f) << "a floater on its way out ignores fluid";
}

} // namespace
