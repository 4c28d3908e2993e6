#include "Game/TextFormatter.h"

#include <gtest/gtest.h>

using Rururuvo::TextFormatter;

namespace {

TEST(TextFormatterTest, SubstitutesOnlyItsOwnPlaceholders)
{
    struct Case {
        const char* text;
        std::vector<TextFormatter::Argument> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"%d of %s", {3, "ducks"}, "3 of ducks"},
        {"100%% sure", {}, "100% sure"},
        // printf directives that would read memory stay as text.
        {"%n%x%p %s", {"a"}, "%n%x%p a"},
        // More placeholders than arguments: the rest stay as written.
        {"%s and %s", {"one"}, "one and %s"},
        {"%s", {"%s%d"}, "%s%d"},
        {"ends with %", {}, "ends with %"},
        {"%d", {-7}, "-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFormatter::format(c.text, c.arguments), c.expected) << c.text;
}

TEST(TextFormatterTest, NamedPlaceholdersTakeTheirValuesInAnyOrder)
{
    const std::map<char, TextFormatter::Argument> values = {{'L', "Level 2"}, {'N', "%s Downhill %d"}};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%L: %N", "Level 2: %s Downhill %d"},
        {"%N (%L) %N", "%s Downhill %d (Level 2) %s Downhill %d"},
        // Letters without a value and printf directives stay as text.
        {"%n%s%X 100%% %", "%n%s%X 100% %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormatter::formatNamed(c.text, values), c.expected) << c.text;
}

} // namespace
