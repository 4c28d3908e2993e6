/*
 * Captures the standard error stream to check which messages the logger writes and in what form.
 * The severity threshold is a static shared by the whole process, so the fixture saves and
 * restores it around each of its tests. Further tests cover messages without a line end, several
 * threads logging at once, and severities outside the known range.
 */
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Torvane::Logger;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { mSaved = Logger::mMinimalSeverityToLog; }
    void TearDown() override { Logger::mMinimalSeverityToLog = mSaved; }

    std::string capture(int32_t minimum, Logger::Severity severity, const char* text)
    {
        Logger::mMinimalSeverityToLog = minimum;
        ::testing::internal::CaptureStderr();
        // The text goes through "%s" so that a percent sign in it would not be read as a format.
        Logger::printf("Torvane", severity, "%s", text);
        return ::testing::internal::GetCapturedStderr();
    }

    int32_t mSaved = 0;
};

TEST_F(LoggerTest, ThresholdAndPrefix)
{
    struct Case {
        int32_t minimum;
        Logger::Severity severity;
        const char* expected;
    };
    // A message is written when its severity is at least the minimum: ERROR passes at 4 and DEBUG
    // does not, and a minimum of 6 silences even FATAL.
    const Case cases[] = {
        {4, Logger::SEVERITY_DEBUG, ""},
        {4, Logger::SEVERITY_ERROR, "[Torvane] ERROR:boom\n"},
        {4, Logger::SEVERITY_FATAL, "[Torvane] FATAL:boom\n"},
        {0, Logger::SEVERITY_VERBOSE, "[Torvane] VERBOSE:boom\n"},
        {2, Logger::SEVERITY_INFO, "[Torvane] INFO:boom\n"},
        {3, Logger::SEVERITY_WARN, "[Torvane] WARN:boom\n"},
        {6, Logger::SEVERITY_FATAL, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture(c.minimum, c.severity, "boom\n"), c.expected)
            << "minimum " << c.minimum << " severity " << c.severity;
    }
}

TEST_F(LoggerTest, MessageWithoutLineEndIsContinuedByTheNext)
{
    Logger::mMinimalSeverityToLog = 0;
    ::testing::internal::CaptureStderr();
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "first %d,", 1);
    Logger::printf("QLH", Logger::SEVERITY_DEBUG, "second\n");
    // The logger adds no line end of its own, and the second message still gets its prefix in the
    // middle of the line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[QLH] DEBUG:first 1,[QLH] DEBUG:second\n");
}

// Download and unpacking workers log while the main thread does: each
// message reaches the stream whole, never split by another thread's.
TEST_F(LoggerTest, MessagesOfThreadsLoggingAtOnceStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    Logger::mMinimalSeverityToLog = 0;
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int m = 0; m < kMessages; ++m)
                Logger::printf("Worker", Logger::SEVERITY_DEBUG, "thread %d message %d\n", t, m);
        });
    // The threads must have finished before the capture is read, or late messages would be missing
    // from the count.
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream lines(::testing::internal::GetCapturedStderr());
    // A single \d is enough for the thread number as long as there are at most ten threads.
    const std::regex whole(R"(\[Worker\] DEBUG:thread \d message \d+)");
    int count = 0;
    // Two messages mixed together would fail the pattern, and a lost one would leave the count
    // below 4 * 500 = 2000.
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    EXPECT_EQ(count, kThreads * kMessages);
}

TEST_F(LoggerTest, OutOfRangeSeverityBelowThresholdIsDropped)
{
    // -1 is below the minimum of 4, so the message is dropped before the unknown severity can
    // matter.
    EXPECT_EQ(capture(4, static_cast<Logger::Severity>(-1), "x"), "");
}

TEST(LoggerDeathTest, OutOfRangeSeverityAboveThresholdAsserts)
{
    // A threshold of 0 lets severity 9 through to the assertion. The death test runs the call in a
    // child process, so the abort does not end the test run.
    Logger::mMinimalSeverityToLog = 0;
    EXPECT_DEATH(Logger::printf("Torvane", static_cast<Logger::Severity>(9), "x"),
                 "Torvane/src/Utilities/Logger.*Unknown severity");
}

} // namespace
