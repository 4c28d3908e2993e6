/*
 * Writes a set of ordinary and awkward percentages to a temporary database, then reads them back
 * through one iterator to check what readPercent makes of each.
 */
#include "PlayerData/ProgressValue.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Torvane/Database/TempDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Rururuvo::ProgressValue;

class ProgressValueTest : public TestSupport::TempDatabaseTest {};

// A percent keeps its fraction and is held to 0..100 whatever the file holds.
TEST_F(ProgressValueTest, APercentIsReadWithItsFractionWithinItsRange)
{
    // The stored text goes into the INSERT as raw SQL, so NULL becomes a real null and 'half',
    // with its own quotes, becomes text that the REAL column keeps as text; both count as 0.
    const struct {
        const char* stored;
        double counted;
    } cases[] = {
        {"37.5", 37.5}, {"100", 100.0},  {"150.25", 100.0}, {"-3", 0.0},
        {"NULL", 0.0},  {"'half'", 0.0}, {"1e300", 100.0},  {"0.001", 0.001},
    };
    std::string schema = "CREATE TABLE Achievements (ID INTEGER, PercentComplete REAL);";
    for (size_t i = 0; i < std::size(cases); ++i)
        schema += "INSERT INTO Achievements VALUES (" + std::to_string(i) + ", " + cases[i].stored + ");";
    ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(createDatabase("progress.db", schema)));

    // Row and case are paired by position alone, so the order by ID, which is the case's index,
    // must hold.
    Torvane::DatabaseIterator rows("PercentComplete", "Achievements", "", "ID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stops at a missing row, since readPercent needs a current one.
        ASSERT_TRUE(rows.next());
        EXPECT_NEAR(ProgressValue::readPercent(rows, 0), c.counted, 1e-6);
    }
}

} // namespace
