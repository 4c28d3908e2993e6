#pragma once

#include "Torvane/Database/TempDatabase.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/PlayerDataSerializer.h"
#include "Utilities/AchievementManager.h"

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport {

inline std::string readFixture(const std::string& name)
{
    std::ifstream file(std::string(TEST_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A small player database with the progress tables, open as the only
// connection; the serialiser's maps start and end empty.
class ProgressDatabaseTest : public TempDatabaseTest {
protected:
    void SetUp() override
    {
        TempDatabaseTest::SetUp();
        mPath = createDatabase("progress.db", readFixture("cloud/progress.sql"));
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(mPath));
        Rururuvo::PlayerDataSerializer::resetAll();
    }

    void TearDown() override
    {
        Rururuvo::PlayerDataSerializer::resetAll();
        Torvane::AchievementManager::getInstancePtr()->reset();
        TempDatabaseTest::TearDown();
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
