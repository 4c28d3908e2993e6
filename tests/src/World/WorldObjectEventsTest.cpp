/*
 * Checks which sounds a popping balloon asks for, and how duck kills are counted towards an
 * achievement. The balloon table calls a static World function and compares the cue list it
 * returns, so it needs neither a world nor a database. The duck tests hand kill reports straight
 * to the world's star seed callback, then read the result back from two places: a row in a
 * temporary player database and the achievement manager. That manager and the other services are
 * shared by the whole process, so the fixture resets them before and after each test.
 */
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Interactive/StarSeed.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Database/TempDatabase.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Found by argument lookup, beside the type.
namespace Rururuvo {
// Volumes are compared exactly. That works because the table uses 0.25, 0.5 and 1.0, which a float
// holds without rounding.
bool operator==(const World::SoundCue& a, const World::SoundCue& b)
{
    return a.group == b.group && a.index == b.index && a.volume == b.volume;
}
std::ostream& operator<<(std::ostream& out, const World::SoundCue& cue)
{
    return out << "{" << cue.group << ", " << cue.index << ", " << cue.volume << "}";
}
} // namespace Rururuvo

namespace {

using Rururuvo::StarSeed;
using Rururuvo::World;

TEST(WorldBalloonSoundsTest, APopSoundsBySizeOfWhatTheBalloonHeld)
{
    using Cues = std::vector<World::SoundCue>;
    // One pop. The count is the total held and steam is the part of it that is steam, so 30 with
    // 12 steam leaves 18 water. Each fluid's cue takes its index from its own amount, while cue
    // 203 goes by the total: 10 gives index 0, 11 and 25 give 1, and 30 gives 2. In the mixed case
    // the total of 30 gives 2, but 12 steam and 18 water give 1 each.
    struct Case {
        const char* what;
        int count;
        int steam;
        bool mud;
        Cues expected;
        int lastSize;
    };
    const Case cases[] = {
        {"empty", 0, 0, false, Cues{{203, 0, 1.0f}}, 0},
        {"ten water", 10, 0, false, Cues{{203, 0, 1.0f}, {204, 0, 1.0f}}, 0},
        {"eleven water", 11, 0, false, Cues{{203, 1, 1.0f}, {204, 1, 1.0f}}, 1},
        {"twenty-five water", 25, 0, false, Cues{{203, 1, 1.0f}, {204, 1, 1.0f}}, 1},
        {"30 water and 4 mud", 34, 0, true, Cues{{203, 2, 0.25f}, {204, 2, 0.5f}, {82, -1, 1.0f}}, 2},
        {"only steam", 30, 30, false, Cues{{203, 2, 1.0f}, {205, 2, 1.0f}}, 2},
        {"steam and water", 30, 12, false, Cues{{203, 2, 1.0f}, {205, 1, 1.0f}, {204, 1, 1.0f}}, 1},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves the size unwritten fails the second check.
        int lastSize = -1;
        EXPECT_EQ(World::_balloonPopSounds(c.count, c.steam, c.mud, lastSize), c.expected) << c.what;
        EXPECT_EQ(lastSize, c.lastSize) << c.what;
    }
}

// Killed ducks count in the player's database; the fiftieth reports the
// achievement, later ones do not report it again.
class DuckKillCounterTest : public TestSupport::TempDatabaseTest {
protected:
    // The database must be open before the achievements are loaded from its table. The kill count
    // is seeded at 48, so two announced kills reach the fiftieth.
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        Torvane::TextManager::reset();
        Rururuvo::GameSettings::resetState();
        mManager = Torvane::AchievementManager::getInstancePtr();
        mManager->reset();
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(createDatabase(
            "player.db", "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                         " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                         " SortingGroup INTEGER, FacebookDescription TEXT);"
                         "INSERT INTO Achievements VALUES ('ACH_UGLYDUCKLING', 0, '', '', 'a.png', 10, 0, 1, '');"
                         "CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL UNIQUE,"
                         " EventValue INTEGER DEFAULT 0, EventStringValue TEXT DEFAULT '');"
                         "INSERT INTO PlayerData (EventName, EventValue) VALUES ('RubberDuckiesKilled', 48);")));
        mManager->loadAchievements("Achievements");
    }

    // The base class comes last, so the managers are reset before the temporary database's own
    // cleanup.
    void TearDown() override
    {
        mManager->reset();
        Torvane::TextManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        Rururuvo::GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
        TempDatabaseTest::TearDown();
    }

    // Reads the row afresh on each call, so it sees what was really stored. A missing row gives
    // -1, which cannot be mistaken for a count of zero. The value comes back as an int, so the
    // test with wider counts checks the progress instead.
    int kills() const
    {
        Torvane::DatabaseIterator read("EventValue", "PlayerData", "EventName=?", "",
                                       Torvane::DatabaseValues{Torvane::DatabaseValue("RubberDuckiesKilled")});
        return read.next() ? read.getIntAtIndex(0) : -1;
    }

    float progress() const { return mManager->mAchievementsByID.at("ACH_UGLYDUCKLING")->percentComplete; }

    // Calls the callback directly, with no simulation step in between. The report lives on the
    // stack and lasts only for the call.
    void kill(World& world, StarSeed& duck, bool announce)
    {
        StarSeed::StarSeedCallbackParameters r{};
        r.star = &duck;
        r.state = StarSeed::STAR_KILLED;
        r.announce = announce;
        r.pitch = 1.0f;
        world._starSeedStateChangeCallback(&r);
    }

    Torvane::AchievementManager* mManager = nullptr;
};

TEST_F(DuckKillCounterTest, TheFiftiethKillReportsTheAchievementOnce)
{
    World world(0.8f, 80);
    StarSeed duck(Torvane::Vector2(0, 0), 0.0f, Torvane::Vector2(1, 1));
    kill(world, duck, false);
    EXPECT_EQ(kills(), 48) << "an unannounced report counts nothing";
    kill(world, duck, true);
    EXPECT_EQ(kills(), 49);
    EXPECT_FLOAT_EQ(progress(), 0.0f);
    kill(world, duck, true);
    EXPECT_EQ(kills(), 50);
    EXPECT_FLOAT_EQ(progress(), 100.0f);

    // Lost progress is not reported again by later kills.
    mManager->resetAchievementProgress();
    // The count goes from 50 to 51 here, so a test for "fifty or more" would set the progress back
    // to 100 and fail below.
    kill(world, duck, true);
    EXPECT_EQ(kills(), 51);
    EXPECT_FLOAT_EQ(progress(), 0.0f);
}

// The count is read at full width: one that wraps to the fiftieth in 32 bits
// is far past it and reports nothing.
TEST_F(DuckKillCounterTest, OnlyTheTrueFiftiethKillReports)
{
    // Each count is 49 plus a multiple of 2^32: 4294967345 is 4294967296 + 49, 8589934641 is twice
    // 4294967296 plus 49, and the negative one is 49 - 4294967296. After one kill the low 32 bits
    // read 50 in each case, but only the first is really 50.
    const struct {
        long long before;
        bool reports;
    } cases[] = {{49, true}, {4294967345LL, false}, {8589934641LL, false}, {-4294967247LL, false}};
    World world(0.8f, 80);
    StarSeed duck(Torvane::Vector2(0, 0), 0.0f, Torvane::Vector2(1, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Clears the 100 percent left by the first case, which would otherwise make the later ones
        // fail.
        mManager->resetAchievementProgress();
        ASSERT_TRUE(Torvane::DatabaseManager::queryDatabase(
            Torvane::DatabaseManager::firstEntryInMap(),
            "UPDATE PlayerData SET EventValue = " + std::to_string(c.before) +
                " WHERE EventName = 'RubberDuckiesKilled'"));
        kill(world, duck, true);
        EXPECT_FLOAT_EQ(progress(), c.reports ? 100.0f : 0.0f);
    }
}

} // namespace
