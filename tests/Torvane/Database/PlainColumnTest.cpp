/*
 * Checks a parser that accepts only simple column definitions: a name, an optional type, an
 * optional constant default and NOT NULL. One test runs it over a table of accepted and refused
 * texts, another over a list in which a comma stands before each definition. The last gives
 * accepted texts to an in-memory SQLite and compares the column that appears with what was parsed.
 * Results come back through out parameters, and a refusal leaves its reason in a string.
 */
#include "Database/PlainColumn.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using Torvane::PlainColumn;

namespace {

TEST(PlainColumnTest, APlainDefinitionIsReadAndEveryConstraintIsRefused)
{
    // name, defaultValue and notNull are compared only for accepted texts, so refused rows leave
    // them blank; why is looked at only for refused ones.
    struct Case {
        const char* text;
        bool plain;
        const char* name;
        const char* defaultValue;
        bool notNull;
        // A word of the reason a definition is refused.
        const char* why;
    };
    // Defaults are expected as written and not evaluated: 0x1F stays 0x1F, and a string keeps its
    // outer and doubled quotes. Names lose their quoting, so [p] is expected as p. A keyword can
    // be a name only when quoted: `check` is read, while a bare check counts as no column name.
    const Case cases[] = {
        {"p INTEGER", true, "p", "", false, ""},
        {"p", true, "p", "", false, ""},
        {"p INTEGER DEFAULT 0", true, "p", "0", false, ""},
        {"p REAL DEFAULT -1.5e3", true, "p", "-1.5e3", false, ""},
        {"p INTEGER NOT NULL DEFAULT 0", true, "p", "0", true, ""},
        {"p INTEGER DEFAULT 0x1F NOT NULL", true, "p", "0x1F", true, ""},
        {"\"Shine Level\" TEXT DEFAULT 'a, b; ''c'''", true, "Shine Level", "'a, b; ''c'''", false, ""},
        {"[p] VARCHAR(10, 2) DEFAULT X'00ff'", true, "p", "X'00ff'", false, ""},
        {"`check` UNSIGNED BIG INT DEFAULT NULL", true, "check", "NULL", false, ""},
        {"p BOOLEAN DEFAULT TRUE", true, "p", "TRUE", false, ""},
        {"p INTEGER DEFAULT 0 CHECK (Stars IN (0, 3))", false, "", "", false, "CHECK"},
        {"p INTEGER CONSTRAINT c CHECK (Stars <= 0)", false, "", "", false, "CONSTRAINT"},
        {"p INTEGER UNIQUE", false, "", "", false, "UNIQUE"},
        {"p INTEGER PRIMARY KEY", false, "", "", false, "PRIMARY"},
        {"p INTEGER GENERATED ALWAYS AS (abs(-9223372036854775807 - 1))", false, "", "", false, "GENERATED"},
        {"p INTEGER AS (Stars + 1)", false, "", "", false, "AS"},
        {"p TEXT COLLATE NOCASE", false, "", "", false, "COLLATE"},
        {"p INTEGER REFERENCES LevelInfo(ID)", false, "", "", false, "REFERENCES"},
        {"p INTEGER NOT NULL", false, "", "", false, "NOT NULL without a default"},
        {"p INTEGER NOT NULL DEFAULT NULL", false, "", "", false, "NOT NULL without a default"},
        {"p INTEGER NOT NULL ON CONFLICT IGNORE DEFAULT 0", false, "", "", false, "ON"},
        {"p INTEGER NULL", false, "", "", false, "NULL"},
        {"p INTEGER DEFAULT (1 + 1)", false, "", "", false, "not a constant"},
        {"p INTEGER DEFAULT CURRENT_TIMESTAMP", false, "", "", false, "not a constant"},
        {"p INTEGER DEFAULT \"Stars\"", false, "", "", false, "not a constant"},
        {"p INTEGER DEFAULT 0 DEFAULT 1", false, "", "", false, "second DEFAULT"},
        {"p INTEGER /* CHECK (Stars <= 0) */", false, "", "", false, "comment"},
        {"p INTEGER -- CHECK", false, "", "", false, "comment"},
        {"p INTEGER DEFAULT 'unterminated", false, "", "", false, "unterminated"},
        {"p INTEGER DEFAULT 1e", false, "", "", false, "number"},
        {"p INTEGER DEFAULT X'0'", false, "", "", false, "blob"},
        {"p INTEGER(", false, "", "", false, "type size"},
        {"check INTEGER", false, "", "", false, "no column name"},
        {"p INTEGER, q INTEGER", false, "", "", false, "more than one"},
        {"", false, "", "", false, "no column"},
        {"p INTEGER; DROP TABLE LevelInfo", false, "", "", false, "';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlainColumn column;
        std::string why;
        EXPECT_EQ(PlainColumn::parse(c.text, column, why), c.plain) << why;
        if (c.plain) {
            EXPECT_EQ(column.name, c.name);
            EXPECT_EQ(column.defaultValue, c.defaultValue);
            EXPECT_EQ(column.notNull, c.notNull);
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(PlainColumnTest, AdditionsAreEachAfterACommaAsAddColumnWritesThem)
{
    std::vector<PlainColumn> columns;
    std::string why;
    // The comma inside the quoted default of q must not split the list; a plain split would find
    // four additions here and not three.
    ASSERT_TRUE(PlainColumn::parseAdditions(", p INTEGER DEFAULT 0, q  TEXT DEFAULT ',', r", columns, why)) << why;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name, "p");
    EXPECT_EQ(columns[1].type, "TEXT");
    EXPECT_EQ(columns[1].defaultValue, "','");
    EXPECT_EQ(columns[2].name, "r");

    // Refused in turn: no addition at all, a missing leading comma, a trailing comma, one
    // constrained column that spoils the whole list, and an empty entry between two commas.
    for (const char* text : {"", "p INTEGER", ", p INTEGER,", ", p INTEGER CHECK (p > 0), q INTEGER", ",, p"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PlainColumn::parseAdditions(text, columns, why));
    }
}

// What the reading takes as plain, SQLite adds as a column that is neither
// generated nor part of a key, with the name and NOT NULL read.
TEST(PlainColumnTest, WhatItReadsIsWhatSQLiteAdds)
{
    for (const char* text : {"p INTEGER DEFAULT 0", "\"a\"\"b\" TEXT NOT NULL DEFAULT 'x'", "[p q] REAL DEFAULT -.5",
                             "p NUMERIC(5) DEFAULT +7", "p BLOB DEFAULT x'AB'"}) {
        SCOPED_TRACE(text);
        PlainColumn column;
        std::string why;
        ASSERT_TRUE(PlainColumn::parse(text, column, why)) << why;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        // The row has to be there first: SQLite refuses to add a NOT NULL column with a NULL
        // default to a table that holds rows, so the NOT NULL text passes only with a usable
        // default.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (std::string("ALTER TABLE t ADD COLUMN ") + text).c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_stmt* info = nullptr;
        // cid counts from 0 and a is column 0, so cid 1 is the column just added. table_xinfo has
        // the hidden field, which table_info lacks and which is nonzero for a generated column.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, \"notnull\", pk, hidden FROM pragma_table_xinfo('t') WHERE cid = 1",
                                     -1, &info, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(info), SQLITE_ROW);
        EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)), column.name);
        EXPECT_EQ(sqlite3_column_int(info, 1) != 0, column.notNull);
        EXPECT_EQ(sqlite3_column_int(info, 2), 0);
        EXPECT_EQ(sqlite3_column_int(info, 3), 0);
        // The statement goes first, as sqlite3_close refuses to close a connection that still has
        // one open.
        sqlite3_finalize(info);
        sqlite3_close(db);
    }
}

} // namespace
