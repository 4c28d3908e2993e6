// A start of the real executable on a player database made read-only (the
// folder still takes files) runs without it. Once the file is writable
// again, nothing of that run may come back: no value it made up in place of
// the file's, no write kept for the file and no fault told at a later start.
// Headless, nobody answers the alert that the file is unavailable, so the
// run stays frozen under it; what a run the player went on with kept is the
// journal an earlier version left, given here as it was written.

#include "HeadlessGameProcess.h"
#include "OpenFolderTest.h"

#include "support/AsOrdinaryUser.h"
#include "support/StoredSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DesktopTestSupport::GameProcess;

const char* const kDatabase = "tillow-Lite.db";
const char* const kJournal = "kept-results.json";
// Who a test running as root plays as: root writes through any permission.
const uid_t kOrdinaryUser = 65534;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void change(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

// What an earlier version kept of a run without the database: the play
// days' settings as new rows.
std::string earlierJournal()
{
    std::string results;
    const char* const names[] = {"NumDaysPlayed", "RollingDateReset", "LastPlayDate"};
    for (int i = 0; i < 3; ++i)
        results += std::string(i ? "," : "") + R"({"token":"0123456789abcdef0123456789abcde)" + std::to_string(i) +
                   R"(","writes":[{"kind":"setting_insert","values":[")" + names[i] + R"(","0"]}]})";
    return R"({"journal":"kept-results","version":1,"results":[)" + results + "]}\n";
}

class ReadOnlyDatabaseRunGLTest : public OpenFolderTest {
protected:
    // One start as a player makes it: a few seconds of frames and a clean
    // exit; what it said.
    std::string play(const fs::path& user, const std::string& name)
    {
        const fs::path output = mFolder / (name + ".txt");
        GameProcess game({"--user-dir", user.string(), "--fixed-dt", "0.016", "--mute", "--frames", "120"},
                         "ja_JP.UTF-8", output);
        EXPECT_TRUE(game.started());
        EXPECT_EQ(game.wait(), 0) << readText(output);
        return readText(output);
    }
};

TEST_F(ReadOnlyDatabaseRunGLTest, NothingOfTheRunComesBackOnceTheFileIsWritable)
{
    const struct {
        const char* name;
        bool ageStored;
        // The read-only run was made by an earlier version, which kept the
        // settings it made up in the journal.
        bool earlierJournal;
    } cases[] = {
        {"an age stored", true, false},
        {"no age stored", false, false},
        {"an age stored, the journal of an earlier version", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = mFolder / c.name;
        const fs::path database = user / kDatabase;
        play(user, std::string(c.name) + " install");
        // German chosen, play days counted an hour ago, the last play a
        // minute ago: a start now changes no count, only the last play.
        const long long now = static_cast<long long>(std::time(nullptr));
        change(database, "UPDATE PlayerData SET EventValue = 0, EventStringValue = 'GERMAN' "
                         "WHERE EventName = 'PreferredLanguage';" +
                             std::string(c.ageStored ? "UPDATE PlayerData SET EventValue = 30 WHERE EventName = "
                                                       "'EDOB';"
                                                     : "") +
                             "INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('NumDaysPlayed', '4'), "
                             "('RollingDateReset', '" + std::to_string(now - 3600) + "'), ('LastPlayDate', '" +
                             std::to_string(now - 60) + "')");
        const std::map<std::string, std::string> before = TestSupport::storedSettings(database);
        ASSERT_EQ(before.count("NumDaysPlayed"), 1u);

        // Only the file is read-only; the folder takes the journal.
        if (geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(user)) {
                ASSERT_EQ(lchown(entry.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0) << entry.path();
            }
        }
        fs::permissions(user, fs::perms::all);
        fs::permissions(database, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        {
            AsOrdinaryUser player;
            const std::string readOnly = play(user, std::string(c.name) + " read-only");
            EXPECT_EQ(linesWith(readOnly, "could not be opened").size(), 1u) << readOnly;
        }
        EXPECT_EQ(TestSupport::storedSettings(database), before);
        if (c.earlierJournal)
            std::ofstream(user / kJournal) << earlierJournal();

        fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        for (const char* start : {" writable", " writable again"}) {
            SCOPED_TRACE(start);
            const long long startedAt = static_cast<long long>(std::time(nullptr));
            const std::string said = play(user, c.name + std::string(start));
            EXPECT_TRUE(linesWith(said, "ERROR").empty()) << said;
            EXPECT_FALSE(fs::exists(user / kJournal)) << readText(user / kJournal);

            // The last play is the one start that may move, to its own time.
            std::map<std::string, std::string> after = TestSupport::storedSettings(database);
            const long long lastPlay = std::strtoll(after["LastPlayDate"].c_str(), nullptr, 10);
            if (after["LastPlayDate"] != before.at("LastPlayDate")) {
                EXPECT_GE(lastPlay, startedAt);
                EXPECT_LE(lastPlay, static_cast<long long>(std::time(nullptr)));
            }
            after["LastPlayDate"] = before.at("LastPlayDate");
            EXPECT_EQ(after, before);
        }
    }
}

} // namespace
