/*
 * Checks how an InteractiveObject moves under its motor, path, pin, switches and timers, by
 * comparing its pose after a known time with values worked out by hand. Key and value pairs go
 * through props() into a property list, setProperties() turns them into motor settings and path
 * points, and run() then steps update() at a fixed 60 frames a second. Properties have to be set
 * before frames are run, because the motion works from what they left in the object. Expected
 * times follow from distance over speed or angle over rate, with slack where single frames matter.
 */
#include "Interactive/InteractiveObject.h"

#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rururuvo::InteractiveObject;
using Torvane::Vector2;

constexpr float kDt = 1.0f / 60.0f;
// Radians per degree. Keys give angles in degrees while the object keeps radians, so expected
// angles are multiplied by this.
constexpr float kDegree = 0.017453292f;

// Opens _applyCommand to the tests, so that the rate of a motor command can be read without
// stepping any frames.
class MovingObject : public InteractiveObject {
public:
    explicit MovingObject(Vector2 pos = Vector2(0, 0), Vector2 scale = Vector2(1, 1))
        : InteractiveObject(pos, 0.0f, scale, true, false)
    {
    }
    using InteractiveObject::_applyCommand;

    void run(float seconds)
    {
        // Rounding keeps the frame count right when the float quotient falls just short of a whole
        // number: 0.25 s must give 15 frames, and truncating 14.9999 would give 14.
        for (int frames = static_cast<int>(std::lround(seconds / kDt)); frames > 0; --frames)
            update(kDt);
    }
};

Torvane::PropertyList props(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Pairs are set in the order given, so when a key occurs twice the later value is the one that
    // counts.
    Torvane::PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, Torvane::Property(entry.second));
    return list;
}

// A path of three points 4 apart along x: one second per segment at speed 4.
std::vector<std::pair<std::string, std::string>> line(std::vector<std::pair<std::string, std::string>> more)
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {"PathPos0", "0 0"}, {"PathPos1", "4 0"}, {"PathPos2", "8 0"}, {"MotorMoveSpeed", "4"}, {"MotorOn", "1"}};
    // The extra keys go last so that they override the defaults: the tests below pass a
    // MotorMoveSpeed of 3.5 or 0, which has to replace the 4 set above.
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

TEST(InteractiveObjectMotion, PerPointSettingsTakeTheGeneralKeyThenNumberedKeysUpToTheFirstGap)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<float> speeds;
    };
    const std::vector<std::pair<std::string, std::string>> path = {
        {"PathPos0", "0 0"}, {"PathPos1", "1 0"}, {"PathPos2", "2 0"}, {"MotorMoveSpeed", "2"}};
    // Case is taken by value because the path keys are appended to it below, and elements of an
    // initializer list are const. In the last case the missing key 1 ends the search, so the 5
    // under key 2 is not used and points 1 and 2 keep the general speed of 2.
    for (Case c : {Case{"0 and 1", {{"MotorMoveSpeed0", "3"}, {"MotorMoveSpeed1", "4"}}, {3, 4, 2, 2}},
                   Case{"1 without 0", {{"MotorMoveSpeed1", "4"}}, {2, 2, 2, 2}},
                   Case{"0 and 2 without 1", {{"MotorMoveSpeed0", "3"}, {"MotorMoveSpeed2", "5"}}, {3, 2, 2, 2}}}) {
        SCOPED_TRACE(c.name);
        c.keys.insert(c.keys.end(), path.begin(), path.end());
        MovingObject o;
        o.setProperties(props(c.keys));
        EXPECT_EQ(o.mMotorMoveSpeeds, c.speeds);
        // No ease key is given, yet the eases are filled to the same length as the speeds: four
        // entries for a path of three points.
        EXPECT_EQ(o.mMotorEases.size(), 4u);
    }

    // Every call starts the settings afresh, with or without motor keys.
    MovingObject o;
    o.setProperties(props(path));
    o.setProperties(props({{"MotorOn", "0"}}));
    // The speed of 2 from the first call must not survive: without a speed key the four entries
    // fall back to 1.
    EXPECT_EQ(o.mMotorMoveSpeeds, std::vector<float>(4, 1.0f));
}

TEST(InteractiveObjectMotion, PathPointsAreScaledAndRelativeToTheObjectUnlessGlobal)
{
    MovingObject relative(Vector2(10, 5), Vector2(2, 2));
    // Scale is applied before the position is added: x is 1 x 2 + 10 = 12 and y is 0 x 2 + 5 = 5
    // for the first point, and y is 3 x 2 + 5 = 11 for the second.
    relative.setProperties(props({{"PathPos0", "1 0"}, {"PathPos1", "0 3"}}));
    ASSERT_EQ(relative.mPath.size(), 2u);
    EXPECT_EQ(relative.mConstraintType, InteractiveObject::CT_PATH);
    EXPECT_FLOAT_EQ(relative.mPath[0].x, 12.0f);
    EXPECT_FLOAT_EQ(relative.mPath[0].y, 5.0f);
    EXPECT_FLOAT_EQ(relative.mPath[1].y, 11.0f);

    MovingObject global(Vector2(10, 5), Vector2(2, 2));
    global.setProperties(props({{"PathIsGlobal", "1"}, {"PathPos0", "1 0"}}));
    // A global point is still scaled, 1 x 2 = 2, but the object's position of 10 is left out.
    EXPECT_FLOAT_EQ(global.mPath[0].x, 2.0f);
}

TEST(InteractiveObjectMotion, EasedSegmentsLastLongerByTheirCurve)
{
    struct Case {
        const char* ease;
        float factor;
    };
    // The factors are 1, pi / 2 and pi. A segment of length 4 at speed 2 lasts 2 s when linear,
    // about 3.14 s with "in" or "out" and about 6.28 s with "both".
    for (const Case& c : {Case{"linear", 1.0f}, Case{"in", 1.5707964f}, Case{"out", 1.5707964f},
                          Case{"both", 3.1415927f}}) {
        SCOPED_TRACE(c.ease);
        MovingObject o;
        o.setProperties(props({{"PathPos0", "0 0"}, {"PathPos1", "4 0"}, {"MotorMoveSpeed", "2"},
                               {"MotorEase", c.ease}}));
        o._applyCommand(0, false);
        // The rate is the share of the segment covered per second, so its reciprocal is the
        // duration in seconds.
        EXPECT_NEAR(1.0f / o.mMotorRate, 2.0f * c.factor, 1e-4f);
    }
}

TEST(InteractiveObjectMotion, AnOpenPathStopsAtItsEndWithOneImpact)
{
    MovingObject o;
    const int32_t severity = Torvane::Logger::mMinimalSeverityToLog;
    // Impacts are counted from the log, so the threshold has to let debug messages through while
    // stderr is captured. Only EXPECT checks stand before the restoring lines; an ASSERT failing
    // there would return early and leave the changed threshold to later tests.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;
    testing::internal::CaptureStderr();
    // Frames that do not divide the segments: the last step before the end
    // stops short of it, and arriving is an impact.
    o.setProperties(props(line({{"MotorMoveSpeed", "3.5"}})));
    o.run(1.5f);
    // 1.5 s at speed 3.5 gives 5.25, which is already in the second segment. The slack of 0.15 is
    // about two and a half frames of 3.5 / 60 each.
    EXPECT_NEAR(o.getWorldPosition().x, 5.25f, 0.15f);
    // The whole path takes 8 / 3.5, about 2.29 s, so after 3.5 s in total the object has been
    // resting at its end for over a second. Those idle frames must add no further impact.
    o.run(2.0f);
    // Pushed back to x = 7, the object is returned to the end at 8 by a single update, and that
    // counts as a second arrival.
    o.setLocalPosition(Vector2(7, 0));
    o.update(kDt);
    const std::string log = testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = severity;
    EXPECT_NEAR(o.getWorldPosition().x, 8.0f, 1e-4f);
    size_t impacts = 0;
    for (size_t at = log.find("impact sound!"); at != std::string::npos; at = log.find("impact sound!", at + 1))
        ++impacts;
    EXPECT_EQ(impacts, 2u) << "one on arrival, one when pushed off the end";
}

TEST(InteractiveObjectMotion, PingPongAndClosedPathsTurnWhereTheObjectStands)
{
    const std::vector<std::pair<std::string, std::string>> square = {
        {"PathPos0", "0 0"}, {"PathPos1", "4 0"}, {"PathPos2", "4 4"}, {"PathPos3", "0 4"},
        {"MotorMoveSpeed", "4"}, {"MotorOn", "1"}, {"PathIsClosed", "1"}};
    // The keys are taken by value, so the shared square stays without ping-pong for the plain loop
    // case.
    auto with = [](std::vector<std::pair<std::string, std::string>> keys, const char* key) {
        keys.emplace_back(key, "1");
        return keys;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        // Positions at 0.5 s, 1.5 s, 2.5 s ... (each turn at a point takes a
        // frame, hence the slack).
        std::vector<Vector2> samples;
    };
    // At speed 4 the open path takes 2 s each way, so 2.5 s finds the object at x = 6 on its way
    // back. One round of the square takes 4 s. At 4.5 s the loop is on its first side again at (2,
    // 0), while ping-pong has turned at the starting point and is back on the closing side at (0,
    // 2).
    for (const Case& c :
         {Case{"open ping-pong", line({{"MotorPingPong", "1"}}),
               {Vector2(2, 0), Vector2(6, 0), Vector2(6, 0), Vector2(2, 0), Vector2(2, 0), Vector2(6, 0)}},
          Case{"closed loop", square,
               {Vector2(2, 0), Vector2(4, 2), Vector2(2, 4), Vector2(0, 2), Vector2(2, 0)}},
          Case{"closed ping-pong", with(square, "MotorPingPong"),
               {Vector2(2, 0), Vector2(4, 2), Vector2(2, 4), Vector2(0, 2), Vector2(0, 2), Vector2(2, 4)}}}) {
        SCOPED_TRACE(c.name);
        MovingObject o;
        o.setProperties(props(c.keys));
        o.run(0.5f);
        for (size_t i = 0; i < c.samples.size(); ++i) {
            SCOPED_TRACE(i);
            // A slack of 0.5 is 7.5 frames of travel at 4 / 60 per frame, enough for the frames
            // spent on turns in the samples checked.
            EXPECT_NEAR(o.getWorldPosition().x, c.samples[i].x, 0.5f);
            EXPECT_NEAR(o.getWorldPosition().y, c.samples[i].y, 0.5f);
            o.run(1.0f);
        }
    }
}

TEST(InteractiveObjectMotion, PathsWithoutARunnableSegmentNeverGiveABadPose)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        Vector2 rest;
    };
    // A single point pulls the object from its start at the origin to (3, 0). With the repeated
    // point the first segment has no length and must be passed over; the remaining 4 units at the
    // default speed of 1 take 4 s, within the 6 s run. With no speed the object stays on the first
    // point.
    for (const Case& c : {Case{"one point", {{"PathPos0", "3 0"}, {"MotorOn", "1"}}, Vector2(3, 0)},
                          Case{"repeated point",
                               {{"PathPos0", "0 0"}, {"PathPos1", "0 0"}, {"PathPos2", "4 0"}, {"MotorOn", "1"}},
                               Vector2(4, 0)},
                          Case{"no speed", line({{"MotorMoveSpeed", "0"}}), Vector2(0, 0)}}) {
        SCOPED_TRACE(c.name);
        MovingObject o;
        o.setProperties(props(c.keys));
        o.run(6.0f);
        // The angle needs its own check because the position comparisons below say nothing about
        // it.
        EXPECT_FALSE(std::isnan(o.getWorldPosition().x) || std::isnan(o.getLocalAngle()));
        EXPECT_NEAR(o.getWorldPosition().x, c.rest.x, 1e-3f);
        EXPECT_NEAR(o.getWorldPosition().y, c.rest.y, 1e-3f);
    }
}

TEST(InteractiveObjectMotion, SwitchesHoldMotorsByCount)
{
    // A plain motor stays on until the last switch lets go.
    MovingObject plain;
    plain.setProperties(props({{"DegreesPerSecond", "90"}}));
    // Two switches take hold here, so the first release below leaves one holding and the motor on.
    plain.setMotorOn(true);
    plain.setMotorOn(true);
    plain.setMotorOn(false);
    EXPECT_TRUE(plain.mMotorOn);
    plain.setMotorOn(false);
    EXPECT_FALSE(plain.mMotorOn);

    // "Pause" runs while no switch is on.
    MovingObject paused;
    paused.setProperties(props({{"DegreesPerSecond", "90"}, {"SwitchBehavior", "Pause"}}));
    paused.run(1.0f);
    EXPECT_NEAR(paused.getLocalAngle(), 90.0f * kDegree, 1e-3f);
    paused.setMotorOn(true);
    paused.setMotorOn(true);
    paused.setMotorOn(false);
    // One of the two switches still holds, so the paused motor must not turn: the angle stays at
    // 90 degrees until the second release lets it run on to 180.
    paused.run(1.0f);
    EXPECT_NEAR(paused.getLocalAngle(), 90.0f * kDegree, 1e-3f);
    paused.setMotorOn(false);
    paused.run(1.0f);
    EXPECT_NEAR(paused.getLocalAngle(), 180.0f * kDegree, 1e-3f);
}

TEST(InteractiveObjectMotion, AGravityMotorSwingsOutWhileHeldAndFallsBackToItsBase)
{
    MovingObject o;
    o.setProperties(
        props({{"DegreesPerSecond", "90"}, {"MaxRelativeAngle", "45"}, {"SwitchBehavior", "Gravity"}}));
    o.run(1.0f);
    EXPECT_NEAR(o.getLocalAngle(), 0.0f, 1e-5f) << "released, it rests at its base";
    o.setMotorOn(true);
    // At 90 degrees per second a quarter of a second gives 22.5 degrees. The limit of 45 is
    // reached after half a second, so the next full second also shows that the swing stops there.
    o.run(0.25f);
    EXPECT_NEAR(o.getLocalAngle(), 22.5f * kDegree, 1e-3f);
    o.run(1.0f);
    EXPECT_NEAR(o.getLocalAngle(), 45.0f * kDegree, 1e-5f);
    o.setMotorOn(false);
    // The fall back runs at the same rate as the swing out: 45 - 0.25 x 90 = 22.5 degrees, then it
    // stops at 0 and does not pass the base.
    o.run(0.25f);
    EXPECT_NEAR(o.getLocalAngle(), 22.5f * kDegree, 1e-3f);
    o.run(1.0f);
    EXPECT_NEAR(o.getLocalAngle(), 0.0f, 1e-5f);

    // Without a rate the swing takes the positive side.
    MovingObject still;
    still.setProperties(props({{"MaxRelativeAngle", "45"}, {"SwitchBehavior", "Gravity"}}));
    EXPECT_NEAR(still.mMaxRelativeAngle, 45.0f * kDegree, 1e-6f);
}

TEST(InteractiveObjectMotion, APinnedObjectSwingsUnderGravityAndStopsDeadAtItsLimit)
{
    struct Case {
        const char* offset;
        float limitDegrees;
    };
    // Pinned on its left it falls clockwise, on its right anticlockwise.
    for (const Case& c : {Case{"-5 0", -30.0f}, Case{"5 0", 30.0f}}) {
        SCOPED_TRACE(c.offset);
        MovingObject o(Vector2(10, 0));
        o.setProperties(props({{"PinOffset", c.offset}, {"PinMinAngle", "-30"}, {"PinMaxAngle", "30"},
                               {"GravityScale", "1"}}));
        ASSERT_EQ(o.mConstraintType, InteractiveObject::CT_PIN);
        // Twelve frames are enough to start the fall but not to reach the limit, which shows that
        // the angle builds up and does not jump there.
        o.run(0.2f);
        EXPECT_GT(std::fabs(o.mPinAngle), 0.0f);
        EXPECT_LT(std::fabs(o.mPinAngle), 30.0f * kDegree);
        o.run(5.0f);
        EXPECT_NEAR(o.mPinAngle, c.limitDegrees * kDegree, 1e-5f);
        EXPECT_NEAR(o.getLocalAngle(), c.limitDegrees * kDegree, 1e-5f);
        EXPECT_NEAR((o.getWorldPosition() - o.mPinPos).length(), 5.0f, 1e-3f) << "the arm keeps its length";
        // One more frame at the limit must leave no velocity, even though gravity still applies.
        o.update(kDt);
        EXPECT_EQ(o.mVelocity.x, 0.0f);
        EXPECT_EQ(o.mVelocity.y, 0.0f);
    }
}

TEST(InteractiveObjectMotion, TimersCycleThroughTheirPhasesAfterTheFilesDefaults)
{
    MovingObject o;
    o.setProperties(props({{"Timer0", "1 2"}}));
    // The key is Timer0 again, yet the second call adds a timer and does not replace the first.
    o.setProperties(props({{"Timer0", "0 3"}}));
    ASSERT_EQ(o.mTimers.size(), 2u) << "a level's timers follow the file's";
    // The steps add up to 1, 2.5, 4.9 and 5.9 s. The timers are on for 2 s and then off for 3 s,
    // so the first two samples fall in the on and off phases, 4.9 s is just before the 5 s cycle
    // ends, and 5.9 s is in the on phase of the next one.
    const std::pair<float, bool> samples[] = {{1.0f, true}, {1.5f, false}, {2.4f, false}, {1.0f, true}};
    for (const auto& sample : samples) {
        o.run(sample.first);
        EXPECT_EQ(o.mTimers[o.mCurrentTimer].mOn, sample.second);
    }
}

} // namespace
