/*
 * Checks an object's vacuum: the polygon built for its zone, the keys that ask for it or remove
 * it, the force it puts on particles, and how often its rays are cast. setProperties() reads the
 * keys and notes whether a zone is wanted, _buildVaccuum() then appends the zone to the object's
 * polygons, and update() casts the rays on some of its frames. Objects share a static counter that
 * spreads their casts over different frames, so it is reset around each test.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Particles/BaseParticle.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rururuvo::InteractiveObject;
using Torvane::Vector2;

const InteractiveObject::Polygon kBox = {Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)};

class VacuumObject : public InteractiveObject {
public:
    VacuumObject() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false)
    {
        // One solid polygon comes first, so a zone built later gets index 1.
        mShapes = {kBox};
        updateShapes();
    }
    using InteractiveObject::_buildVaccuum;
    using InteractiveObject::_castVacuumRays;
};

Torvane::PropertyList props(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, Torvane::Property(entry.second));
    return list;
}

class InteractiveObjectVacuum : public ::testing::Test {
protected:
    // The starting countdown of an object depends on how many were set up before it, so a count
    // left by another test would shift the values expected here.
    void SetUp() override { InteractiveObject::resetVacuumCounter(); }
    void TearDown() override { InteractiveObject::resetVacuumCounter(); }
};

TEST_F(InteractiveObjectVacuum, TheZoneIsTheLastPolygonWithItsCentresThenTheArc)
{
    VacuumObject plain;
    plain.setProperties(props({{"VacuumOn", "1"}}));
    plain._buildVaccuum();
    ASSERT_EQ(plain.mVacuumShapeIndex, 1);
    const InteractiveObject::Polygon& zone = plain.mShapes[1];
    // trunc(90 x 0.2) is 18, which beats the minimum of 10; two more make 20 arc points, and the
    // centre at index 0 makes 21. The 20 rays take two entries each in mVacuumVerts, hence 40.
    ASSERT_EQ(zone.size(), 21u) << "max(trunc(90 x 0.2), 10) + 2 arc points and one centre";
    EXPECT_EQ(plain.mVacuumCenterCount, 1);
    EXPECT_EQ(plain.mVacuumRayCount, 20);
    EXPECT_EQ(plain.mVacuumVerts.size(), 40u);
    // From the maximum angle down to the minimum, at the reach.
    EXPECT_NEAR(zone[1].x, 8.0f * std::cos(0.7853982f), 1e-4f);
    EXPECT_NEAR(zone[1].y, 8.0f * std::sin(0.7853982f), 1e-4f);
    EXPECT_NEAR(zone[20].y, -8.0f * std::sin(0.7853982f), 1e-4f);

    VacuumObject wide;
    wide.setProperties(props({{"VacuumMinAngle", "-90"}, {"VacuumMaxAngle", "90"}, {"VacuumNumRaycasts", "4"},
                              {"VacuumCenterOffsetA", "0 0"}, {"VacuumCenterOffsetB", "0 2"}}));
    wide._buildVaccuum();
    const InteractiveObject::Polygon& two = wide.mShapes[wide.mVacuumShapeIndex];
    // The span of 180 degrees gives trunc(180 x 0.2) + 2 = 38 arc points after the two centres.
    // The VacuumNumRaycasts of 4 does not lower that number.
    ASSERT_EQ(two.size(), 2u + 38u);
    EXPECT_EQ(wide.mVacuumCenterCount, 2);
    // The first ray leaves from B, the last from A.
    EXPECT_NEAR(two[2].x, 0.0f, 1e-4f);
    // With a reach of 8, the ray at 90 degrees from B at (0, 2) ends at y = 10, and the one at -90
    // degrees from A at the origin ends at y = -8.
    EXPECT_NEAR(two[2].y, 10.0f, 1e-4f);
    EXPECT_NEAR(two.back().y, -8.0f, 1e-4f);
}

TEST_F(InteractiveObjectVacuum, OnlyReachingKeysAskForAZoneAndIgnoreVacuumTakesItAway)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        int index;
    };
    // 999 marks a zone that is wanted but not built yet; _buildVaccuum() replaces it with the real
    // index. -1 means no zone. A base angle or blowing direction alone does not ask for one.
    for (const Case& c : {Case{"base angle alone", {{"VacuumBaseAngle", "90"}, {"VacuumBlows", "1"}}, -1},
                          Case{"force", {{"VacuumForce", "30"}}, 999},
                          Case{"ignored over defaults", {{"VacuumForce", "30"}, {"IgnoreVacuum", "1"}}, -1}}) {
        SCOPED_TRACE(c.name);
        VacuumObject o;
        o.setProperties(props(c.keys));
        EXPECT_EQ(o.mVacuumShapeIndex, c.index);
    }

    // The file's defaults built a zone; the level's "IgnoreVacuum" removes
    // it and every other polygon stays.
    VacuumObject built;
    built.setProperties(props({{"VacuumMaxD", "6"}}));
    built._buildVaccuum();
    ASSERT_EQ(built.mShapes.size(), 2u);
    // The zone goes from the local and the world polygons alike, so the two lists keep matching by
    // index. The force stays at its default of 20, not the 99 given here.
    built.setProperties(props({{"IgnoreVacuum", "1"}, {"VacuumForce", "99"}}));
    EXPECT_EQ(built.mVacuumShapeIndex, -1);
    EXPECT_EQ(built.mShapes.size(), 1u);
    EXPECT_EQ(built.mGlobalShapes.size(), 1u);
    EXPECT_FLOAT_EQ(built.mVacuumForce, 20.0f) << "no other key of that call is read";

    VacuumObject refused;
    const int32_t severity = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    refused.setProperties(props({{"VacuumMaxD", "0"}}));
    Torvane::Logger::mMinimalSeverityToLog = severity;
    // A reach of 0 is turned down and the default of 8 stays. The force formula divides by the
    // reach, so zero could not be used there.
    EXPECT_FLOAT_EQ(refused.mVacuumMaxD, 8.0f);
}

TEST_F(InteractiveObjectVacuum, TheForcePeaksAtTheCentreLineAndVanishesAtTheReach)
{
    VacuumObject o;
    o.setProperties(props({{"VacuumOn", "1"}, {"VacuumFriction", "0"}}));
    o._buildVaccuum();
    struct Case {
        Vector2 at;
        float force;
    };
    // force / r^2 - force, r = distance / reach, limited to 0 .. 50.
    for (const Case& c : {Case{Vector2(0.005f, 0), 50.0f}, Case{Vector2(8, 0), 0.0f}, Case{Vector2(9, 0), 0.0f},
                          Case{Vector2(4, 0), 50.0f}, Case{Vector2(6, 0), 20.0f / 0.5625f - 20.0f}}) {
        Torvane::BaseParticle p;
        // Equal positions mean that the particle is at rest. The centre is at the origin, so the
        // pull on these points is along negative x, which is why the check below flips the sign.
        p.mPos = p.mOldPos = c.at;
        o.applyVacuumForce(&p);
        EXPECT_NEAR(-p.mForce.x, c.force, 1e-3f) << c.at.x;
        EXPECT_EQ(p.mForce.y, 0.0f);
    }

    o.mVacuumBlows = true;
    o.mVacuumFriction = 0.5f;
    Torvane::BaseParticle p;
    p.mPos = Vector2(6, 0);
    // The particle moves by (0, 1) per step, at right angles to the pull along x, so a friction of
    // 0.5 leaves 0.5 of it.
    p.mOldPos = Vector2(6, -1);
    o.applyVacuumForce(&p);
    EXPECT_GT(p.mForce.x, 0.0f) << "a blower pushes away";
    EXPECT_NEAR(p.mPos.y - p.mOldPos.y, 0.5f, 1e-5f) << "friction takes half of the motion across the pull";
}

TEST_F(InteractiveObjectVacuum, RaysAreCastEveryFifthFrameStaggeredAcrossObjects)
{
    VacuumObject first;
    VacuumObject second;
    // The order matters: the first object built gets countdown 0 and the second 1, which puts
    // their casts on different frames.
    for (VacuumObject* o : {&first, &second}) {
        o->setProperties(props({{"VacuumOn", "1"}}));
        o->_buildVaccuum();
    }
    EXPECT_EQ(first.mVacuumRaycastCountdown, 0);
    EXPECT_EQ(second.mVacuumRaycastCountdown, 1);

    std::vector<int> castFrames;
    for (int frame = 0; frame < 12; ++frame) {
        // A cast restores the zone from the object's transform; between
        // casts it stays where the rays left it.
        first.mGlobalShapes[1][1] = Vector2(100, 100);
        first.setLocalPosition(Vector2(0.0f, 0.0f));
        first.update(1.0f / 60.0f);
        if (first.mGlobalShapes[1][1].x != 100.0f)
            castFrames.push_back(frame);
    }
    EXPECT_EQ(castFrames, (std::vector<int>{0, 5, 10}));

    first.setMotorOn(false);
    EXPECT_FALSE(first.mVacuumOn);
    first.setMotorOn(true);
    EXPECT_TRUE(first.mVacuumOn);
    // The last cast was on frame 10 and the next was due on frame 15, so a countdown of 0 here can
    // only come from switching on.
    EXPECT_EQ(first.mVacuumRaycastCountdown, 0) << "switched on, the rays are cast at once";
}

} // namespace
