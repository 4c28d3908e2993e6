#include "Utilities/FaultsTold.h"

#include <gtest/gtest.h>

#include <string>

using Torvane::FaultsTold;

namespace {

// A clear re-arms every cause of its own kind and nothing of another.
TEST(FaultsToldTest, AClearRearmsOnlyItsKind)
{
    FaultsTold told;
    for (const char* kind : {"a", "b"})
        for (const char* cause : {"locked", "full"})
            EXPECT_TRUE(told.tell(kind, cause)) << kind << " " << cause;
    told.clear("a");
    EXPECT_TRUE(told.tell("a", "full"));
    EXPECT_TRUE(told.tell("a", "locked"));
    EXPECT_FALSE(told.tell("b", "locked"));
    EXPECT_FALSE(told.tell("b", "full"));
    told.clearAll();
    EXPECT_TRUE(told.tell("b", "full"));
}

// Causes that never repeat (a count in the text) are remembered up to the
// cap; past it none is told, however many come, and a clear re-arms them.
TEST(FaultsToldTest, ManyDistinctCausesAreToldUpToTheCapThenNoMore)
{
    FaultsTold told;
    size_t lines = 0;
    for (int attempt = 0; attempt < 10000; ++attempt)
        lines += told.tell("write", "row " + std::to_string(attempt % 500)) ? 1 : 0;
    EXPECT_EQ(lines, FaultsTold::kMaxCausesPerKind);
    EXPECT_FALSE(told.tell("write", "row 0"));
    told.clear("write");
    EXPECT_TRUE(told.tell("write", "row 9999"));
}

} // namespace
