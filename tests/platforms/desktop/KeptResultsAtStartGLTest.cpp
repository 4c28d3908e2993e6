// The journal of kept results a former run left in the player folder, as a
// player's next start of the real executable finds it: stored once and
// removed, or, damaged, set aside with one error.

#include "HeadlessGameProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DesktopTestSupport::GameProcess;

// Written both into the journal and, in the killed-run case, into KeptResultsLanded. The two must
// be the same text, or that case would no longer describe a journal already stored.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// A won first level (one play, three stars, 300 points, 30 seconds) that the
// database refused until the game exited.
std::string wonFirstLevel()
{
    return std::string(R"({"journal":"kept-results","version":1,"results":[{"token":")") + kToken +
           R"(","writes":[{"kind":"booking","values":[1,1,0,3,300,30,"LP_ONE","LN_FIRST_DIG"]}]}]})" + "\n";
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The defaults are values no test expects, so a database that can't be read fails the checks
// instead of passing for an untouched level.
struct FirstLevel {
    long long plays = -1;
    long long stars = -1;
    long long bestScore = -1;
    long long playTime = -1;
    bool landedTokensKept = true;
};

// Each step runs only if the one before it succeeded; a failed open, a failed query or a missing
// row returns the defaults. Opening read-only keeps the check from creating a database the game
// didn't make.
FirstLevel firstLevel(const fs::path& database)
{
    FirstLevel level;
    sqlite3* db = nullptr;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT TimesPlayed, Stars, BestScore, PlayTime, "
                           "(SELECT count(*) FROM sqlite_master WHERE name = 'KeptResultsLanded') "
                           "FROM LevelInfo WHERE PackName = 'LP_ONE' AND Name = 'LN_FIRST_DIG'",
                           -1, &row, nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
        level = {sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2),
                 sqlite3_column_int64(row, 3), sqlite3_column_int(row, 4) > 0};
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is still open. Both calls accept null, so this also serves the paths that failed
    // early.
    sqlite3_finalize(row);
    sqlite3_close(db);
    return level;
}

// Runs one or more statements separated by semicolons, stopping at the first that fails. A failed
// open ends only this function, and the calling test goes on.
void change(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Counts the lines that hold all the parts, in any order; parts spread over several lines don't
// count.
size_t linesWith(const std::string& text, const std::vector<std::string>& parts)
{
    size_t found = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        found += all ? 1 : 0;
    }
    return found;
}

class KeptResultsAtStartGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, since mkdtemp writes the chosen name over
        // the X characters.
        char pattern[] = "/tmp/rururuvo-kept-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    // One start as a player makes it, a few seconds of frames and a clean
    // exit; what it said.
    std::string play(const fs::path& user, const std::string& name)
    {
        const fs::path output = mFolder / (name + ".txt");
        // 120 frames of 0.016 come to 1.92 seconds of game time. The output and the database are
        // looked at only after wait returns, when the process has ended.
        GameProcess game({"--user-dir", user.string(), "--fixed-dt", "0.016", "--mute", "--frames", "120"}, "",
                         output);
        EXPECT_TRUE(game.started());
        EXPECT_EQ(game.wait(), 0) << readText(output);
        return readText(output);
    }

    fs::path mFolder;
};

TEST_F(KeptResultsAtStartGLTest, TheStartStoresAJournalOnceAndRemovesIt)
{
    // Both cases must end with the same row. In the second it already holds the play, so storing
    // the journal again would show as a second play.
    const struct {
        const char* name;
        // Before the journal is written: a player folder as the former run
        // left it, on top of one a first start made.
        std::function<void(const fs::path& database)> former;
    } cases[] = {
        {"the former run exited", nullptr},
        {"the former run was killed after storing the journal, before removing it",
         [](const fs::path& database) {
             change(database, std::string("UPDATE LevelInfo SET TimesPlayed = 1, TimesFinished = 1, Stars = 3, "
                                          "BestScore = 300, PlayTime = 30 WHERE Name = 'LN_FIRST_DIG';"
                                          "CREATE TABLE KeptResultsLanded (Token TEXT PRIMARY KEY);"
                                          "INSERT INTO KeptResultsLanded VALUES ('") +
                                  kToken + "');");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = mFolder / c.name;
        const fs::path database = user / "tillow-Lite.db";
        const fs::path journal = user / "kept-results.json";
        play(user, "first");
        // Zero also proves that the row exists and was read, since a failed read gives -1.
        ASSERT_EQ(firstLevel(database).plays, 0);
        if (c.former)
            c.former(database);
        // The temporary stream closes at the end of this statement, so the journal is complete on
        // disk before the next start.
        std::ofstream(journal) << wonFirstLevel();

        const std::string said = play(user, c.name);
        const FirstLevel level = firstLevel(database);
        EXPECT_EQ(level.plays, 1) << "stored once\n" << said;
        EXPECT_EQ(level.stars, 3);
        EXPECT_EQ(level.bestScore, 300);
        EXPECT_EQ(level.playTime, 30);
        // The query looks for the table's own name, so an emptied table that is still there fails
        // too.
        EXPECT_FALSE(level.landedTokensKept) << "nothing of the journal stays once it is gone";
        // symlink_status doesn't follow links, so even a dangling link left under this name would
        // count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
        EXPECT_EQ(linesWith(said, {"ERROR", "kept result"}), 0u) << said;
    }
}

TEST_F(KeptResultsAtStartGLTest, ADamagedJournalIsSetAsideWithOneErrorAndStoresNothing)
{
    const fs::path user = mFolder / "user";
    const fs::path journal = user / "kept-results.json";
    play(user, "first");
    const std::string whole = wonFirstLevel();
    // Half the text ends inside the JSON, with its brackets still open, so it can't be parsed.
    std::ofstream(journal) << whole.substr(0, whole.size() / 2);

    const std::string said = play(user, "damaged");
    EXPECT_EQ(linesWith(said, {"ERROR", journal.string(), "damaged"}), 1u) << said;
    EXPECT_FALSE(fs::exists(journal));
    // The bytes are compared with what was written, so the damaged journal has to be kept
    // unaltered under its new name.
    EXPECT_EQ(readText(journal.string() + ".damaged"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(firstLevel(user / "tillow-Lite.db").plays, 0);

    // Set aside, it is never read again.
    const std::string again = play(user, "again");
    EXPECT_EQ(linesWith(again, {"ERROR", "journal"}), 0u) << again;
}

} // namespace
