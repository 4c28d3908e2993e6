// What counts as the player's choice of language in a database file: only a
// row the game wrote for a language it offers; anything else leaves the
// language the caller had.

#include "PlayerData/ChosenLanguage.h"

#include "platforms/desktop/OpenFolderTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Rururuvo::ChosenLanguage;

using ChosenLanguageTest = OpenFolderTest;

// Each case builds its own database file and reads it twice, by path and through an open handle;
// both reads must give the same answer and the same language.
TEST_F(ChosenLanguageTest, OnlyAChoiceOfAnOfferedLanguageIsRead)
{
    struct Case {
        const char* name;
        // The PlayerData row, or none for no such row; null for a file that
        // is no database.
        const char* sql;
        // What read must return; the language beside it is what the caller's variable must hold
        // afterwards, also when nothing was chosen.
        bool chosen;
        Torvane::Language language;
    };
    const Case cases[] = {
        {"German chosen", "INSERT INTO PlayerData VALUES ('PreferredLanguage', 0, 'GERMAN')", true,
         Torvane::LANGUAGE_GERMAN},
        {"a name in another letter case", "INSERT INTO PlayerData VALUES ('PreferredLanguage', 0, 'japanese')", true,
         Torvane::LANGUAGE_JAPANESE},
        {"none chosen, as the seed ships", "INSERT INTO PlayerData VALUES ('PreferredLanguage', -1, '')", false,
         Torvane::LANGUAGE_ENGLISH_NTSC},
        {"none chosen, a name left behind", "INSERT INTO PlayerData VALUES ('PreferredLanguage', -1, 'GERMAN')", false,
         Torvane::LANGUAGE_ENGLISH_NTSC},
        {"a language the game does not offer", "INSERT INTO PlayerData VALUES ('PreferredLanguage', 0, 'POLISH')",
         false, Torvane::LANGUAGE_ENGLISH_NTSC},
        {"no language's name", "INSERT INTO PlayerData VALUES ('PreferredLanguage', 0, 'Klingon')", false,
         Torvane::LANGUAGE_ENGLISH_NTSC},
        {"no row", "SELECT 1", false, Torvane::LANGUAGE_ENGLISH_NTSC},
        {"no database", nullptr, false, Torvane::LANGUAGE_ENGLISH_NTSC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so names must differ: a repeated one would reopen
        // the earlier file, and CREATE TABLE would fail there.
        const fs::path database = mFolder / (std::string(c.name) + ".db");
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
            // The table is made for every case with SQL, so "SELECT 1" leaves it present but
            // empty.
            const std::string sql =
                std::string("CREATE TABLE PlayerData (EventName TEXT UNIQUE, EventValue INTEGER, "
                            "EventStringValue TEXT);") +
                c.sql;
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the reads.
            std::ofstream(database) << "not a database, but long enough to be read as one's header";
        }
        // Starting from English shows a refused row that was used anyway: 'GERMAN' with -1 must
        // still leave English here.
        Torvane::Language language = Torvane::LANGUAGE_ENGLISH_NTSC;
        EXPECT_EQ(ChosenLanguage::read(database.string(), language), c.chosen);
        EXPECT_EQ(language, c.language);

        // The game's own open copy is read by the same rule.
        sqlite3* open = nullptr;
        // SQLite opens lazily, so this succeeds even for the file that is no database; the error
        // only comes once read queries it.
        ASSERT_EQ(sqlite3_open(database.c_str(), &open), SQLITE_OK);
        Torvane::Language fromOpen = Torvane::LANGUAGE_ENGLISH_NTSC;
        EXPECT_EQ(ChosenLanguage::read(open, fromOpen), c.chosen);
        EXPECT_EQ(fromOpen, c.language);
        sqlite3_close(open);
    }
    // French differs from the English used above, so a failed read that reset the language to
    // English would show.
    Torvane::Language language = Torvane::LANGUAGE_FRENCH_NTSC;
    EXPECT_FALSE(ChosenLanguage::read((mFolder / "missing.db").string(), language));
    EXPECT_FALSE(ChosenLanguage::read(static_cast<sqlite3*>(nullptr), language));
    // One check serves both refused calls, since neither may touch the variable.
    EXPECT_EQ(language, Torvane::LANGUAGE_FRENCH_NTSC);
}

} // namespace
