/*
 * Checks the clock, the local time helpers, the identifier generator and the random numbers by
 * fixing what they depend on. The date tests set the clock and the TZ variable, both shared by the
 * whole process, and the fixture puts them back afterwards. The random tests rely on the seed
 * alone: the same seed must give the same sequence, and the identifier test uses seed and clock
 * together.
 */
#include "Utilities/Clock.h"
#include "Utilities/DateTime.h"
#include "Utilities/Random.h"
#include "Utilities/Utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

using namespace Torvane;

namespace {

// Fixes the clock and the time zone for one test.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // The flag keeps a TZ that was unset apart from one set to an empty text, because the two
        // are restored differently.
        mHadTZ = tz != nullptr;
        if (tz)
            mSavedTZ = tz;
    }

    void TearDown() override
    {
        Clock::reset();
        if (mHadTZ)
            setenv("TZ", mSavedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it has read, so it must be told to read the restored
        // variable again before other tests ask for local time.
        tzset();
    }

    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    bool mHadTZ = false;
    std::string mSavedTZ;
};

// 2024-01-15 12:00:00 UTC and 2024-07-15 12:00:00 UTC.
const std::time_t kWinter = 1705320000;
const std::time_t kSummer = 1721044800;

} // namespace

TEST_F(DateTimeTest, ClockCanBeFixedAndReleased)
{
    Clock::set(12345);
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(12345, Clock::now());
    Clock::reset();
    EXPECT_FALSE(Clock::isFixed());
    // The two clocks are read one after the other and a second may turn between the reads, so a
    // difference of one is allowed.
    EXPECT_LE(std::llabs(static_cast<long long>(Clock::now() - std::time(nullptr))), 1);
}

TEST_F(DateTimeTest, LocalTimeUsesTheOffsetInForceIncludingSummerTime)
{
    struct Case {
        const char* zone;
        std::time_t now;
        long offset;
    };
    // In these zone texts the sign is reversed: CET-1 lies one hour east of UTC, which gives 3600
    // in winter and 7200 in summer. The last row checks a zone with a half hour, 5 * 3600 + 1800 =
    // 19800 seconds.
    const Case cases[] = {
        {"UTC0", kSummer, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kWinter, 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kSummer, 7200},
        {"EST5EDT,M3.2.0,M11.1.0", kWinter, -5 * 3600},
        {"EST5EDT,M3.2.0,M11.1.0", kSummer, -4 * 3600},
        {"<+0530>-5:30", kSummer, 5 * 3600 + 1800},
    };
    for (const Case& c : cases) {
        setZone(c.zone);
        Clock::set(c.now);
        EXPECT_EQ(static_cast<long>(c.now) + c.offset, DateTime::getCurrentUnixLocalTime()) << c.zone;
    }
}

// The date passed in counts in local seconds, so the limit is the fixed time plus 7200. The exact
// second has not passed yet; only a date one second earlier has.
TEST_F(DateTimeTest, HasDatePassedIsStrict)
{
    setZone("CET-1CEST,M3.5.0,M10.5.0/3");
    Clock::set(kSummer);
    const long local = static_cast<long>(kSummer) + 7200;
    EXPECT_TRUE(DateTime::hasDatePassedUnixTime(local - 1));
    EXPECT_FALSE(DateTime::hasDatePassedUnixTime(local));
    EXPECT_FALSE(DateTime::hasDatePassedUnixTime(local + 1));
}

// The zone is four hours behind UTC on this day, so an identifier made from local time would carry
// hour 8 and fail the check for 12.
TEST_F(DateTimeTest, GuidEncodesUtcTimeAndSeededNumbers)
{
    setZone("EST5EDT,M3.2.0,M11.1.0");
    // 2024-07-15 12:34:56 UTC: month 6, day 15.
    Clock::set(1721046896);
    Random::seed(7);
    const std::string first = Utilities::generateGUID();
    Random::seed(7);
    EXPECT_EQ(first, Utilities::generateGUID()) << "same clock and seed, same identifier";

    ASSERT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << first;
    // The first eight hex digits pack month, day, hour, minute and second from the top bit down,
    // in 4, 5, 5, 6 and 6 bits. For this time they begin with 67B22E; the lowest six bits are not
    // checked.
    const unsigned long stamp = std::stoul(first.substr(0, 8), nullptr, 16);
    EXPECT_EQ(6ul, stamp >> 28);
    EXPECT_EQ(15ul, (stamp >> 23) & 0x1F);
    EXPECT_EQ(12ul, (stamp >> 18) & 0x1F);
    EXPECT_EQ(34ul, (stamp >> 12) & 0x3F);
    EXPECT_EQ(56ul, (stamp >> 6) & 0x3F);
    // 2024 - 1900 = 124, which is 7C in hex.
    EXPECT_EQ("007C", first.substr(9, 4)) << "the year counts from 1900";

    Random::seed(8);
    EXPECT_NE(first, Utilities::generateGUID());
}

TEST(RandomTest, SeedingReproducesTheSequenceWithinRandMaxRange)
{
    Random::seed(42);
    int first[64];
    for (int& value : first) {
        value = Random::next();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, Random::MAX);
    }
    Random::seed(42);
    for (int value : first)
        EXPECT_EQ(value, Random::next());
    EXPECT_EQ(RAND_MAX, Random::MAX);
}

TEST(RandomTest, RangeAndIndexStayInBounds)
{
    Random::seed(1);
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const float value = Random::range(-2.0f, 3.0f);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 3.0f);
        // The two ends tested are each a tenth of the range, 0.5 of 5, so 20000 draws that miss
        // one point to a wrong scale and not to bad luck.
        sawLow = sawLow || value < -1.5f;
        sawHigh = sawHigh || value > 2.5f;

        const int index = Random::index(7);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 7);
    }
    EXPECT_TRUE(sawLow && sawHigh) << "the range should be covered, not a corner of it";
    EXPECT_EQ(5.0f, Random::range(5.0f, 5.0f));
    // A count of zero or less has no valid index; the answer is 0, so a caller must check for an
    // empty list before using it.
    EXPECT_EQ(0, Random::index(0));
    EXPECT_EQ(0, Random::index(-3));
}
