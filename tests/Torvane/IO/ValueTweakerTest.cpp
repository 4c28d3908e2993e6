/*
 * Tests a table of named, typed tuning values read from a file with semicolons between the fields,
 * and the variables bound to its entries. Loading fills the table; mapping a variable copies the
 * present value into it, and later loads write changes through the pointer until the owner's
 * mappings are removed. Table and mappings are static, so the fixture resets them around each
 * test. It also makes a temporary folder and captures standard output for the length of the test.
 */
#include "Utilities/ValueTweaker.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Torvane::Color;
using Torvane::Rect;
using Torvane::ValueTweaker;
using Torvane::Vector2;

namespace {

class ValueTweakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ValueTweaker::reset();
        char pattern[] = "/tmp/tweakables_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        ::testing::internal::CaptureStdout();
    }
    // Expects a running capture of standard output, so a test that takes the captured text itself
    // must start a new capture before it ends.
    void TearDown() override
    {
        ::testing::internal::GetCapturedStdout();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        std::remove(file().c_str());
        // rmdir removes only an empty folder, so a test that creates more than the usual file has
        // to delete the rest itself.
        rmdir(mDir.c_str());
        ValueTweaker::reset();
    }

    std::string file() const { return mDir + "/tweakables.csv"; }

    void load(const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before it is loaded. Binary mode keeps line ends as given.
        std::ofstream(file(), std::ios::binary) << text;
        ValueTweaker::loadFromFile(file());
    }

    static const ValueTweaker::TweakableValue* value(const std::string& name)
    {
        // Uses find because indexing a map adds the missing entry, which would upset the checks on
        // the table's size.
        auto found = ValueTweaker::mTweakables.find(name);
        return found == ValueTweaker::mTweakables.end() ? nullptr : &found->second;
    }

    std::string mDir;
    int32_t mSavedSeverity = 0;
};

TEST_F(ValueTweakerTest, ReadsTheFixtureFile)
{
    ValueTweaker::loadFromFile(std::string(TEST_FIXTURES_DIR) + "/content/base/Data/tweakables.csv");

    // The header line is skipped even when it looks like an entry; lines of
    // other than three fields, and an empty value, are ignored.
    EXPECT_EQ(ValueTweaker::mTweakables.size(), 6u);
    for (const char* absent : {"HEADER", "TOO", "EMPTY_VALUE", "ONLY_TWO", "# a comment line is ignored"})
        EXPECT_EQ(value(absent), nullptr) << absent;

    EXPECT_EQ(value("GRAVITY")->asVector2(), Vector2(0.0f, -9.8f));
    EXPECT_FLOAT_EQ(value("CURTAIN_DURATION")->asFloat(), 0.15f);
    EXPECT_EQ(value("LIVES")->mType, ValueTweaker::VDT_INT);
    EXPECT_EQ(value("LIVES")->asInt(), 3);
    EXPECT_EQ(value("TITLE")->mType, ValueTweaker::VDT_STRING);
    EXPECT_EQ(value("TITLE")->mValue, "Hello world");
    EXPECT_EQ(value("AREA")->asRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(value("TINT")->asColor(), Color(255, 0, 128, 255));
}

TEST_F(ValueTweakerTest, ReadersParseOnlyTheirOwnType)
{
    // The text would parse as any of the types, so the defaults below prove that the recorded type
    // decides: zero for numbers and vectors, a unit rectangle and white.
    ValueTweaker::setTweakableValue("S", "3 4 5 6", ValueTweaker::VDT_STRING);
    ValueTweaker::setTweakableValue("I", "3", ValueTweaker::VDT_INT);
    const ValueTweaker::TweakableValue* text = value("S");
    EXPECT_EQ(text->asInt(), 0);
    EXPECT_EQ(text->asFloat(), 0.0f);
    EXPECT_EQ(text->asVector2(), Vector2());
    EXPECT_EQ(text->asRect(), Rect(0, 0, 1, 1));
    EXPECT_EQ(text->asColor(), Color::White);
    // Not even an int is widened to a float.
    EXPECT_EQ(value("I")->asFloat(), 0.0f);
}

TEST_F(ValueTweakerTest, BoundVariablesFollowReloads)
{
    load("header\nGRAVITY;vector2;0 -9.8\nSPEED;float;1.5\nCOUNT;int;4\n");

    Vector2 gravity(1, 1);
    float speed = 0.0f;
    int count = 0;
    float otherSpeed = 0.0f;
    // The owners matter only by their addresses, which tell the two groups of bindings apart.
    int owner = 0;
    int otherOwner = 0;
    ValueTweaker::mapTweakableValue("GRAVITY", &gravity, &owner);
    ValueTweaker::mapTweakableValue("SPEED", &speed, &owner);
    ValueTweaker::mapTweakableValue("COUNT", &count, &owner);
    // A second variable on the same entry under another owner, so that removing the first owner
    // can be seen to spare it.
    ValueTweaker::mapTweakableValue("SPEED", &otherSpeed, &otherOwner);
    EXPECT_EQ(gravity, Vector2(0.0f, -9.8f));
    EXPECT_EQ(speed, 1.5f);
    EXPECT_EQ(count, 4);

    // A changed number reaches every bound variable; a changed type word is ignored.
    load("header\nGRAVITY;vector2;0 -20\nSPEED;float;2.5\nCOUNT;float;9.5\n");
    EXPECT_EQ(gravity, Vector2(0.0f, -20.0f));
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(otherSpeed, 2.5f);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(value("COUNT")->mType, ValueTweaker::VDT_INT);

    ValueTweaker::removeMappingsForOwner(&owner);
    load("header\nGRAVITY;vector2;1 1\nSPEED;float;7\n");
    // Variables of the removed owner keep their last values, while the other one follows SPEED to
    // 7.
    EXPECT_EQ(gravity, Vector2(0.0f, -20.0f));
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(otherSpeed, 7.0f);
}

TEST_F(ValueTweakerTest, BindingsThatDoNotTakeHold)
{
    float early = 0.25f;
    int owner = 0;
    // The entry does not exist yet, so no binding is kept and the later load leaves the variable
    // at 0.25. A file has to be loaded before its values are mapped.
    ValueTweaker::mapTweakableValue("LATE", &early, &owner);
    load("header\nLATE;float;3\nGRAVITY;vector2;0 -9.8\n");
    EXPECT_EQ(early, 0.25f);

    float wrongType = 0.5f;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    ::testing::internal::CaptureStderr();
    ValueTweaker::mapTweakableValue("GRAVITY", &wrongType, &owner);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("Error!  trying to map a float to a tweakable (GRAVITY) with mismatched type: 3"),
              std::string::npos)
        << message;
    load("header\nGRAVITY;vector2;5 5\n");
    // A refused mapping must leave nothing behind: the change to 5 5 does not reach the variable.
    EXPECT_EQ(wrongType, 0.5f);
}

TEST_F(ValueTweakerTest, CarriageReturnsStayInTheValue)
{
    // Lines are split at the line feed only. The number is parsed up to the carriage return and
    // gives 1.5, but a string keeps it as its last character.
    load("header\r\nSPEED;float;1.5\r\nNAME;string;duck\r\n");
    float speed = 0.0f;
    int owner = 0;
    ValueTweaker::mapTweakableValue("SPEED", &speed, &owner);
    EXPECT_EQ(speed, 1.5f);
    EXPECT_EQ(value("NAME")->mValue, "duck\r");
}

TEST_F(ValueTweakerTest, AnythingButASmallRegularFileIsLoggedByNameAndIgnored)
{
    const std::string fifo = mDir + "/fifo.csv";
    // Opening a FIFO for reading normally waits for a writer, so a plain open would hang the test
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = mDir + "/zero.csv";
    // A link to a device that never reaches an end; reading until end of file would not stop.
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string huge = mDir + "/huge.csv";
    // A valid entry stands first, so a loader that read only part of the file would leave SPEED in
    // the table. The file exceeds the limit by the 23 bytes of these two lines.
    std::ofstream(huge, std::ios::binary) << "header\nSPEED;float;1.5\n"
                                          << std::string(ValueTweaker::MAX_FILE_SIZE, 'x');
    // The last path is the folder itself, which exists but is no regular file.
    const std::string paths[] = {mDir + "/absent.csv", fifo, zero, huge, mDir};

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    for (const std::string& path : paths) {
        testing::internal::CaptureStderr();
        // Returns at once: nothing here is opened for a blocking read.
        ValueTweaker::loadFromFile(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path), std::string::npos) << log;
    }
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());
    std::remove(fifo.c_str());
    std::remove(zero.c_str());
    std::remove(huge.c_str());
}

TEST_F(ValueTweakerTest, MissingFileChangesNothing)
{
    ValueTweaker::loadFromFile(mDir + "/absent.csv");
    // The header is the only line and has no line end, so there is nothing to add.
    load("only a header");
    EXPECT_TRUE(ValueTweaker::mTweakables.empty());
}

// Start-up reads every tuning value; standard output belongs to the program,
// so the per-value line is a debug line of the logger.
TEST_F(ValueTweakerTest, EntriesAreReportedOnTheLoggerOnly)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_VERBOSE;
    ::testing::internal::CaptureStderr();
    load("header\nSPEED;float;1.5\n");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Taking the text ends the fixture's capture, so another is started right after it for
    // TearDown to end.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ::testing::internal::CaptureStdout();
    EXPECT_NE(log.find("[Torvane] DEBUG:got elements! name[SPEED]  datatype[float]  value[1.5]\n"), std::string::npos)
        << log;
}

} // namespace
