/*
 * Checks how soft bodies made of point masses collide with rigid objects, with each other and with
 * terrain. Each test writes a small level as text, loads it and calls a collision pass of the
 * world directly instead of playing frames, so the positions, forces and removal flags it reads
 * are the work of that pass alone. Bombs, switches and spouts are test kinds that log the calls
 * they receive, while floaters and balloons are the real ones. Kinds must be registered and shape
 * files served before a level is loaded.
 */
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Floater.h"
#include "Interactive/FloaterKinds.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace WorldLevelSupport;
using Rururuvo::Floater;
using Rururuvo::GridCell;
using Rururuvo::WaterBalloon;
using Rururuvo::World;
using Strings = std::vector<std::string>;
using Torvane::Vector2;

// A clockwise square of side 2 (times the level scale 0.8) as the soft body.
const char* const kSoftSquare = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes>
<DefaultProperties><Property name="GravityScale" value="0"/></DefaultProperties></InteractiveObject>)";

// A plate with a second, vacuum-like polygon above it.
const char* const kTwoPolygons = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes>
<Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape>
<Shape><Point pos="-2 1"/><Point pos="-2 5"/><Point pos="2 5"/><Point pos="2 1"/></Shape>
</Shapes></InteractiveObject>)";

// A post much taller than the soft square: its corners stay clear of it.
const char* const kPost = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -5"/><Point pos="-1 5"/><Point pos="1 5"/><Point pos="1 -5"/></Shape></Shapes></InteractiveObject>)";

// Supplies the logging kinds, the shape files and short builders for level text. The tests reach
// objects and their points by the names given in that text.
class WorldFloaterCollisionsGLTest : public WorldLevelFixture {
protected:
    void SetUp() override
    {
        WorldLevelFixture::SetUp();
        // These kinds only write to the object's own log, so a test can count contacts and see
        // which sort of call was made without a bomb going off.
        for (const char* word : {"bomb", "switch", "spout"}) {
            const int type = std::string(word) == "bomb"     ? InteractiveObject::OT_BOMB
                             : std::string(word) == "switch" ? InteractiveObject::OT_SWITCH
                                                             : InteractiveObject::OT_SPOUT;
            Rururuvo::ObjectKind kind = testKind(type, &events);
            // The flag separates the two ways to set off a bomb: a floater's touch passes false
            // and logs "light", a teleporting duck passes true and logs "explode now".
            kind.setToExplode = [](InteractiveObject* o, bool now) {
                as(o)->log.push_back(now ? "explode now" : "light");
            };
            // A switch counts as momentary unless its level text sets Flip.
            kind.isMomentarySwitch = [](const InteractiveObject* o) { return !as(o)->flip; };
            kind.triggerMomentary = [](InteractiveObject* o, const Vector2&) { as(o)->log.push_back("press"); };
            Rururuvo::ObjectKinds::registerKind(word, kind);
        }
        Rururuvo::registerFloaterKinds();
    }

    World& level(const std::string& body, const std::vector<std::string>& rows = WorldTestSupport::filled(40, 30, '.'))
    {
        // The shapes are served before the load, because the objects name these files in their
        // Filename property.
        files->add("/Objects/soft.hs", kSoftSquare);
        files->add("/Objects/two.hs", kTwoPolygons);
        files->add("/Objects/post.hs", kPost);
        World& w = loadLevel(body, rows);
        // One completion call by now means that the load finished inside loadLevel, so the tests
        // can use the objects straight away.
        EXPECT_EQ(loadedCalls, 1);
        return w;
    }

    static std::string soft(const std::string& name, const std::string& type, float x, float y,
                            const std::string& more = "")
    {
        return object(name, at(x, y), property("Type", type) + property("Filename", "/Objects/soft.hs") + more);
    }

    // An empty type leaves the Type property out altogether, which gives a plain object rather
    // than one of the registered kinds.
    static std::string plate(const std::string& name, const std::string& type, float x, float y,
                             const std::string& more = "")
    {
        return object(name, at(x, y),
                      (type.empty() ? std::string() : property("Type", type)) +
                          property("Filename", "/Objects/plate.hs") + more);
    }

    // The cast is unchecked, so the name must belong to a floater or to a balloon, which is a
    // floater too.
    Floater* floater(const std::string& name) { return static_cast<Floater*>(named(name)); }
    // Indices follow the order of the points in the shape file. For a soft square at the origin, 0
    // is (-0.8, -0.8), 1 is (-0.8, 0.8), 2 is (0.8, 0.8) and 3 is (0.8, -0.8). The reference is to
    // the live particle, so a test can also write to it.
    Torvane::Particle& point(const std::string& name, int i)
    {
        return floater(name)->mPointMasses->mParticles[static_cast<size_t>(i)];
    }
};

TEST_F(WorldFloaterCollisionsGLTest, BalloonOnABalloonPoppingObjectPopsOnceAndNothingMoves)
{
    // Point contact (the plate holds a balloon point) and vertex contact
    // (the balloon holds a plate corner, but no balloon point lies in the plate).
    struct Case {
        float plateX;
        const char* what;
    };
    for (const Case& c : {Case{0.5f, "points inside"}, Case{3.0f, "a plate corner inside"}}) {
        World& w = level(soft("b", "waterballoon", 0, 0, property("InitialParticles", "water 4")) +
                         plate("pin", "", c.plateX, 0.0f, property("PopsBalloons", "1")));
        WaterBalloon* b = static_cast<WaterBalloon*>(named("b"));
        // Copies, to be compared exactly below: a balloon that pops must not be pushed even
        // slightly.
        std::vector<Vector2> before;
        for (const Torvane::Particle& p : b->mPointMasses->mParticles)
            before.push_back(p.mPos);
        // Guards the setup, since a pair whose boxes miss each other would make the case
        // meaningless.
        ASSERT_TRUE(b->mAABB.intersects(named("pin")->mAABB)) << c.what;
        w._handleFloaterVsObjectCollision(b, named("pin"));
        // The pop only flags the balloon. It stays in the level until a later update, which is why
        // its points can still be read below.
        EXPECT_TRUE(b->mRemoveMe) << c.what;
        EXPECT_EQ(w.mGameState->mBalloonPopReasons["b"], WaterBalloon::WBCR_OBJECT) << c.what;
        // The level has no water of its own, so these are exactly the four from InitialParticles,
        // even where several points touch the pin in one call.
        EXPECT_EQ(w.mFluids->getParticlesForFluid(RururuvoConstants::FT_WATER)->mNumParticles, 4)
            << "the pop released what it held";
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(b->mPointMasses->mParticles[i].mPos, before[i]) << c.what << ": nothing more resolves";
    }
}

TEST_F(WorldFloaterCollisionsGLTest, EveryContactLightsABombAndPressesOnlyMomentarySwitches)
{
    // The soft square (half side 0.8) overlaps the plates by 0.6: two of its points lie in each.
    World& w = level(soft("f", "floater", 0, 0) + plate("bomb", "bomb", 1.4f, 0.5f) + plate("push", "switch", -1.4f, 0.5f) +
                     plate("flip", "switch", 0.3f, -1.4f, property("Flip", "1")));
    w._handleFloaterVsObjectCollision(floater("f"), named("bomb"));
    const Strings lit = logOf("bomb");
    // Needed beside the next check, where an empty log would match an empty list.
    EXPECT_GE(lit.size(), 2u);
    EXPECT_EQ(lit, Strings(lit.size(), "light")) << "a touch only lights; the bomb decides what a second one does";

    // The bodies are handled one after another, so the floater meets this switch from where the
    // bomb left it.
    w._handleFloaterVsObjectCollision(floater("f"), named("push"));
    EXPECT_GE(logOf("push").size(), 2u);
    EXPECT_EQ(logOf("push"), Strings(logOf("push").size(), "press"));
    w._handleFloaterVsObjectCollision(floater("f"), named("flip"));
    EXPECT_TRUE(logOf("flip").empty()) << "flip switches ignore floaters";

    EXPECT_LE(point("f", 2).mPos.x, 1.4f - 0.8f + 1e-4f) << "pushed out of the bomb";
}

TEST_F(WorldFloaterCollisionsGLTest, VacuumPolygonPullsWhileOnAndNeverPushes)
{
    for (bool on : {true, false}) {
        // The floater sits inside the second polygon, clear of the first.
        World& w = level(soft("f", "floater", 0, 2.4f) +
                         object("vac", at(0, 0), property("Type", "spout") + property("Filename", "/Objects/two.hs")));
        InteractiveObject* vac = named("vac");
        // Shape indices count from zero, so 1 is the upper polygon. At scale 0.8 it spans y 0.8 to
        // 4.0 and the plate ends at 0.8, while the floater at 2.4 reaches from 1.6 to 3.2 and so
        // lies wholly in the upper one.
        vac->mVacuumShapeIndex = 1;
        vac->mVacuumOn = on;
        const Vector2 before = point("f", 0).mPos;
        w._handleFloaterVsObjectCollision(floater("f"), vac);
        EXPECT_EQ(point("f", 0).mPos, before) << "no push out of a vacuum polygon";
        for (int i = 0; i < 4; ++i) {
            // The pull is added as a force on each of the square's four points and moves nothing
            // yet, so the position check above holds with the vacuum on as well as off.
            EXPECT_EQ(point("f", i).mForce != Vector2(0, 0), on) << "vacuum on " << on << ", point " << i;
        }
    }
}

TEST_F(WorldFloaterCollisionsGLTest, MovingObjectCarriesAStillPointAlong)
{
    // Zero friction leaves the motion along the wall out of the result, and elasticity 1 keeps the
    // arithmetic below simple.
    World& w = level(soft("f", "floater", 0, 0, property("CollisionElasticityWorld", "1") +
                                                     property("CollisionFrictionWorld", "0")) +
                     object("wall", at(1.4f, 0.0f), property("Filename", "/Objects/post.hs")));
    // At 1/60 s a frame, -6 units per second is a step of -0.1.
    named("wall")->mVelocity = Vector2(-6.0f, 0.0f);
    Torvane::Particle& p = point("f", 3); // (0.8, -0.8), 0.2 inside the post's left side
    // A point's velocity is the difference between its two positions, so making them equal puts it
    // at rest.
    p.mOldPos = p.mPos;
    w._handleFloaterVsObjectCollision(floater("f"), named("wall"));
    // Relative step +0.1 along the wall's outward normal (-1, 0), reflected
    // to -0.1, kept by elasticity 1 x (r . n) = 0.1: a step of 0.01 to the left.
    EXPECT_NEAR(p.mPos.x, 0.6f, 1e-4f);
    // The step is the new position minus the old one, so mOldPos has to end near 0.61.
    EXPECT_NEAR(p.mPos.x - p.mOldPos.x, -0.01f, 1e-5f);
}

TEST_F(WorldFloaterCollisionsGLTest, FloaterPairsSplitByMassAndOnlyTheFirstFloatersPointsMove)
{
    struct Case {
        const char* massA;
        const char* massB;
        // A point mass of 0 makes a body immovable, and the other then takes the whole correction.
        // With equal masses the 0.2 overlap splits into about 0.133 for the point and 0.067 for
        // the edge.
        float aMove;  // of a's point inside b, along b's normal
        float bMove;  // of b's edge points
    };
    // a's point 2 (0.8, 0.8) is 0.2 inside b's left edge; its other points are outside b.
    const Case cases[] = {
        {"1", "1", 0.2f * 2.0f / 3.0f, 0.2f / 3.0f},
        {"0", "1", 0.0f, 0.201f},
        {"1", "0", 0.201f, 0.0f},
        {"0", "0", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        World& w = level(soft("a", "floater", 0, 0, property("PointMass", c.massA)) +
                         soft("b", "floater", 1.4f, 0.5f, property("PointMass", c.massB)));
        // Taken by value before the pass, because point() refers to particles that the pass is
        // about to move.
        const Vector2 a2 = point("a", 2).mPos;
        const Vector2 b0 = point("b", 0).mPos;
        const Vector2 b1 = point("b", 1).mPos;
        const Vector2 a1 = point("a", 1).mPos;
        w._handleFloaterVsFloaterCollision(floater("a"), floater("b"));
        EXPECT_NEAR(a2.x - point("a", 2).mPos.x, c.aMove, 1e-4f) << c.massA << "/" << c.massB;
        // Points 0 and 1 are the ends of b's left edge at x = 0.6. Their shifts are summed, as the
        // edge's share is spread over both.
        const float bMoved = (point("b", 0).mPos.x - b0.x) + (point("b", 1).mPos.x - b1.x);
        EXPECT_NEAR(bMoved, c.bMove, 1e-4f) << c.massA << "/" << c.massB;
        EXPECT_EQ(point("a", 1).mPos, a1) << "a's points outside b stay";
        if (std::string(c.massA) == "0" && std::string(c.massB) == "0") {
            EXPECT_EQ(point("a", 2).mOldPos, a2) << "no impulse between immovable bodies";
        }
    }
}

TEST_F(WorldFloaterCollisionsGLTest, FramePassPopsBalloonsOnCoalAndDropsFloatersLeavingSideways)
{
    World& probe = level("");
    // Read from a first, empty level, because the text of the second one needs the edge to place a
    // body ten units beyond it.
    const float left = probe.mWorldBounds.Min.x;
    World& w = level(soft("b", "waterballoon", -6, -6) + soft("f", "floater", 6, -6) +
                     soft("gone", "floater", left - 10.0f, 0.0f) + soft("high", "floater", 0.0f, 40.0f));
    // The cells under point 0 of both bodies turn to coal.
    for (const char* name : {"b", "f"}) {
        const GridCell cell = w.mGrid->getCellForPos(point(name, 0).mPos);
        // Only the material is written, which is enough for the terrain pass. The floater gets the
        // same coal as the balloon, to show that the pop belongs to balloons.
        w.mMaterialGrid->at(cell.x, cell.y).material = RururuvoConstants::MT_COAL;
    }
    // Unlike the pair handlers, this pass goes through the level's bodies itself, so one call
    // covers all four.
    w._resolveSoftBodiesAgainstTerrain();
    EXPECT_EQ(w.mGameState->mBalloonPopReasons["b"], WaterBalloon::WBCR_TERRAIN);
    EXPECT_TRUE(named("b")->mRemoveMe);
    EXPECT_FALSE(named("f")->mRemoveMe) << "a floater does not pop";
    EXPECT_TRUE(named("gone")->mRemoveMe) << "out through the side";
    EXPECT_FALSE(named("high")->mRemoveMe) << "above an ordinary level it stays";
}

TEST_F(WorldFloaterCollisionsGLTest, TeleportingDuckSetsOffBombsItOverlaps)
{
    World& w = level(plate("bomb", "bomb", 3, 0) + plate("far", "bomb", 9, 0));
    // Built by hand, since the fixture registers no kind for ducks. Its shape spans x 2.5 to 4.1
    // at scale 0.8, which covers the near bomb's centre at 3 and stays well away from the one at
    // 9.
    auto* duck = new Rururuvo::StarSeed(Vector2(3.3f, 0.3f), 0.0f, Vector2(0.8f, 0.8f));
    duck->mStarType = Rururuvo::StarSeed::STARTYPE_TELEPORT;
    duck->mShapes = {InteractiveObject::Polygon{Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)}};
    // Has to come after mShapes is filled and before the pair pass looks at the duck.
    duck->updateShapes();
    w.mObjects.push_back(duck);
    w._resolveObjectPairs();
    // The one-element list also demands that the bomb is set off just once.
    EXPECT_EQ(logOf("bomb"), Strings{"explode now"}) << "even while not gliding";
    EXPECT_TRUE(logOf("far").empty());
}

} // namespace
