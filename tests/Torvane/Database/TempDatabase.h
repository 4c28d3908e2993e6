#pragma once

#include "Database/DatabaseManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestSupport {

// A fresh folder per test with a database file made from the given schema;
// every connection of the manager is closed afterwards.
class TempDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/torvane-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override
    {
        Torvane::DatabaseManager::reset();
        std::filesystem::remove_all(mFolder);
    }

    // Creates the file outside the manager, as the seed database is.
    std::string createDatabase(const std::string& name, const std::string& schema)
    {
        const std::string path = mFolder + "/" + name;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return path;
    }

    std::string mFolder;
};

} // namespace TestSupport
