/*
 * Pins the exact results of the text helpers, odd cases included, so that a change in behaviour
 * shows up as a failing row. The tests mostly run over tables: each row pairs an input or a
 * finished result with the text expected, and the loop prints enough of the row to find it. The
 * formatting test first fills a property list and then reads every row against that same list. No
 * state passes from one test to another.
 */
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvane;

// A delimiter ends a part instead of separating two, so nothing is added after the last one: "a,"
// gives one part, ",," gives two empty ones and "" gives none. An empty part before or between
// delimiters is kept.
TEST(StringHelperTest, Split)
{
    typedef std::vector<std::string> Parts;
    struct Case {
        const char* text;
        Parts expected;
    };
    const Case cases[] = {
        {"a,b,c", Parts{"a", "b", "c"}},
        {"a,,b", Parts{"a", "", "b"}},
        {"a,", Parts{"a"}},
        {",a", Parts{"", "a"}},
        {",,", Parts{"", ""}},
        {",", Parts{""}},
        {"", Parts{}},
        {"abc", Parts{"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StringHelper::split(c.text, ',')) << '"' << c.text << '"';

    // The form with an output vector must leave what the caller already has in it: "keep" stays
    // first and the two new parts follow.
    Parts existing{"keep"};
    StringHelper::split("x;y", ';', existing);
    EXPECT_EQ((Parts{"keep", "x", "y"}), existing) << "the output vector is appended to, not cleared";
}

// The helpers run while the table is built, so op is only a label that tells which helper a
// failing row belongs to.
TEST(StringHelperTest, PathAndExtensionHelpers)
{
    struct Case {
        const char* op;
        std::string result;
        const char* expected;
    };
    // Several rows fix edge cases. The extension starts at the last dot of the whole string, even
    // one in a folder name, and a string without a dot comes back whole. appendPath takes at most
    // one slash off each side and puts one in: "dir//" and "//file" become "dir/", "/" and
    // "/file", hence three slashes. A carriage return goes only in the row where it is the single
    // one and the last character. toLower leaves the bytes of a non-ASCII letter alone.
    const Case cases[] = {
        {"getExtension", StringHelper::getExtension("/x/y.png"), ".png"},
        {"getExtension", StringHelper::getExtension("noext"), "noext"},
        {"getExtension", StringHelper::getExtension("/a.b/c"), ".b/c"},
        {"removeExtension", StringHelper::removeExtension("/x/y.tar.gz"), "/x/y.tar"},
        {"removeExtension", StringHelper::removeExtension("noext"), "noext"},
        {"changeExtension", StringHelper::changeExtension("/x/y.png", ".xml"), "/x/y.xml"},
        {"getPath", StringHelper::getPath("/a/b/c.png"), "/a/b/"},
        {"getPath", StringHelper::getPath("c.png"), ""},
        {"removePath", StringHelper::removePath("/a/b/c.png"), "c.png"},
        {"removePath", StringHelper::removePath("c.png"), "c.png"},
        {"removePath", StringHelper::removePath("/a/"), ""},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("/a/b"), "/a/"},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("/a/b/"), "/a/"},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("/"), ""},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("abc"), "abc"},
        {"removeLastPathComponent", StringHelper::removeLastPathComponent("a//"), "a"},
        {"appendPath", StringHelper::appendPath("dir/", "/file"), "dir/file"},
        {"appendPath", StringHelper::appendPath("dir", "file"), "dir/file"},
        {"appendPath", StringHelper::appendPath("", "file"), "/file"},
        {"appendPath", StringHelper::appendPath("dir", ""), "dir/"},
        {"appendPath", StringHelper::appendPath("dir//", "//file"), "dir///file"},
        {"cleanLineEnding", StringHelper::cleanLineEnding("line\r"), "line"},
        {"cleanLineEnding", StringHelper::cleanLineEnding("a\rb\r"), "a\rb\r"},
        {"cleanLineEnding", StringHelper::cleanLineEnding("line\r\n"), "line\r\n"},
        {"toLower", StringHelper::toLower("MiXeD 123 \xC3\x84"), "mixed 123 \xC3\x84"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.op;

    EXPECT_TRUE(StringHelper::stringContains("abcdef", "cde"));
    EXPECT_TRUE(StringHelper::stringContains("abc", ""));
    EXPECT_FALSE(StringHelper::stringContains("abc", "abcd"));
}

// The character after a percent sign selects the first key that begins with it, so %n finds "name"
// and not "nope". With no such key the percent sign goes and the character stays, as in "Got x
// ducks".
TEST(StringHelperTest, FormatStringSubstitutesByFirstCharacter)
{
    PropertyList props;
    props.setValueForKey("d", Property(5));
    props.setValueForKey("name", Property("Ada"));
    props.setValueForKey("nope", Property("later key, never used"));
    // This value looks like a format itself. Inserted text must not be expanded again, or the %n
    // in it would turn into "Ada".
    props.setValueForKey("p", Property("%s%n"));

    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"Got %d ducks", "Got 5 ducks"},
        {"Got %x ducks", "Got x ducks"},
        {"Hi %n!", "Hi Ada!"},
        {"%d first", "5 first"},
        {"d at start", "d at start"},
        {"trailing %", "trailing "},
        {"100%% sure", "100 sure"},
        {"%d%d", "55"},
        {"raw %p", "raw %s%n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StringHelper::formatString(c.format, props)) << '"' << c.format << '"';

    EXPECT_EQ("Got d ducks", StringHelper::formatString("Got %d ducks", PropertyList()));
}

TEST(StringHelperTest, NumberFormatting)
{
    EXPECT_EQ("-42", StringHelper::intToStr(-42));
    EXPECT_EQ("9000000000", StringHelper::longToStr(9000000000L));
    EXPECT_EQ("4294967295", StringHelper::uIntToStr(4294967295u));
    EXPECT_EQ("1.5", StringHelper::floatToStr(1.5f, 1));
    EXPECT_EQ("1.50000000", StringHelper::floatToStr(1.5f, StringHelper::mDefaultFloatToStrPrecision));
    // 1.5 is exact in binary, so this is a true tie between 1 and 2, and the result goes to 2.
    EXPECT_EQ("2", StringHelper::floatToStr(1.5f, 0));
    EXPECT_EQ("-0.33", StringHelper::floatToStr(-1.0f / 3.0f, 2));
    // Three digits, the point and 40 decimals make 44 characters, which a short fixed buffer would
    // cut.
    EXPECT_EQ(3u + 1u + 40u, StringHelper::floatToStr(100.0f, 40).size()) << "long results are not cut";
}
