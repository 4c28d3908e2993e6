/*
 * Checks the two guards for numbers that come from content: wrapAngle() brings an angle into one
 * turn round zero, and dropUnusable() removes entries with unusable numbers from a property list
 * and logs an error for them. Both work on plain values, so the tests need no fixture.
 */
#include "Interactive/ContentNumbers.h"

#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Rururuvo::ContentNumbers;

TEST(ContentNumbersTest, WrapAngleEndsForEveryNumberAndLandsInTheHalfOpenCircle)
{
    const float kPi = 3.14159265f;
    const float values[] = {0.0f,     7.0f,   -7.0f,   kPi,   -kPi,   1e10f, -1e30f, 1e30f, 2147483648.0f,
                            7.378698e19f /* 2^66 */, 3.0e38f, -3.0e38f};
    // At 2^31 neighbouring floats are 256 apart, so taking 2 pi off leaves the number unchanged
    // and a loop of subtractions would not end. The sine shows that the result is still the same
    // direction.
    for (float value : values) {
        SCOPED_TRACE(value);
        const float wrapped = ContentNumbers::wrapAngle(value);
        EXPECT_GT(wrapped, -kPi - 1e-6f);
        EXPECT_LE(wrapped, kPi + 1e-6f);
        EXPECT_NEAR(std::sin(wrapped), std::sin(std::fmod(value, 2.0f * kPi)), 1e-4f);
    }
    EXPECT_NEAR(ContentNumbers::wrapAngle(7.0f), 7.0f - 2.0f * kPi, 1e-6f);
    for (float value : {INFINITY, -INFINITY, NAN})
        EXPECT_EQ(ContentNumbers::wrapAngle(value), 0.0f);
}

TEST(ContentNumbersTest, UnusableEntriesAreDroppedWithAnErrorAndTheRestKept)
{
    struct Case {
        const char* key;
        const char* value;
        bool kept;
    };
    // One bad component drops the whole entry, as in "3 inf". 1e40 is beyond the range of a float,
    // while 1e30 fits and is still refused as an angle. Raycast counts have limits at both ends:
    // 10 stays, -1 and 100000 go.
    const Case cases[] = {
        {"Angle", "inf", false},
        {"Angle", "-inf", false},
        {"Angle", "nan", false},
        {"Angle", "1e30", false},
        {"Angle", "-1e30", false},
        {"Angle", "2147483648", false},
        {"Angle", "73786976294838206464", false},
        {"Angle", "1e40", false},
        {"Angle", "-45.5", true},
        {"InitialVelocity", "3 inf", false},
        {"InitialVelocity", "3 -2", true},
        {"Color", "255 255 255 255", true},
        // Text that merely starts like a number stays text.
        {"ConnectedObject0", "infoBox", true},
        {"ConnectedObject0", "nancy", true},
        {"ConnectedObject0", "12", true},
        {"Filename", "/Objects/star.hs", true},
        {"VacuumNumRaycasts", "10", true},
        {"VacuumNumRaycasts", "100000", false},
        {"VacuumNumRaycasts", "-1", false},
        {"SprinklerSteps", "2147483648", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        Torvane::PropertyList list;
        list.setValueForKey(c.key, Torvane::Property(c.value));
        list.setValueForKey("Other", Torvane::Property("1"));
        // Holds back less severe messages, so that the captured text is empty for a kept entry.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        ContentNumbers::dropUnusable(list, "/Objects/x.hs");
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = 0;
        EXPECT_EQ(list.keyExists(c.key), c.kept);
        EXPECT_TRUE(list.keyExists("Other"));
        if (c.kept)
            EXPECT_EQ(log, "");
        else
            EXPECT_NE(log.find(std::string("/Objects/x.hs: property ") + c.key + " value \"" + c.value + "\""),
                      std::string::npos)
                << log;
    }
}

} // namespace
