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

// A sentence filled in joins the next one by its own language's rule: after
// a full-width stop no space, whatever the text around it was written with.
TEST(TextFormatterTest, AFilledSentenceJoinsTheNextByItsLanguagesRule)
{
    struct Case {
        const char* text;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"\u4FDD\u5B58\uFF1A%s \u30B2\u30FC\u30E0", "\u66F8\u304D\u8FBC\u3081\u307E\u305B\u3093\u3002",
         "\u4FDD\u5B58\uFF1A\u66F8\u304D\u8FBC\u3081\u307E\u305B\u3093\u3002\u30B2\u30FC\u30E0"},
        {"%s  \u6E38\u620F", "\u5DF2\u6EE1\uFF01", "\u5DF2\u6EE1\uFF01\u6E38\u620F"},
        {"%s \u6E38\u620F", "\u5417\uFF1F", "\u5417\uFF1F\u6E38\u620F"},
        // Latin and Korean sentences keep their space.
        {"saved: %s The game", "the disk is full.", "saved: the disk is full. The game"},
        {"%s \uAC8C\uC784", "\uC5C6\uC5B4\uC694.", "\uC5C6\uC5B4\uC694. \uAC8C\uC784"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFormatter::format(c.text, {c.value}), c.expected) << c.text;
        EXPECT_EQ(TextFormatter::formatNamed(std::string(c.text).replace(std::string(c.text).find("%s"), 2, "%L"),
                                             {{'L', c.value}}),
                  c.expected)
            << c.text;
    }
}

} // namespace
