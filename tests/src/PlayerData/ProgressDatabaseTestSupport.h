#pragma once

#include "src/PlayerData/PlayerDatabaseTestSupport.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/PlayerDataSerializer.h"
#include "Utilities/AchievementManager.h"

#include <string>

namespace TestSupport {

// A small player database with the progress tables and the achievement
// columns the achievement manager reads, open as the only connection; the
// serialiser's maps start and end empty.
class ProgressDatabaseTest : public PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        mPath = createDatabase("progress.db", readFixtureText("cloud/progress.sql"));
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mPath));
        Rururuvo::PlayerDataSerializer::resetAll();
    }

    void TearDown() override
    {
        Rururuvo::PlayerDataSerializer::resetAll();
        Torvane::AchievementManager::getInstancePtr()->reset();
        PlayerDatabaseTest::TearDown();
    }

    // The first column of the first matching row, as text ("" when none).
    static std::string value(const std::string& column, const std::string& table, const std::string& where)
    {
        Torvane::DatabaseIterator row(column, table, where);
        return row.next() ? row.getStringAtIndex(0) : "";
    }

    std::string mPath;
};

} // namespace TestSupport
