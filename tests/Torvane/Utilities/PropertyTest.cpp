/*
 * Pins how a property keeps a value as a kind plus a text, how the typed readers turn that text
 * back into values, and how a property list stores such entries by key. A reader accepts its own
 * kind or a string and otherwise returns a fixed default. The tables cover number formats,
 * scanning of incomplete text, limits and the process locale. The list tests cover overwriting,
 * stable pointers, key order, copying and missing keys.
 */
#include "Utilities/Property.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Torvane;

namespace {

Property stringProperty(const std::string& text)
{
    return Property(text);
}

// Returns the keys in the order in which the list is iterated, so the tests can check order and
// content together.
std::vector<std::string> keysOf(const PropertyList& list)
{
    std::vector<std::string> keys;
    for (const auto& entry : list)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

TEST(PropertyTest, WritesTheTextFormOfEachKind)
{
    struct Case {
        Property property;
        PropertyType type;
        const char* text;
    };
    // Floats are written with up to six significant digits and no trailing zeros: 2.0 becomes "2"
    // and 1234567 becomes "1.23457e+06". Compound values are their components joined by single
    // spaces.
    const Case cases[] = {
        {Property(), PT_STRING, ""},
        {Property("hello world"), PT_STRING, "hello world"},
        {Property(-7), PT_INT, "-7"},
        {Property(2147483647), PT_INT, "2147483647"},
        {Property(2.0f), PT_FLOAT, "2"},
        {Property(0.5f), PT_FLOAT, "0.5"},
        {Property(1234567.0f), PT_FLOAT, "1.23457e+06"},
        {Property(0.00001f), PT_FLOAT, "1e-05"},
        {Property(-0.25f), PT_FLOAT, "-0.25"},
        {Property(Vector2(3.0f, -1.5f)), PT_VECTOR2, "3 -1.5"},
        {Property(Rect(1.0f, 2.0f, 30.5f, 40.0f)), PT_RECT, "1 2 30.5 40"},
        {Property(Color(1, 20, 255, 0)), PT_COLOR, "1 20 255 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type, c.property.getType()) << c.text;
        EXPECT_EQ(c.text, c.property.asString());
    }
}

TEST(PropertyTest, ReadersParseOnlyTheirOwnKindOrStrings)
{
    // An empty property is a string with no text, so each reader falls back to its default; for a
    // rectangle that is 0 0 1 1, not all zeros.
    const Property empty;
    EXPECT_EQ(0, empty.asInt());
    EXPECT_EQ(0.0f, empty.asFloat());
    EXPECT_EQ(Vector2(0, 0), empty.asVector2());
    EXPECT_EQ(Rect(0, 0, 1, 1), empty.asRect());

    const Property two(2.0f);
    EXPECT_EQ(2.0f, two.asFloat());
    EXPECT_EQ(0, two.asInt()) << "a float is not read as an int even though its text would parse";

    const Property minusSeven(-7);
    EXPECT_EQ(-7, minusSeven.asInt());
    EXPECT_EQ(0.0f, minusSeven.asFloat());

    // The kind is checked before the text: a colour's four numbers would parse as a rectangle, yet
    // the default comes back. The same holds for an int read as a colour and a rectangle read as a
    // vector.
    EXPECT_EQ(Rect(0, 0, 1, 1), Property(Color::Red).asRect());
    EXPECT_EQ(Color::White, Property(5).asColor());
    EXPECT_EQ(Vector2(0, 0), Property(Rect(5, 6, 7, 8)).asVector2());
    EXPECT_EQ(Vector2(5, 6), Property(Vector2(5, 6)).asVector2());
    EXPECT_EQ(Rect(5, 6, 7, 8), Property(Rect(5, 6, 7, 8)).asRect());
    EXPECT_EQ(Color(1, 2, 3, 4), Property(Color(1, 2, 3, 4)).asColor());
}

TEST(PropertyTest, StringTextFollowsTheScanningRules)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
        Vector2 asVector2;
        Rect asRect;
    };
    // Scanning skips leading white space and stops at the first thing that is not a number, and
    // the components not reached keep their defaults. "7 y 5" thus gives the vector 7 0, since the
    // 5 after the y is never read. An int takes the leading whole number, 2 from "2.5", and stops
    // at the limits of its range when the text goes beyond them.
    const Case cases[] = {
        {"2.5", 2, 2.5f, Vector2(2.5f, 0), Rect(2.5f, 0, 1, 1)},
        {"12abc", 12, 12.0f, Vector2(12, 0), Rect(12, 0, 1, 1)},
        {"  \t-4 9", -4, -4.0f, Vector2(-4, 9), Rect(-4, 9, 1, 1)},
        {"3 4", 3, 3.0f, Vector2(3, 4), Rect(3, 4, 1, 1)},
        {"3", 3, 3.0f, Vector2(3, 0), Rect(3, 0, 1, 1)},
        {"1 2 3 4 5", 1, 1.0f, Vector2(1, 2), Rect(1, 2, 3, 4)},
        {"x 5", 0, 0.0f, Vector2(0, 0), Rect(0, 0, 1, 1)},
        {"7 y 5", 7, 7.0f, Vector2(7, 0), Rect(7, 0, 1, 1)},
        {"", 0, 0.0f, Vector2(0, 0), Rect(0, 0, 1, 1)},
        {"99999999999", 2147483647, 1e11f, Vector2(1e11f, 0), Rect(1e11f, 0, 1, 1)},
        {"-99999999999", -2147483647 - 1, -1e11f, Vector2(-1e11f, 0), Rect(-1e11f, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        const Property p = stringProperty(c.text);
        EXPECT_EQ(c.asInt, p.asInt()) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(c.asFloat, p.asFloat()) << '"' << c.text << '"';
        EXPECT_EQ(c.asVector2, p.asVector2()) << '"' << c.text << '"';
        EXPECT_EQ(c.asRect, p.asRect()) << '"' << c.text << '"';
    }
}

TEST(PropertyTest, ColourComponentsAreLimitedAndMissingOnesAreFull)
{
    struct Case {
        const char* text;
        Color expected;
    };
    // Components are limited to 0 to 255, even when the number does not fit an int, and missing
    // ones count as 255. Text without a number therefore gives opaque white.
    const Case cases[] = {
        {"300 -5 128 255", Color(255, 0, 128, 255)},
        {"1 2 3 4", Color(1, 2, 3, 4)},
        {"10 20 30", Color(10, 20, 30, 255)},
        {"10", Color(10, 255, 255, 255)},
        {"", Color(255, 255, 255, 255)},
        {"abc", Color(255, 255, 255, 255)},
        {"99999999999 0 0 0", Color(255, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, stringProperty(c.text).asColor()) << '"' << c.text << '"';
}

TEST(PropertyTest, SetValueReplacesKindAndText)
{
    Property p(Color::Red);
    p.setValue(42);
    EXPECT_EQ(PT_INT, p.getType());
    EXPECT_EQ("42", p.asString());
    // Nothing of the earlier red may remain: the kind is now int, so the colour reader returns its
    // default, white.
    EXPECT_EQ(Color::White, p.asColor());
    p.setValue("3 4");
    EXPECT_EQ(PT_STRING, p.getType());
    EXPECT_EQ(Vector2(3, 4), p.asVector2());
    p.setValue(Vector2(1.5f, 2));
    EXPECT_EQ(PT_VECTOR2, p.getType());
    EXPECT_EQ(0, p.asInt());
}

TEST(PropertyTest, FloatTextSurvivesRoundTripToSixDigits)
{
    // The text "1.23457e+06" holds six digits, so 1234567 comes back as 1234570. Values that fit
    // into six digits, such as 0.125, come back exactly.
    EXPECT_EQ(1234570.0f, Property(Property(1234567.0f).asString()).asFloat());
    EXPECT_EQ(0.125f, Property(0.125f).asFloat());
    EXPECT_EQ(Vector2(-3.5f, 1e-05f), Property(Vector2(-3.5f, 1e-05f)).asVector2());
}

// A process locale with a decimal comma must change neither the text written
// nor what is read back.
TEST(PropertyTest, NumbersIgnoreTheProcessLocale)
{
    // Kept as a string of its own, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // If the German locale is not installed, one is built in a temporary directory.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        char dir[] = "/tmp/torvane-locale-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        const std::string command =
            std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // LOCPATH tells the C library where to look for locales. It is set just for this one
            // call, so later lookups do not search a directory that is about to be deleted.
            setenv("LOCPATH", dir, 1);
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            unsetenv("LOCPATH");
        }
        std::system((std::string("rm -rf ") + dir).c_str());
    }
    // Asks which locale is really active, since each step above may have failed. Without a decimal
    // comma the test would prove nothing, so it is skipped.
    const char* active = std::setlocale(LC_NUMERIC, nullptr);
    if (std::string(active) != "de_DE.UTF-8") {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    }

    // The results are collected while the comma locale is active and compared after the old one is
    // back. A reader that followed the locale would stop at the point and get 2 from "2.5"; a
    // writer would give "0,5".
    const std::string written = Property(0.5f).asString();
    const std::string rect = Property(Rect(0.5f, 1.25f, 2, 3)).asString();
    const float read = Property("2.5").asFloat();
    const Vector2 vector = Property("2.5 3.75").asVector2();
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_EQ("0.5", written);
    EXPECT_EQ("0.5 1.25 2 3", rect);
    EXPECT_EQ(2.5f, read);
    EXPECT_EQ(Vector2(2.5f, 3.75f), vector);
}

TEST(PropertyListTest, StoresOverwritesAndRemoves)
{
    PropertyList list;
    EXPECT_FALSE(list.keyExists("a"));
    EXPECT_EQ(nullptr, list.getValueForKey("a"));

    list.setValueForKey("a", Property(1));
    // Storing under an existing key replaces the value together with its kind, and the size stays
    // 1.
    list.setValueForKey("a", Property("two"));
    ASSERT_TRUE(list.keyExists("a"));
    EXPECT_EQ(PT_STRING, list["a"].getType());
    EXPECT_EQ("two", list["a"].asString());
    EXPECT_EQ(1u, list.size());

    // Removing a key that is not there changes nothing.
    list.removeValueForKey("absent");
    EXPECT_EQ(1u, list.size());
    list.removeValueForKey("a");
    EXPECT_TRUE(list.empty());
}

TEST(PropertyListTest, PointerFromGetValueEditsTheEntry)
{
    PropertyList list;
    list.setValueForKey("n", Property(1));
    // Points at the entry inside the list, not at a copy, so setValue through it changes what the
    // list returns.
    Property* stored = list.getValueForKey("n");
    ASSERT_NE(nullptr, stored);
    stored->setValue(5);
    EXPECT_EQ(5, list["n"].asInt());
    list.setValueForKey("other", Property(2));
    EXPECT_EQ(stored, list.getValueForKey("n")) << "adding another key must not move an entry";
}

TEST(PropertyListTest, KeysAreCaseSensitiveAndVisitedInByteOrder)
{
    PropertyList list;
    for (const char* key : {"b", "a", "B", "A", "aa"})
        list.setValueForKey(key, Property(key));
    // Keys compare by byte value, so capitals come before small letters, and "a" comes before the
    // longer "aa".
    EXPECT_EQ((std::vector<std::string>{"A", "B", "a", "aa", "b"}), keysOf(list));
    EXPECT_EQ("A", list["A"].asString());
    EXPECT_EQ("a", list["a"].asString());
}

TEST(PropertyListTest, CopyAndAssignmentReplaceTheWholeContent)
{
    PropertyList source;
    source.setValueForKey("a", Property(1));
    PropertyList target;
    target.setValueForKey("b", Property(2));
    target.setValueForKey("c", Property(3));

    // Assignment does not merge: "b" and "c" are gone from the target afterwards.
    target = source;
    EXPECT_EQ(std::vector<std::string>{"a"}, keysOf(target));

    PropertyList copy(source);
    copy.setValueForKey("a", Property(9));
    EXPECT_EQ(1, source["a"].asInt()) << "a copy must not share entries";
}

TEST(PropertyListDeathTest, IndexingAnAbsentKeyAsserts)
{
    // Being const, the list cannot create the missing entry on access, so the lookup has to end in
    // the assertion whose text is matched below.
    const PropertyList list;
    EXPECT_DEATH(list["missing"], "Torvane/src/Utilities/PropertyList.*mPropertyMap.find\\(key\\) != mPropertyMap.end\\(\\)");
}
