#pragma once

#include "Torvane/Database/TempDatabase.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport {

inline std::string readFixtureText(const std::string& relativePath)
{
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/" + relativePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary folder holding player databases made from the fixture schema,
// with the process-wide game state reset around each test.
class PlayerDatabaseTest : public TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        Rururuvo::GameSettings::resetState();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Torvane::Clock::reset();
    }

    void TearDown() override
    {
        Rururuvo::GameSettings::resetState();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Torvane::Clock::reset();
        TempDatabaseTest::TearDown();
    }

    // The schema with the rows the game expects plus the given extra SQL.
    std::string createPlayerDatabase(const std::string& name, const std::string& extraSQL)
    {
        return createDatabase(name, readFixtureText("db/player_schema.sql") + extraSQL);
    }

    // Opened as the game's database.
    std::string openPlayerDatabase(const std::string& extraSQL = "")
    {
        const std::string path = createPlayerDatabase("player.db", extraSQL);
        EXPECT_TRUE(Torvane::DatabaseManager::openDatabase(path));
        return path;
    }
};

} // namespace TestSupport
