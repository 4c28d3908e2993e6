// The language a player chose in the game is the one the start notice
// speaks, also while that choice is only in the database's log: the copy
// that holds the folder keeps its connection open, or ended without folding
// the log into the file. The real executable draws the notice offscreen.

#include "HeadlessGameProcess.h"
#include "OpenFolderTest.h"
#include "UserFolderLock.h"

#include "support/AsOrdinaryUser.h"
#include "support/PictureCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rururuvo::Desktop::UserFolderLock;

const char* const kDatabase = "tillow-Lite.db";

struct GameRun {
    int exitCode = -1;
    std::string said;
};

GameRun runGame(const fs::path& user, const fs::path& picture, const std::string& language, const fs::path& output)
{
    GameRun run;
    {
        DesktopTestSupport::GameProcess game(
            {"--user-dir", user.string(), "--mute", "--frames", "5", "--screenshot", picture.string()}, language,
            output);
        run.exitCode = game.wait();
    }
    std::ifstream in(output, std::ios::binary);
    run.said.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// The database's files, bytes and modification times.
std::map<std::string, std::string> databaseFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kDatabase, 0) != 0)
            continue;
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                      std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

void run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
}

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// English in the main file, then Japanese chosen as the game stores it: on
// a WAL connection, committed to the log only. The connection is returned
// open, as the running copy holds it.
Connection chooseJapaneseInTheLog(const fs::path& database)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    Connection connection(db);
    run(db, "PRAGMA journal_mode=WAL");
    run(db, "CREATE TABLE PlayerData (EventName TEXT UNIQUE, EventValue INTEGER, EventStringValue TEXT);"
            "INSERT INTO PlayerData VALUES ('PreferredLanguage', 0, 'English')");
    run(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    run(db, "UPDATE PlayerData SET EventValue=0, EventStringValue='Japanese' WHERE EventName='PreferredLanguage'");
    return connection;
}

bool samePicture(const TestSupport::Picture& a, const TestSupport::Picture& b)
{
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

using StartNoticeSavedLanguageGLTest = OpenFolderTest;

TEST_F(StartNoticeSavedLanguageGLTest, AChoiceOnlyInTheLogIsTheNoticesLanguage)
{
    struct Case {
        const char* name;
        // Else the folder is read-only, left by a copy that ended at once.
        bool heldByARunningCopy;
        const char* title;
    };
    const Case cases[] = {
        {"held by a running copy", true, "起動中"},
        {"read-only, left by a copy that ended at once", false, "保存できません"},
    };
    // Read and searched by all, written by none.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path user = mFolder / c.name;
        fs::create_directories(user);
        UserFolderLock runningCopy;
        std::string reason;
        if (c.heldByARunningCopy) {
            ASSERT_EQ(runningCopy.acquire(user.string(), reason), UserFolderLock::Result::Held) << reason;
        }
        // A held folder is read as the one who could write it all.
        auto start = [&](const char* language, const char* run) {
            std::optional<AsOrdinaryUser> player;
            if (!c.heldByARunningCopy) {
                fs::permissions(user, readOnly);
                player.emplace();
            }
            const GameRun result = runGame(user, mFolder / (std::string(c.name) + run + ".png"), language,
                                           mFolder / (std::string(c.name) + run + ".txt"));
            player.reset();
            fs::permissions(user, fs::perms::all);
            return result;
        };

        // What a Japanese player sees who never chose a language.
        const GameRun japanese = start("ja_JP.UTF-8", " japanese");
        ASSERT_NE(japanese.said.find(std::string("rururuvo: ") + c.title + ": "), std::string::npos) << japanese.said;

        Connection firstCopy = chooseJapaneseInTheLog(user / kDatabase);
        ASSERT_TRUE(fs::exists(user / (std::string(kDatabase) + "-wal")));
        if (!c.heldByARunningCopy) {
            sqlite3_db_config(firstCopy.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            firstCopy.reset();
            ASSERT_TRUE(fs::exists(user / (std::string(kDatabase) + "-wal"))) << "the log was folded in";
        }
        const auto before = databaseFiles(user);

        const GameRun chosen = start("en_GB.UTF-8", " chosen");
        EXPECT_EQ(chosen.exitCode, 1) << chosen.said;
        EXPECT_NE(chosen.said.find(std::string("rururuvo: ") + c.title + ": "), std::string::npos) << chosen.said;
        EXPECT_EQ(databaseFiles(user), before) << "the database's files were changed";

        TestSupport::Picture expected, drawn;
        ASSERT_TRUE(TestSupport::readPicture((mFolder / (std::string(c.name) + " japanese.png")).string(), expected));
        ASSERT_TRUE(TestSupport::readPicture((mFolder / (std::string(c.name) + " chosen.png")).string(), drawn))
            << chosen.said;
        EXPECT_TRUE(samePicture(drawn, expected)) << "the window is not the one a Japanese player sees";
    }
}

} // namespace
