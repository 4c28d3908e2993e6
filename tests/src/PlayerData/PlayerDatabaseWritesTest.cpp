#include "PlayerData/PlayerDatabaseWrites.h"

#include "Game/GameSettings.h"
#include "Game/PlayerDataSerializer.h"
#include "PlayerData/ProgressBookings.h"
#include "Screens/Menus/Screen_AgeGate.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "ScreenManagement/PushCommand.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"

#include "support/SQLWriteTrace.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::PlayerDatabaseWrites;
using Torvane::DatabaseManager;

// The shipped seed installed as the player's copy and opened as the game's
// database.
class PlayerDatabaseWritesTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        install("tillow-Lite.db");
    }

    void TearDown() override
    {
        Rururuvo::ProgressBookings::reset();
        Rururuvo::PlayerDataSerializer::resetAll();
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::PushCommand::Reset();
        PlayerDatabaseTest::TearDown();
    }

    void install(const std::string& name)
    {
        DatabaseManager::reset();
        const std::string path = mFolder + "/" + name;
        fs::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", path);
        ASSERT_TRUE(DatabaseManager::openDatabase(path));
    }

    static bool exec(const std::string& sql)
    {
        return sqlite3_exec(DatabaseManager::getDatabase(0), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The write's result; what it logged goes to `log`.
    static bool run(PlayerDatabaseWrites::Kind kind, const Torvane::DatabaseValues& values, std::string& log)
    {
        const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        const bool stored = PlayerDatabaseWrites::run(kind, values);
        log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = saved;
        return stored;
    }
};

// A script that renames, retypes or removes the row a write is meant for
// leaves the write with nothing to change: that is a refusal, told in the
// log, never a success. Each write stores on the same copy before the damage.
TEST_F(PlayerDatabaseWritesTest, AWriteThatChangesNoRowIsRefusedAndLogged)
{
    std::string pack;
    std::string level;
    {
        Torvane::DatabaseIterator first("PackName, Name", "LevelInfo", "", "ID");
        ASSERT_TRUE(first.next());
        pack = first.getStringAtIndex(0);
        level = first.getStringAtIndex(1);
    }
    struct Case {
        const char* damage;
        PlayerDatabaseWrites::Kind kind;
        Torvane::DatabaseValues values;
    };
    const Case cases[] = {
        {"UPDATE LevelInfo SET Name = CAST(Name AS BLOB)", PlayerDatabaseWrites::PW_BOOKING,
         {1, 1, 0, 3, 900, 45, pack, level}},
        {"DELETE FROM TolvekChallengeInfo", PlayerDatabaseWrites::PW_CHALLENGE_BOOKING, {1, 1, 1}},
        {"UPDATE PlayerData SET EventName = CAST(EventName AS BLOB) WHERE EventName = 'PobbleTouched'",
         PlayerDatabaseWrites::PW_EVENT_VALUE, {1, "PobbleTouched"}},
        {"UPDATE Settings SET Name = lower(Name)", PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"}},
    };
    int copy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        install("case" + std::to_string(copy++) + ".db");
        std::string log;
        EXPECT_TRUE(run(c.kind, c.values, log));
        EXPECT_EQ(log, "");
        ASSERT_TRUE(exec(c.damage));
        EXPECT_FALSE(run(c.kind, c.values, log));
        EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find(PlayerDatabaseWrites::of(c.kind).description), std::string::npos) << log;
        EXPECT_NE(log.find("changed no row"), std::string::npos) << log;
    }
}

// A write that matches its row stores although the values are those already
// there, and a write that fails says why.
TEST_F(PlayerDatabaseWritesTest, ARowMatchedIsStoredAndAFailureIsToldWithItsReason)
{
    std::string log;
    EXPECT_TRUE(run(PlayerDatabaseWrites::PW_SETTING, {1, "MusicOn"}, log));
    EXPECT_TRUE(run(PlayerDatabaseWrites::PW_SETTING, {1, "MusicOn"}, log));
    EXPECT_EQ(log, "");

    ASSERT_TRUE(exec("CREATE TRIGGER NoMusic BEFORE UPDATE ON Settings BEGIN SELECT RAISE(ABORT, 'no music'); END"));
    EXPECT_FALSE(run(PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"}, log));
    EXPECT_NE(log.find("a setting"), std::string::npos) << log;
    EXPECT_NE(log.find("no music"), std::string::npos) << log;

    EXPECT_FALSE(run(PlayerDatabaseWrites::PW_SETTING, {0}, log));
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;

    DatabaseManager::reset();
    EXPECT_FALSE(run(PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"}, log));
    EXPECT_NE(log.find("no player database is open"), std::string::npos) << log;
}

// Every count the game raises stops at the top of its range: a count already
// there, or past it in a damaged copy, stays at 2147483647 and never becomes
// a value the game does not write; one below the range counts from 0.
TEST_F(PlayerDatabaseWritesTest, ACountTheGameRaisesStopsAtTheTopOfItsRange)
{
    using W = PlayerDatabaseWrites;
    std::string pack;
    std::string level;
    {
        Torvane::DatabaseIterator first("PackName, Name", "LevelInfo", "", "ID");
        ASSERT_TRUE(first.next());
        pack = first.getStringAtIndex(0);
        level = first.getStringAtIndex(1);
    }
    struct Raise {
        const char* name;
        W::Kind kind;
        Torvane::DatabaseValues values;
        const char* table;
        const char* column;
        std::string where;
    };
    const Raise raises[] = {
        {"a player event's count", W::PW_EVENT_COUNTER, {"RubberDuckiesKilled"}, "PlayerData", "EventValue",
         "EventName = 'RubberDuckiesKilled'"},
        {"a level's plays", W::PW_BOOKING, {1, 0, 0, 0, 0, 0, pack, level}, "LevelInfo", "TimesPlayed",
         "PackName = '" + pack + "' AND Name = '" + level + "'"},
        {"a level's finishes", W::PW_BOOKING, {1, 1, 0, 0, 0, 0, pack, level}, "LevelInfo", "TimesFinished",
         "PackName = '" + pack + "' AND Name = '" + level + "'"},
        {"a challenge's plays", W::PW_CHALLENGE_BOOKING, {1, 0, 1}, "TolvekChallengeInfo", "TimesPlayed", "ID = 1"},
        {"a challenge's completions", W::PW_CHALLENGE_BOOKING, {1, 1, 1}, "TolvekChallengeInfo", "TimesCompleted",
         "ID = 1"},
    };
    struct Stored {
        const char* value;
        int64_t raised;
    };
    const Stored stored[] = {{"2147483646", 2147483647}, {"2147483647", 2147483647},
                             {"2147483648", 2147483647}, {"9223372036854775807", 2147483647},
                             {"-5", 1},                  {"NULL", 1}};
    for (const Raise& raise : raises) {
        for (const Stored& before : stored) {
            SCOPED_TRACE(std::string(raise.name) + " from " + before.value);
            ASSERT_TRUE(exec(std::string("UPDATE ") + raise.table + " SET " + raise.column + " = " + before.value +
                             " WHERE " + raise.where));
            std::string log;
            EXPECT_TRUE(run(raise.kind, raise.values, log)) << log;
            Torvane::DatabaseIterator row(std::string("typeof(") + raise.column + "), " + raise.column, raise.table,
                                          raise.where);
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.getStringAtIndex(0), "integer");
            EXPECT_EQ(row.getLongAtIndex(1), before.raised);
        }
    }
}

// The writes run on the game's connection while `body` runs.
std::set<std::string> writesDuring(const std::function<void()>& body)
{
    return TestSupport::writesDuring(DatabaseManager::getDatabase(0), body);
}

// The game's writing paths, driven as play drives them, run only the list's
// statements, the engine's writes included once the game routes them.
TEST_F(PlayerDatabaseWritesTest, TheGamesWritingPathsRunOnlyTheListsStatements)
{
    std::set<std::string> listed;
    for (const PlayerDatabaseWrites::Write& write : PlayerDatabaseWrites::all())
        listed.insert(write.sql);
    // Holding addresses, as before the game has loaded.
    Torvane::PushCommand::Reset();
    PlayerDatabaseWrites::routeEngineWrites();
    using Rururuvo::GameSettings;
    const auto setting = [](const char* name) {
        Torvane::DatabaseIterator row("Value", "Settings", "Name = ?", "", {std::string(name)});
        return row.next() ? row.getStringAtIndex(0) : std::string("<none>");
    };
    const auto event = [](const char* name) {
        Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName = ?", "", {std::string(name)});
        return row.next() ? row.getIntAtIndex(0) : -1;
    };
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"the player's switches",
         [&] {
             GameSettings::setCloudSyncSetting(true);
             GameSettings::setAllowFacebookPublishing(-1);
             GameSettings::setPromptedForCloudSync(true);
             return setting("CloudSync") == "1" && setting("AllowFacebookPublishing") == "-1" &&
                    event("CloudSyncPrompted") == 1;
         }},
        {"a setting the seed lacks, added then set",
         [&] {
             GameSettings::updateSettingsDatabaseEntry("NumDaysPlayed", "4");
             GameSettings::updateSettingsDatabaseEntry("NumDaysPlayed", "5");
             return setting("NumDaysPlayed") == "5";
         }},
        {"the days played",
         [&] {
             GameSettings::incrementNumDaysPlayed();
             return setting("LastPlayDate") != "<none>";
         }},
        {"a level won",
         [&] {
             Torvane::DatabaseIterator first("PackName, Name", "LevelInfo", "", "ID");
             return first.next() &&
                    Rururuvo::ProgressBookings::book({first.getStringAtIndex(0), first.getStringAtIndex(1), 1, 1, 0,
                                                      2, 500, 30, ""});
         }},
        {"the player's age", [] { return Rururuvo::Screen_AgeGate::storeAge(30); }},
        {"an achievement reached",
         [] {
             Torvane::AchievementManager* achievements = Torvane::AchievementManager::getInstancePtr();
             achievements->loadAchievements("Achievements");
             if (achievements->mAchievements.empty())
                 return false;
             const std::string id = achievements->mAchievements.front().identifier;
             return achievements->reportAchievement(id, 100.0f, false) &&
                    DatabaseManager::numResults("ID", "Achievements", "ID = ? AND PercentComplete = 100", {id}) == 1;
         }},
        {"a command held until the game loaded, then replayed",
         [] {
             Torvane::PushCommand::SetDataBaseKey(0);
             Torvane::PushCommand::Parse("rururuvo://level?name=LN_FIRST_DIG");
             const bool held = DatabaseManager::numResults("HeldPushCommand", "CommandURI", "") == 1;
             Torvane::PushCommand::ResumeNotifications();
             return held && DatabaseManager::numResults("HeldPushCommand", "CommandURI", "") == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stored = false;
        const std::set<std::string> written = writesDuring([&] { stored = c.write(); });
        EXPECT_TRUE(stored);
        EXPECT_FALSE(written.empty());
        for (const std::string& statement : written)
            EXPECT_EQ(listed.count(statement), 1u) << statement;
    }
}

// The list's statements are the only write SQL in the game's source: a new
// write elsewhere fails here before it can bypass the refusal of a write
// that changes nothing. The files named are not writes of play: they
// install, upgrade, repair or guard the file, keep a database of their own,
// or mark which kept results and reward scripts have landed.
TEST(PlayerDatabaseWritesSource, NoFileOutsideTheListWritesToThePlayerDatabase)
{
    const fs::path root = fs::path(CONTENT_DIR).parent_path();
    const std::set<std::string> sqlAllowed = {
        "src/PlayerData/PlayerDatabaseWrites.cpp",     "src/PlayerData/PlayerDatabaseUpdater.cpp",
        "src/PlayerData/PlayerDatabaseSchema.cpp",     "src/PlayerData/PlayerDatabaseGuard.cpp",
        "src/Host/PackageLevelHandler.cpp",            "src/PlayerData/LandedResults.cpp",
        "src/PlayerData/LandedRewards.cpp",
    };
    // Text that starts a writing statement, in a string literal, raw or not.
    const std::regex writeSql("\"\\(?\\s*(INSERT|UPDATE|DELETE|REPLACE)\\s", std::regex::icase);
    // The engine's helpers that build a write from fragments.
    const std::regex writeHelper("\\b(insertEntry|insertBoundEntry|updateEntry|deleteEntry|clearTable|"
                                 "incrementValue)\\s*\\(");
    int scanned = 0;
    for (const char* folder : {"src", "platforms", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (extension != ".cpp" && extension != ".h" && extension != ".mm" && extension != ".c"))
                continue;
            const std::string name = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            ++scanned;
            EXPECT_FALSE(std::regex_search(source, writeHelper)) << name;
            if (!sqlAllowed.count(name)) {
                EXPECT_FALSE(std::regex_search(source, writeSql)) << name;
            }
        }
    }
    EXPECT_GT(scanned, 100);
}

} // namespace
