/*
 * Checks the functions that turn the editor's state into level and editor data files, and the rule
 * that counts the pieces between two track ends. Object properties are first reduced to the keys
 * worth writing, then put into XML documents, which are saved below a given folder. The plain
 * tests work on values alone, while the fixture tests write into a fresh temporary folder and look
 * at the result on disk. Expected property texts list keys in sorted order, whatever order they
 * were given in.
 */
#include "Editor/EditorFileWriter.h"
#include "Editor/EditorTrackRules.h"

#include "IO/XML/XML.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "support/QuietLogger.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace W = Rururuvo::EditorFileWriter;
using Connection = Rururuvo::World::WorldSpoutConnection;
using Torvane::Property;
using Torvane::PropertyList;

// Every value goes in as a string property, numbers included.
PropertyList list(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    PropertyList out;
    for (const auto& entry : entries)
        out.setValueForKey(entry.first, Property(std::string(entry.second)));
    return out;
}

// Writes the pairs in the list's own order, which is by key: FluidType0 comes out before StarType
// although the case below gives it last.
std::string dump(const PropertyList& properties)
{
    std::string out;
    for (const auto& entry : properties)
        out += entry.first + "=" + entry.second.asString() + ";";
    return out;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, so the golden comparisons also cover line
    // ends. A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class EditorFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        // mkdtemp replaces the X characters in place, so this has to be a writable array and holds
        // the real folder name only after the call.
        char pattern[] = "/tmp/editor_writer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    std::string folder;
    int32_t mSavedSeverity = 0;
};

// A key equal to its default is normally dropped. In the first case Angle 0 matches and goes,
// while Speed 2 differs from 3 and stays. The other cases pin the exceptions: angles other than 0,
// type words, and the mode, where "both" is implied if no default is given.
TEST(EditorFileWriterProperties, OwnKeysAgainstDefaults)
{
    struct Case {
        const char* what;
        PropertyList own;
        PropertyList defaults;
        std::string written;
    };
    const Case cases[] = {
        {"equal to the default: left out", list({{"Angle", "0"}, {"Speed", "2"}}), list({{"Angle", "0"}, {"Speed", "3"}}),
         "Speed=2;"},
        {"no default: written", list({{"Angle", "0"}}), list({}), "Angle=0;"},
        // The level reader takes a missing angle as 0, not as the default.
        {"an angle other than 0 equal to its default: written", list({{"Angle", "45"}}), list({{"Angle", "45"}}),
         "Angle=45;"},
        {"type words always", list({{"Type", "spout"}, {"StarType", "baby"}, {"FluidType0", "lava"}}),
         list({{"Type", "spout"}, {"StarType", "baby"}, {"FluidType0", "lava"}}),
         "FluidType0=lava;StarType=baby;Type=spout;"},
        {"both modes without a default: left out", list({{"PlatinumType", "both"}}), list({}), ""},
        {"an unknown mode means both", list({{"PlatinumType", "Either"}}), list({}), ""},
        {"one mode without a default: written", list({{"PlatinumType", "normal"}}), list({}), "PlatinumType=normal;"},
        {"both against another default: written", list({{"PlatinumType", "both"}}), list({{"PlatinumType", "normal"}}),
         "PlatinumType=both;"},
    };
    // Connections, objects and links are empty here, so only the object's own keys can produce
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(dump(W::objectProperties(c.own, c.defaults, {}, {}, W::ObjectLinks())), c.written) << c.what;
}

TEST(EditorFileWriterProperties, LinksAreNumberedAndOverrideOwnKeys)
{
    // A third cannot be written exactly; six decimals turn it into the 0.333333 expected below.
    const std::vector<Connection> connections{{"a", 1.0f / 3.0f, Rururuvo::YSP_TOP},
                                              {"b", 1.0f / 3.0f, Rururuvo::YSP_LEFT},
                                              {"c", 1.0f / 3.0f, Rururuvo::YSP_RIGHT}};
    W::ObjectLinks links;
    links.converter = "conv";
    links.ySwitch = true;
    // The two counters are indexes into the connections and agree with the ports above: connection
    // 0 is top, 1 is left, 2 is right. In the output only left and right get a port key.
    links.firstLeftSpout = 1;
    links.firstRightSpout = 2;
    // The own FirstLeftSpout of 7 must give way to the 1 from the links. The object names are
    // passed as zeta, alpha and come out sorted, numbered from 0.
    const PropertyList written =
        W::objectProperties(list({{"FirstLeftSpout", "7"}, {"Filename", "/Objects/yswitch.hs"}}), list({}),
                            connections, {"zeta", "alpha"}, links);
    EXPECT_EQ(dump(written), "ConnectedConverter=conv;ConnectedObject0=alpha;ConnectedObject1=zeta;"
                             "ConnectedSpout0=a;ConnectedSpout1=b;ConnectedSpout2=c;"
                             "ConnectedSpoutProbability0=0.333333;ConnectedSpoutProbability1=0.333333;"
                             "ConnectedSpoutProbability2=0.333333;"
                             "ConnectedYSwitchPort1=left;ConnectedYSwitchPort2=right;"
                             "Filename=/Objects/yswitch.hs;FirstLeftSpout=1;FirstRightSpout=2;");

    // A single spout to hang on is written without a number, and links left at their initial
    // values add no keys.
    W::ObjectLinks hanging;
    hanging.connectedSpout = "spout7";
    EXPECT_EQ(dump(W::objectProperties(list({}), list({}), {}, {}, hanging)), "ConnectedSpout=spout7;");
}

TEST(EditorFileWriterProperties, LocationsAreWholeInTheCLocale)
{
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the query
    // returned.
    const std::string restore = saved ? saved : "C";
    // A decimal comma locale, when the system has one, must not reach the file.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If the system lacks that locale, setlocale changes nothing and the check runs in the current
    // one.
    EXPECT_EQ(W::locationText(Torvane::Vector2(1.5f, -2.0f)), "1.500000 -2.000000");
    // Ten million is exact as a float, so all digits are known. The 32 characters must come out
    // uncut and without an exponent.
    EXPECT_EQ(W::locationText(Torvane::Vector2(1e7f, -1e7f)), "10000000.000000 -10000000.000000");
    // The locale belongs to the whole process and would leak into later tests. The checks above
    // use EXPECT, so a failing one still reaches this line.
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST_F(EditorFileWriterTest, LevelAndEditorDataDocumentsMatchTheirGoldenFiles)
{
    Rururuvo::World::RegionInfo region;
    region.mTopLeft = Rururuvo::GridCell(3, 4);
    region.mBottomRight = Rururuvo::GridCell(10, 12);
    region.mProperties = list({{"FluidType", "lava"}});
    // The second object has no properties and large coordinates, the first has both a fraction and
    // a negative value.
    const std::vector<W::LevelObject> objects{
        {"plate", Torvane::Vector2(1.5f, -2.0f), list({{"Angle", "90"}, {"Filename", "/Objects/rock_plate.hs"}})},
        {"far", Torvane::Vector2(1e7f, -1e7f), PropertyList()},
    };
    // The bare document has no level properties and no regions. The temporary folder starts out
    // empty, so saving has to create Levels itself.
    ASSERT_TRUE(W::saveDocument(W::levelDocument(objects, Torvane::Vector2(-1.0f, -1.0f), PropertyList(), {}),
                                folder, "Levels/bare.xml"));
    // The same region is passed twice so that the document has to hold more than one.
    ASSERT_TRUE(W::saveDocument(W::levelDocument(objects, Torvane::Vector2(20.0f, 30.5f),
                                                 list({{"MysteryLevel", "1"}}), {region, region}),
                                folder, "Levels/full.xml"));
    // One group of two objects and one group without members.
    ASSERT_TRUE(W::saveDocument(W::editorDataDocument({{"plate", "far"}, {}}), folder, "Levels/full.editordata"));

    const std::string golden = std::string(TEST_FIXTURES_DIR) + "/levels/editor/";
    EXPECT_EQ(readFile(folder + "/Levels/bare.xml"), readFile(golden + "written_bare.xml"));
    EXPECT_EQ(readFile(folder + "/Levels/full.xml"), readFile(golden + "written_full.xml"));
    EXPECT_EQ(readFile(folder + "/Levels/full.editordata"), readFile(golden + "written_groups.editordata"));
}

// Covers names that climb upwards, absolute names, empty or dot parts, backslashes, an empty name
// and a way out through a symbolic link.
TEST_F(EditorFileWriterTest, NothingIsWrittenOutsideTheFolder)
{
    std::filesystem::create_directories(folder + "/inside");
    std::filesystem::create_directories(folder + "/outside");
    // The text of "escape/x.xml" looks like a name inside the store; only following the link shows
    // that it leads outside.
    std::filesystem::create_directory_symlink(folder + "/outside", folder + "/inside/escape");
    const std::string store = folder + "/inside";
    for (const char* name : {"../x.xml", "Levels/../../x.xml", "/tmp/x.xml", "Levels//x.xml", "Levels/./x.xml",
                             "Levels\\x.xml", "", "escape/x.xml", "escape/deeper/x.xml"}) {
        EXPECT_FALSE(W::saveDocument(W::editorDataDocument({}), store, name)) << name;
    }
    // A refused save must not leave folders behind either: "escape/deeper/x.xml" would have
    // created one here.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/outside"));
    // This is where "../x.xml" and "Levels/../../x.xml" would end up, seen from the inside folder.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.xml"));
    EXPECT_FALSE(W::saveDocument(W::editorDataDocument({}), "", "x.xml")) << "no folder";

    // A folder that cannot be made.
    std::ofstream(folder + "/file") << "x";
    EXPECT_FALSE(W::saveDocument(W::editorDataDocument({}), folder + "/file", "x.xml"));
    // The counterpart to the refusals: an ordinary name succeeds and both missing folders are
    // made.
    EXPECT_TRUE(W::saveDocument(W::editorDataDocument({}), store, "Levels/Sub/x.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "/Levels/Sub/x.xml"));
}

TEST(EditorFileWriterPaths, ContentNamesAndUploadDestinations)
{
    struct NameCase {
        const char* level;
        const char* name;
    };
    // A base is cut off only where it ends at a whole folder name, so "/contentish/Levels/x.png"
    // keeps its start. A null name in the table marks a level that must be refused.
    const std::vector<std::string> bases{"/content", "/store"};
    const NameCase names[] = {
        {"/Levels/L12.png", "/Levels/L12.png"},
        {"/content/Levels/Sub/x.png", "/Levels/Sub/x.png"},
        {"/store/Levels/x.png", "/Levels/x.png"},
        {"/contentish/Levels/x.png", "/contentish/Levels/x.png"},
        {"/Levels/../../etc/x.png", nullptr},
        {"/content/../x.png", nullptr},
        {"Levels/x.png", nullptr},
        {"/Levels\\x.png", nullptr},
        {"/", nullptr},
    };
    const TestSupport::QuietLogger quiet(Torvane::Logger::SEVERITY_FATAL);
    for (const NameCase& c : names) {
        std::string name;
        const bool ok = W::contentName(c.level, bases, name);
        EXPECT_EQ(ok, c.name != nullptr) << c.level;
        if (ok && c.name) {
            EXPECT_EQ(name, c.name) << c.level;
        }
    }

    std::string dest;
    // Folders are joined in the given order below Content/Levels; with none, the file goes
    // directly there.
    ASSERT_TRUE(W::uploadDestination({"Tolvek", "Pack1"}, "L12.xml", dest));
    EXPECT_EQ(dest, "Content/Levels/Tolvek/Pack1/L12.xml");
    ASSERT_TRUE(W::uploadDestination({}, "L12.xml", dest));
    EXPECT_EQ(dest, "Content/Levels/L12.xml");
    // Each folder must be a single plain path part. The first entry spells out its type because
    // the loop cannot deduce one from nested braces alone.
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{".."}, {"a/b"}, {""}, {"a\\b"}, {"."}})
        EXPECT_FALSE(W::uploadDestination(folders, "L12.xml", dest)) << folders[0];
}

TEST(EditorTrackRules, StepsBetweenTwoEnds)
{
    struct Case {
        float distance;
        float piece;
        int steps;
    };
    // The ratio is rounded to the nearest whole number, halves upwards: 5 / 2 = 2.5 gives 3, 4.9 /
    // 2 = 2.45 gives 2.
    const Case cases[] = {
        {10.0f, 2.0f, 5},   // 6 steps would leave nothing: the end is the fifth
        {5.0f, 2.0f, 3},    // a remainder of half a piece is stretched to
        {4.9f, 2.0f, 2},    // a shorter one is left out
        {1.0f, 2.0f, 1},    // closer than a piece: one piece, the end stays
        {10.0f, 0.0f, 0},   // no piece length: no end to the counting
        {10.0f, -0.1f, 0},
        {0.0f, 2.0f, 0},    // ends at one point
        {1e7f, 2.0f, 0},    // more than a level holds
    };
    // The 500 is the upper limit: 1e7 / 2 would need five million steps, and the result is then 0
    // rather than 500.
    for (const Case& c : cases)
        EXPECT_EQ(Rururuvo::EditorTrackRules::stepCount(c.distance, c.piece, 500), c.steps)
            << c.distance << " / " << c.piece;
}

} // namespace
