/*
 * Checks the comparison of a level file with the text a save would write in its place, which
 * yields a message naming the first real change, or an empty string when both mean the same level.
 * Small helpers assemble the XML of both sides from objects, locations and properties. Each
 * comparison is built from what is known of the level: its objects, optionally its room, and a
 * function turning cells into positions; firstDifference then takes the original and the saved
 * text. Differences of notation must pass unnoticed, while a lost or altered value must be
 * reported.
 */
#include "Editor/LevelFileComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rururuvo::LevelFileComparison;

TEST(LevelFileComparisonTest, ValuesAreTheSameTextOrTheSameNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Values made up of numbers are compared number by number, other text exactly, so a trailing
    // blank counts in "abc " but not in "1 2". A comma is part of the form: blanks after it are
    // ignored, but it does not equal a blank. 16777217 is 2^24 + 1, which a float rounds to
    // 16777216, so whole numbers need an exact comparison. Hexadecimal, "inf" and the unfinished
    // "1e" are not read as numbers; "nan" matches because the text is the same.
    const Case cases[] = {
        {"1 2", "1.000000 2.000000", true},
        {"1 2 3", "1.000000 2.000000", false},
        {" 1\t2 ", "1 2", true},
        {"10, 5", "10,5", true},
        {"10,5", "10 5", false},
        {"-0", "0.000000", true},
        {"1e1", "10", true},
        {"0.1", "0.100000", true},
        // The value a float holds, not one close to it.
        {"1.23456789", "1.234568", false},
        // Whole numbers exactly, beyond what a float tells apart.
        {"16777217", "16777216", false},
        {"0x10", "16", false},
        {"+3", "3", true},
        {"3.", "3", true},
        {"nan", "nan", true},
        {"inf", "INF", false},
        {"abc", "abc ", false},
        {"", "0", false},
        {"1e", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelFileComparison::sameValue(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// The location goes before the Properties element, and an empty one leaves it out. Text in extra
// lands directly behind the name attribute, so it has to bring its own leading blank.
std::string object(const std::string& name, const std::string& location, const std::string& properties,
                   const std::string& extra = "")
{
    return "<Object name=\"" + name + "\"" + extra + ">" + location + "<Properties>" + properties +
           "</Properties></Object>";
}

std::string at(const char* value) { return std::string("<AbsoluteLocation value=\"") + value + "\"/>"; }

// Nothing is escaped, so a character reference in the value reaches the XML reader as one; the
// test of quoted values relies on that.
std::string prop(const char* name, const char* value)
{
    return std::string("<Property name=\"") + name + "\" value=\"" + value + "\"/>";
}

// The declaration and its line break are 22 characters long. The document type row below cuts
// exactly these off with substr(22) to put its own head in front, so a change here must be made
// there too.
std::string level(const std::string& body) { return "<?xml version=\"1.0\"?>\n<Objects>" + body + "</Objects>"; }

// Six decimals, the form in which a save writes locations.
const std::string kRoom = "<Room>" + at("0.000000 0.000000") + "</Room>";

// A written level: one object o1 of the given properties, the room at 0 0.
std::string written(const std::string& properties, const char* location = "2.000000 -4.000000")
{
    // The default location equals the "2 -4" that most originals in the table use, so a row
    // differs just in what it is about.
    return level(object("o1", at(location), properties) + kRoom);
}

TEST(LevelFileComparisonTest, TheFirstChangeASaveWouldMakeIsNamed)
{
    Torvane::PropertyList defaults;
    // A default as text; the original's "3.0" has to match it as a number.
    defaults.setValueForKey("Speed", Torvane::Property("3"));
    // The fields are the object's default properties, whether it is a Y-switch, and the place it
    // has in the level if that is known. Without a place, the file's own location is what the
    // saved one is measured against.
    const LevelFileComparison::WrittenObject plain{Torvane::PropertyList(), false, std::nullopt};
    const LevelFileComparison::WrittenObject withDefaults{defaults, false, std::nullopt};
    // The flag makes the FirstLeftSpout and FirstRightSpout counters part of the comparison.
    const LevelFileComparison::WrittenObject ySwitch{Torvane::PropertyList(), true, std::nullopt};
    // A save writes the angle even when it is 0, and a file without one means 0; adding this
    // property is therefore no change, while adding "90" is.
    const std::string angle0 = prop("Angle", "0");
    struct Case {
        const char* what;
        std::string original;
        std::string saved;
        LevelFileComparison::WrittenObject known;
        const char* difference;  // empty: the same level
    };
    // Missing values count as what they mean: location 0 0, room -1 -1, port top, probability 1.
    // Counters are first brought within the list: with one connection, 5 and a missing value both
    // become 1. With two connections, 0/2 has "b" in the left band but 0/1 has it in the right, so
    // that is reported. 2.0000005 is a different float from 2, so writing six decimals moves the
    // object. That is reported when the level has the object where the file puts it, but an object
    // that placed itself at 5 5 is compared with that place instead.
    const Case cases[] = {
        {"blanks, attribute order, number forms, a comment",
         "<?xml version=\"1.0\"?>\n<!-- c -->\n<Objects>\n  <Object name=\"o1\">\n    <AbsoluteLocation "
         "value=\" 2 -4\"/>\n    <Properties><Property value=\"90.0\" name=\"Angle\"/></Properties>\n  "
         "</Object>\n  <Room><AbsoluteLocation value=\"0 0\"/></Room>\n</Objects>\n",
         written(prop("Angle", "90")), plain, ""},
        {"a room, level properties and regions before the objects",
         level(kRoom + "<Properties>" + prop("TimeLimit", "30") + "</Properties>" +
               "<Region tlCell=\"1, 2\"><Properties/></Region>" + object("o1", at("2 -4"), angle0)),
         level(object("o1", at("2.000000 -4.000000"), angle0) + kRoom + "<Properties>" + prop("TimeLimit", "30") +
               "</Properties><Region tlCell=\"1,2\" brCell=\"0,0\"><Properties/></Region>"),
         plain, ""},
        {"no room, no location, no Properties",
         level("<Object name=\"o1\"/>"),
         level(object("o1", at("0.000000 0.000000"), angle0) + "<Room>" + at("-1.000000 -1.000000") + "</Room>"),
         plain, ""},
        {"the angle a save always writes", level(object("o1", at("2 -4"), "") + kRoom),
         written(prop("Angle", "90")), plain, "object o1: a save adds property Angle \"90\""},
        {"keys equal to their defaults left out",
         level(object("o1", at("2 -4"), prop("Speed", "3.0") + prop("PlatinumType", "Both")) + kRoom),
         written(angle0), withDefaults, ""},
        {"a key that differs from its default left out",
         level(object("o1", at("2 -4"), prop("Speed", "4")) + kRoom), written(angle0), withDefaults,
         "object o1: property Speed \"4\" is not kept"},
        {"a platinum type left out", level(object("o1", at("2 -4"), prop("PlatinumType", "platinum")) + kRoom),
         written(angle0), plain, "object o1: property PlatinumType \"platinum\" is not kept"},
        {"ports by their meaning, probabilities by their value",
         level(object("o1", at("2 -4"),
                      prop("ConnectedSpout0", "a") + prop("ConnectedYSwitchPort0", "LEFT") +
                          prop("ConnectedSpout1", "b") + prop("ConnectedYSwitchPort1", "top") +
                          prop("ConnectedSpoutProbability1", "0.50")) +
               kRoom),
         written(angle0 + prop("ConnectedSpout0", "a") + prop("ConnectedSpoutProbability0", "1") +
                 prop("ConnectedYSwitchPort0", "left") + prop("ConnectedSpout1", "b") +
                 prop("ConnectedSpoutProbability1", "0.5")),
         plain, ""},
        {"switch targets in name order",
         level(object("o1", at("2 -4"), prop("ConnectedObject0", "b") + prop("ConnectedObject1", "a")) + kRoom),
         written(angle0 + prop("ConnectedObject0", "a") + prop("ConnectedObject1", "b")), plain, ""},
        {"a switch target given twice",
         level(object("o1", at("2 -4"), prop("ConnectedObject0", "a") + prop("ConnectedObject1", "a")) + kRoom),
         written(angle0 + prop("ConnectedObject0", "a")), plain,
         "object o1: switch targets \"a, a\" would be saved as \"a\""},
        {"Y-switch counters beyond its connections",
         level(object("o1", at("2 -4"), prop("ConnectedSpout0", "a") + prop("FirstLeftSpout", "5")) + kRoom),
         written(angle0 + prop("ConnectedSpout0", "a") + prop("ConnectedSpoutProbability0", "1") +
                 prop("FirstLeftSpout", "1") + prop("FirstRightSpout", "1")),
         ySwitch, ""},
        {"Y-switch counters that split the connections otherwise",
         level(object("o1", at("2 -4"),
                      prop("ConnectedSpout0", "a") + prop("ConnectedSpout1", "b") + prop("FirstRightSpout", "2")) +
               kRoom),
         written(angle0 + prop("ConnectedSpout0", "a") + prop("ConnectedSpoutProbability0", "1") +
                 prop("ConnectedSpout1", "b") + prop("ConnectedSpoutProbability1", "1") +
                 prop("FirstLeftSpout", "0") + prop("FirstRightSpout", "1")),
         ySwitch, "object o1: FirstLeftSpout/FirstRightSpout \"0/2\" would be saved as \"0/1\""},
        {"a location given to more decimals than a save writes",
         level(object("o1", at("2.0000005 -4"), angle0) + kRoom), written(angle0), plain,
         "object o1: AbsoluteLocation \"2.0000005 -4\" would be saved as \"2.000000 -4.000000\""},
        {"an object that places itself elsewhere at opening", level(object("o1", at("2 -4"), angle0) + kRoom),
         written(angle0, "5.000000 5.000000"),
         LevelFileComparison::WrittenObject{Torvane::PropertyList(), false, Torvane::Vector2(5.0f, 5.0f)}, ""},
        {"an object where the file puts it, to more decimals than a save writes",
         level(object("o1", at("2.0000005 -4"), angle0) + kRoom), written(angle0),
         LevelFileComparison::WrittenObject{Torvane::PropertyList(), false, Torvane::Vector2(2.0000005f, -4.0f)},
         "object o1: AbsoluteLocation \"2.0000005 -4\" would be saved as \"2.000000 -4.000000\""},
        {"a cell written as its position", level(object("o1", "<GridLocation value=\"5,10\"/>", angle0) + kRoom),
         written(angle0), plain, ""},
        {"a cell written elsewhere", level(object("o1", "<GridLocation value=\"5,11\"/>", angle0) + kRoom),
         written(angle0), plain, "object o1: GridLocation \"5,11\" would be saved as AbsoluteLocation"},
        {"an object without a name", level("<Object>" + at("2 -4") + "</Object>" + kRoom), written(angle0), plain,
         "object number 1: has no name, a save names it \"o1\""},
        {"an object a save leaves out", level(object("o1", at("2 -4"), angle0) + object("o2", at("0 0"), "") + kRoom),
         written(angle0), plain, "object o2 is not kept"},
        {"an object a save adds", level(kRoom), written(angle0), plain, "a save adds object o1"},
        {"text inside an object", level("<Object name=\"o1\">hello" + at("2 -4") + "</Object>" + kRoom),
         written(angle0), plain, "object o1: text inside Object is not kept"},
        {"an attribute of a Property",
         level(object("o1", at("2 -4"), "<Property name=\"Angle\" value=\"0\" unit=\"deg\"/>") + kRoom),
         written(angle0), plain, "object o1: attribute unit of Property is not kept"},
        {"a room of two locations", level(object("o1", at("2 -4"), angle0) + "<Room>" + at("0 0") + at("1 1") + "</Room>"),
         written(angle0), plain, "the room: 2 locations, a save keeps the first"},
        {"a second level Properties",
         level(object("o1", at("2 -4"), angle0) + kRoom + "<Properties/><Properties/>"), written(angle0), plain,
         "a second Properties of the level is not kept"},
        {"a region a save leaves out", level(object("o1", at("2 -4"), angle0) + kRoom + "<Region/>"),
         written(angle0), plain, "region 1 is not kept"},
        {"a document type",
         "<?xml version=\"1.0\"?><!DOCTYPE Objects [<!ATTLIST Object name CDATA \"o1\">]>" +
             level(object("o1", at("2 -4"), angle0) + kRoom).substr(22),
         written(angle0), plain, "document type declaration is not kept"},
        {"a file that is no XML", "<Objects>", written(angle0), plain, "not readable as XML"},
    };
    for (const Case& c : cases) {
        // Stands in for the level's grid. "5,10" lies exactly at the written 2 -4, "5,11" half a
        // unit lower; returning false means that the cell is unknown and the position is left
        // untouched.
        const auto cells = [](const std::string& cell, Torvane::Vector2& position) {
            if (cell == "5,10") {
                position = Torvane::Vector2(2.0f, -4.0f);
                return true;
            }
            if (cell == "5,11") {
                position = Torvane::Vector2(2.0f, -4.5f);
                return true;
            }
            return false;
        };
        // No room is given, so the room in the original text is the one compared.
        const LevelFileComparison comparison({c.known}, std::nullopt, cells);
        const std::string difference = comparison.firstDifference(c.original, c.saved);
        // An empty expectation needs its own exact check, because find("") succeeds in any string
        // and would let every message through.
        if (!*c.difference)
            EXPECT_EQ(difference, "") << c.what;
        else
            EXPECT_NE(difference.find(c.difference), std::string::npos) << c.what << ": " << difference;
    }
}

// The room the level has is the one its terrain marks, where it marks one:
// the file's room is then not read, and a save writes the level's.
TEST(LevelFileComparisonTest, ARoomTheLevelDoesNotTakeFromTheFileIsWrittenAsTheLevelHasIt)
{
    const std::string angle0 = prop("Angle", "0");
    const std::string atRoom = level(object("o1", at("2 -4"), angle0) + "<Room>" + at("7 7") + "</Room>");
    const std::string noRoom = level(object("o1", at("2 -4"), angle0));
    const std::string saved = written(angle0);
    const LevelFileComparison::WrittenObject o1;
    // The level's room at 0 0 is not the file's 7 7, so the file's entry had no effect on the
    // level and replacing it loses nothing.
    EXPECT_EQ(LevelFileComparison({o1}, Torvane::Vector2(0.0f, 0.0f), nullptr).firstDifference(atRoom, saved), "");
    // The same holds when the file has no room at all: the saved location is the one the level
    // already has.
    EXPECT_EQ(LevelFileComparison({o1}, Torvane::Vector2(0.0f, 0.0f), nullptr).firstDifference(noRoom, saved), "");
    // Now the level's room agrees with the file's, so writing 0 0 would really move it.
    EXPECT_EQ(LevelFileComparison({o1}, Torvane::Vector2(7.0f, 7.0f), nullptr).firstDifference(atRoom, saved),
              "the room: AbsoluteLocation \"7 7\" would be saved as \"0.000000 0.000000\"");
    // With no room known and none in the file, the room counts as -1 -1. Writing 0 0 is therefore
    // a change, whereas the table above accepts a written -1 -1.
    EXPECT_EQ(LevelFileComparison({o1}, std::nullopt, nullptr).firstDifference(noRoom, saved),
              "the room: a save adds the location \"0.000000 0.000000\"");
}

// What a hostile file holds is quoted short, without control characters and
// never cut inside a character, however long it is.
TEST(LevelFileComparisonTest, AQuotedValueIsCutToWhatABannerShows)
{
    // The reference reads as one line break, which with the 18 sevens makes 19 bytes. The two-byte
    // character after them takes bytes 20 and 21, so a cut after 20 bytes would split it; the long
    // tail makes sure that the value has to be cut.
    const std::string value = "&#10;" + std::string(18, '7') + "\xC3\xA9" + std::string(100000, '8');
    const std::string original =
        level(object("o1", at("2 -4"), prop("Angle", "0") + prop("Note", value.c_str())) + kRoom);
    // No cell function is needed, since neither text holds a GridLocation.
    const LevelFileComparison comparison({LevelFileComparison::WrittenObject{}}, std::nullopt, nullptr);
    // Compared as a whole, not searched for a part, so the length of the quote is checked too: the
    // line break shows as "?", and the two-byte character is dropped entirely before the dots.
    EXPECT_EQ(comparison.firstDifference(original, written(prop("Angle", "0"))),
              "object o1: property Note \"?" + std::string(18, '7') + "...\" is not kept");
}

} // namespace
