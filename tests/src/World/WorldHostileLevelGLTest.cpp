/*
 * Feeds damaged, oversized and contradictory level content to the loader and checks both the log
 * and the world that results. Small helpers build level text from fragments; the fixture serves a
 * good level from memory, a case spoils it in memory or on disk, and loadAndPlay loads it, steps a
 * few frames and returns the captured log. expectSettled then checks that the load reported once,
 * ended as expected, is not won and left finite positions. One table covers whole files, another
 * crosses number properties with unusable values, and the last test covers cells and regions. The
 * fixture uses the registered object kinds and the shipped content, so objects are built from
 * their real files.
 */
#include "IO/FH_StandardFileSystem.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "World/GameState.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Level and object files as downloaded or edited content may come: each ends
// with an ERROR naming its file and either a level that plays (without the
// refused item) or a level that does not load at all; none hangs, crashes or
// is won by default.
namespace {

using Rururuvo::InteractiveObject;

// Name and value go in unescaped, so a case can put broken or special text straight into the file.
std::string property(const std::string& name, const std::string& value)
{
    return "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The name is unescaped here too; the entity and UTF-8 cases rely on that to get "&x;" and raw
// bytes into the document. The location is a complete element, so callers choose between a grid
// cell and an absolute position.
std::string object(const std::string& name, const std::string& location, const std::string& properties)
{
    return "<Object name=\"" + name + "\">" + location + "<Properties>" + properties + "</Properties></Object>";
}

std::string gridAt(int column, int row)
{
    return "<GridLocation value=\"" + std::to_string(column) + "," + std::to_string(row) + "\"/>";
}

std::string levelFile(const std::string& body) { return "<?xml version=\"1.0\"?>\n<Objects>" + body + "</Objects>"; }

std::string file(const char* name) { return property("Filename", std::string("/Objects/") + name); }

// The extra properties come last. Ducks built here share cell (12, 20), which is enough for tests
// that only count them.
std::string duck(const std::string& name, const std::string& extra = "")
{
    return object(name, gridAt(12, 20), file("star.hs") + property("Type", "star") + extra);
}
// A drain and a duck to fill: a level with nothing left to do is won at once,
// so every level here keeps something to do.
std::string drain(const std::string& extra = "")
{
    return object("drain", gridAt(20, 26), file("basic_drain.hs") + property("Type", "spout") + extra) +
           duck("aim");
}
std::string ySwitch(const std::string& extra = "")
{
    return object("yswitch", gridAt(20, 12), file("yswitch.hs") + property("Type", "yswitch") + extra);
}
// Named "pipe" because the balloon refers to it by that name; a level with the balloon includes
// this spout too.
std::string spout(const std::string& extra = "")
{
    return object("pipe", gridAt(30, 4), file("pipe_spout.hs") + property("Type", "spout") + extra);
}
std::string balloon(const std::string& extra = "")
{
    return object("balloon", gridAt(30, 8),
                  file("balloon.hs") + property("Type", "waterballoon") + property("ConnectedSpout", "pipe") + extra);
}
// The extra text follows the built-in 90, so a test of DegreesPerSecond writes that key twice in
// the same object.
std::string motor(const std::string& extra = "")
{
    return object("spinner", gridAt(10, 12),
                  file("spinner_bar.hs") + property("SwitchBehavior", "Gravity") + property("DegreesPerSecond", "90") +
                      extra);
}

// Every object with an angle loop, a cut radius or a link.
std::string baseLevel() { return levelFile(drain() + ySwitch() + spout() + balloon() + motor()); }

// Plays means that mLoadFailed stays false, even if single items were dropped; Refused means that
// it is set.
enum class Outcome { Plays, Refused };

// loadLevel is given the picture's path only; the level file with the same stem is the one the
// errors name.
const char* const kPicture = "/Levels/hostile.png";
const char* const kFile = "/Levels/hostile.xml";

class WorldHostileLevelGLTest : public WorldTestSupport::WorldFixture {
protected:
    // Kinds and default-property callbacks are global, so they are cleared before the real kinds
    // are registered; otherwise a kind left by another test could answer for a spout or a duck.
    void SetUp() override
    {
        WorldFixture::SetUp();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        // Files on disk, searched before the shipped content: the file
        // system's own refusals (size, kind of file) need real files.
        char pattern[] = "/tmp/rururuvo-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::filesystem::create_directories(folder + "/Levels");
        std::filesystem::create_directories(folder + "/Objects");
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(folder, 1);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 2);
    }

    // Clears the global registries again, so later tests do not inherit the real kinds, and
    // deletes the folder with everything the cases wrote.
    void TearDown() override
    {
        WorldFixture::TearDown();
        Rururuvo::ObjectKinds::reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        std::filesystem::remove_all(folder);
    }

    // Restores the good picture and the given level text, undoing whatever the last case replaced
    // or removed in memory. The cached texture has to go first, or a load could reuse the old
    // picture and never read the new bytes.
    void serveLevel(const std::string& text)
    {
        Torvane::TextureManager::getManager()->clearTexture(kPicture);
        files->add(kPicture, WorldTestSupport::palettePNG(WorldTestSupport::filled(40, 30, '.')));
        files->add(kFile, text);
    }

    // Loads the level served and plays a few frames; the ERROR and WARN
    // lines come back.
    std::string loadAndPlay()
    {
        // The tests otherwise log only fatal messages, so the level is lowered before the capture
        // starts and raised again after it; without this the expected lines would not reach
        // stderr.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        testing::internal::CaptureStderr();
        world.reset(new Rururuvo::World(0.8f, 40));
        // Counts from zero for each load, so expectSettled can demand exactly one report even when
        // one test loads many levels.
        reports = 0;
        world->loadLevel(kPicture, Torvane::SharedPtr<Torvane::Callback>(
                                       new Torvane::MemberCallback<WorldHostileLevelGLTest>(
                                           this, &WorldHostileLevelGLTest::_reported)));
        // A level that did not load is never stepped by its screen; its
        // world must still refuse to judge it.
        for (int frame = 0; frame < 5; ++frame) {
            if (!world->mLoadFailed)
                world->preUpdate(1.0f / 60.0f);
            // Called for a refused level too, unlike the other two phases: this is where a world
            // with no goals set up could wrongly declare a win.
            world->update(1.0f / 60.0f);
            if (!world->mLoadFailed)
                world->postUpdate(1.0f / 60.0f);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        return log;
    }

    // The callback has to come once whether the load worked or not, since a caller waiting for it
    // would otherwise wait forever or act twice. Finite positions and angles show that no refused
    // number slipped into an object.
    void expectSettled(Outcome outcome)
    {
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(world->mLoadFailed, outcome == Outcome::Refused);
        EXPECT_FALSE(world->mGameState->isGameWon());
        for (InteractiveObject* o : world->mObjects) {
            const Torvane::Vector2 at = o->getWorldPosition();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(o->getWorldAngle()))
                << o->getName();
        }
    }

    std::string folder;
    int reports = 0;

private:
    void _reported(void*) { ++reports; }
};

// edit gets the memory files and the disk folder and spoils the good level there. Every entry in
// words must occur in the log, in any order, so a case can demand several errors at once.
struct HostileCase {
    const char* what;
    std::function<void(TestSupport::MemoryFiles&, const std::string&)> edit;
    std::vector<const char*> words;
    Outcome outcome;
};

// Spaces between head and tail keep the document well formed, so only its size can be the reason
// for a refusal.
void writeFile(const std::string& path, const std::string& head, size_t padding, const std::string& tail)
{
    std::ofstream(path) << head << std::string(padding, ' ') << tail;
}

TEST_F(WorldHostileLevelGLTest, EachCaseEndsWithAnErrorNamingItsFileAndAPlayableOrRefusedLevel)
{
    using Files = TestSupport::MemoryFiles;
    // Captures the text by value, because the returned function runs later, when the argument is
    // gone.
    auto serve = [](const std::string& text) {
        return [text](Files& f, const std::string&) { f.add(kFile, text); };
    };
    std::string manyObjects;
    // With the drain and its duck the level places 622 objects, 122 above the limit of 500. They
    // are cheap plates spread over columns 5 to 34 of one row.
    for (int i = 0; i < 620; ++i)
        manyObjects += object("plate" + std::to_string(i), gridAt(5 + i % 30, 10), file("rock_plate.hs"));
    std::string nineDucks;
    // The aim duck that comes with the drain makes ten, the number the expected message gives.
    for (int i = 0; i < 9; ++i)
        nineDucks += duck("duck" + std::to_string(i));
    const std::string base = baseLevel();
    // One bad value per reader: an infinite shape point, a sprite angle of 1e30, a NaN grid size,
    // an infinite direction and a count of 2147483648, one more than a 32-bit int can hold.
    const std::string hostileObject =
        "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"inf 1\"/>"
        "<Point pos=\"1 1\"/></Shape></Shapes><Sprites><Sprite filename=\"/Sprites/yswitch_plug.sprite\" "
        "pos=\"0 -1.6\" angle=\"1e30\" gridSize=\"nan 1\"/></Sprites><DefaultProperties>" +
        property("PlugSpriteIndex", "0") + property("LightDirection", "inf") +
        property("VacuumNumRaycasts", "2147483648") + "</DefaultProperties></InteractiveObject>";

    // In the parent cases the link that closes the circle is the one refused: a already hangs
    // under b, so b cannot take a, and the rest of the level plays. The byte string needs its
    // explicit length of 8, as it contains a zero. Refused is kept for an unusable level file or
    // picture; a bad object costs only itself.
    const HostileCase cases[] = {
        {"no level file", [](Files& f, const std::string&) { f.remove(kFile); },
         {"/Levels/hostile.xml: level file missing or not readable"}, Outcome::Refused},
        {"an empty level file", serve(""), {"/Levels/hostile.xml: level file empty"}, Outcome::Refused},
        {"a truncated level file", serve(base.substr(0, base.size() / 2)),
         {"/Levels/hostile.xml: level file not a level document"}, Outcome::Refused},
        {"random bytes", serve(std::string("\x89\x01\xff\xfe\x00\x7fzz", 8)),
         {"/Levels/hostile.xml: level file not a level document"}, Outcome::Refused},
        {"a name that is no UTF-8", serve(levelFile(duck("d\xff\xfe") + drain())),
         {"/Levels/hostile.xml: level file not a level document"}, Outcome::Refused},
        {"an external entity",
         serve("<?xml version=\"1.0\"?>\n<!DOCTYPE Objects [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
               "<Objects>" + object("&x;", gridAt(3, 3), file("rock_plate.hs")) + drain() + "</Objects>"),
         {"/Levels/hostile.xml refused: it declares an entity", "/Levels/hostile.xml: level file not a level document"},
         Outcome::Refused},
        {"no terrain picture", [](Files& f, const std::string&) { f.remove(kPicture); },
         {"terrain image '/Levels/hostile.png' could not be read"}, Outcome::Refused},
        {"a terrain picture of random bytes",
         [](Files& f, const std::string&) { f.add(kPicture, std::string(300, '\x5a')); },
         {"terrain image '/Levels/hostile.png' could not be read"}, Outcome::Refused},
        {"a terrain picture cut short",
         [](Files& f, const std::string&) {
             // The first half still begins like a proper PNG, so the failure has to come from
             // decoding and not from the first bytes, as with the random ones.
             const std::vector<uint8_t> png = WorldTestSupport::palettePNG(WorldTestSupport::filled(40, 30, '.'));
             f.add(kPicture, std::string(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
         },
         {"terrain image '/Levels/hostile.png' could not be read"}, Outcome::Refused},
        {"a missing object file", serve(levelFile(object("ghost", gridAt(3, 3), file("ghost.hs")) + drain())),
         {"/Objects/ghost.hs: object file missing or not readable"}, Outcome::Plays},
        {"two parents naming each other",
         serve(levelFile(object("a", gridAt(10, 10), file("rock_plate.hs") + property("Parent", "b")) +
                         object("b", gridAt(14, 10), file("rock_plate.hs") + property("Parent", "a")) + drain())),
         {"/Levels/hostile.xml: object b cannot take a as its parent"}, Outcome::Plays},
        {"a cycle of three parents",
         serve(levelFile(object("a", gridAt(10, 10), file("rock_plate.hs") + property("Parent", "b")) +
                         object("b", gridAt(14, 10), file("rock_plate.hs") + property("Parent", "c")) +
                         object("c", gridAt(18, 10), file("rock_plate.hs") + property("Parent", "a")) + drain())),
         {"/Levels/hostile.xml: object c cannot take a as its parent"}, Outcome::Plays},
        {"two objects of one name parented to that name",
         serve(levelFile(object("x", gridAt(10, 10), file("rock_plate.hs") + property("Parent", "x")) +
                         object("x", gridAt(14, 10), file("rock_plate.hs") + property("Parent", "x")) + drain())),
         {"/Levels/hostile.xml: object x cannot take x as its parent"}, Outcome::Plays},
        {"an object file with unusable numbers",
         [hostileObject](Files& f, const std::string&) {
             f.add("/Objects/hostile.hs", hostileObject);
             // The yswitch type is set by the level, so the spoiled defaults of the object file
             // reach a kind that uses them.
             f.add(kFile, levelFile(drain() + object("h", gridAt(20, 12), file("hostile.hs") + property("Type", "yswitch"))));
         },
         {"/Objects/hostile.hs: shape point (inf, 1)", "/Objects/hostile.hs: sprite angle 1e+30",
          "/Objects/hostile.hs: sprite gridSize (nan, 1)", "/Objects/hostile.hs: property LightDirection value \"inf\"",
          "/Objects/hostile.hs: property VacuumNumRaycasts value \"2147483648\""},
         Outcome::Plays},
        {"an object file of 2 MB with a read cap asked for by the level",
         [](Files& f, const std::string& disk) {
             // Written to disk, because the size limit belongs to the file system's reader. 2u <<
             // 20 is 2097152 bytes of padding, twice the limit of 1048576.
             writeFile(disk + "/Objects/huge.hs", "<?xml version=\"1.0\"?>\n<InteractiveObject>", 2u << 20,
                       "</InteractiveObject>");
             // The level asks for a limit of 2000000000 bytes, yet the log must still name
             // 1048576: content cannot raise its own cap.
             f.add(kFile, levelFile(drain() + object("huge", gridAt(3, 3), file("huge.hs") +
                                                                          property("MaxFileSize", "2000000000"))));
         },
         {"huge.hs]: larger than its reader's 1048576 bytes", "/Objects/huge.hs: object file missing"},
         Outcome::Plays},
        {"more objects than a level may place", serve(levelFile(drain() + manyObjects)),
         {"/Levels/hostile.xml: more than 500 objects; the rest are dropped"}, Outcome::Plays},
        {"nine ducks and the aim", serve(levelFile(drain() + nineDucks)),
         {"/Levels/hostile.xml: places 10 ducks; a level gives at most 3 stars"}, Outcome::Plays},
        {"a level file of 2 MB",
         [](Files& f, const std::string& disk) {
             // The copy that serveLevel put in memory has to go, so that only the oversized file
             // on disk is left under this path.
             f.remove(kFile);
             writeFile(disk + kFile, "<?xml version=\"1.0\"?>\n<Objects>", 2u << 20, "</Objects>");
         },
         {"hostile.xml]: larger than its reader's 1048576 bytes", "/Levels/hostile.xml: level file missing"},
         Outcome::Refused},
        {"a FIFO in place of the level file",
         [](Files& f, const std::string& disk) {
             f.remove(kFile);
             // Opening a FIFO for reading normally blocks until someone writes to it, and nobody
             // does here. A reader that did not check the kind of file would hang the test.
             mkfifo((disk + kFile).c_str(), 0600);
         },
         {"/Levels/hostile.xml: level file missing"}, Outcome::Refused},
        {"a well-formed level with no goal", serve(levelFile(ySwitch() + spout() + motor())),
         {"/Levels/hostile.xml: the level has no goal"}, Outcome::Plays},
        {"a level whose only duck belongs to the other play mode",
         serve(levelFile(duck("gold", property("PlatinumType", "Platinum")) + spout())),
         {"/Levels/hostile.xml: the level has no goal"}, Outcome::Plays},
        {"a folder in place of the level file",
         [](Files& f, const std::string& disk) {
             f.remove(kFile);
             // The path exists but is a folder, so a check for existence alone would not be enough
             // to refuse it.
             std::filesystem::create_directories(disk + kFile);
         },
         {"/Levels/hostile.xml: level file missing"}, Outcome::Refused},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        serveLevel(base);
        // Applied on top of the good level, so each case differs from a playable one only by its
        // own damage.
        c.edit(*files, folder);
        const std::string log = loadAndPlay();
        for (const char* word : c.words)
            EXPECT_NE(log.find(word), std::string::npos) << word << "\n" << log;
        expectSettled(c.outcome);
        if (std::string(c.what) == "more objects than a level may place") {
            // The drain and its duck come first in the file, so they survive with the first 498
            // plates and the level keeps its goal.
            EXPECT_EQ(world->mObjects.size(), 500u);
        }
        // The folder serves all cases, so leftovers would reach the next one. remove_all handles a
        // file, a FIFO and a folder alike and does nothing when the path is absent.
        std::filesystem::remove_all(folder + kFile);
        std::filesystem::remove_all(folder + "/Objects/huge.hs");
    }
}

// Every number a level or object file feeds the objects: infinite, NaN and
// huge values are refused with the default kept, and the angle loops they
// used to hang end.
TEST_F(WorldHostileLevelGLTest, UnusableNumbersAreRefusedWithTheDefaultKept)
{
    struct Key {
        const char* name;
        // Builds the objects for one value. The balloon and the spout are placed together wherever
        // one of them is tested, so their link is resolved as well.
        std::function<std::string(const std::string&)> level;
        const char* what; // the object the error names
    };
    const Key keys[] = {
        {"Angle", [](const std::string& v) { return ySwitch(property("Angle", v)); }, "object yswitch"},
        {"LightDirection", [](const std::string& v) { return ySwitch(property("LightDirection", v)); }, "object yswitch"},
        {"CutRadius", [](const std::string& v) { return duck("duck", property("CutRadius", v)); }, "object duck"},
        {"NumParticlesToHatch", [](const std::string& v) { return duck("duck", property("NumParticlesToHatch", v)); },
         "object duck"},
        {"DegreesPerSecond", [](const std::string& v) { return motor(property("DegreesPerSecond", v)); },
         "object spinner"},
        {"MaxRelativeAngle", [](const std::string& v) { return motor(property("MaxRelativeAngle", v)); },
         "object spinner"},
        {"ExpulsionAngle", [](const std::string& v) { return spout(property("ExpulsionAngle", v)) + balloon(); },
         "object pipe"},
        {"Angle", [](const std::string& v) { return spout() + balloon(property("Angle", v)); }, "object balloon"},
        {"VacuumNumRaycasts", [](const std::string& v) { return ySwitch(property("VacuumNumRaycasts", v)); },
         "object yswitch"},
    };
    // Covers non-finite values, finite ones far too large, and two powers of two: 2^31 is just
    // past a 32-bit int and 2^66 is past a 64-bit one. A float holds both exactly, so a check for
    // finiteness alone would let them through.
    const char* const values[] = {"inf", "-inf", "nan", "1e30", "-1e30", "2147483648", "73786976294838206464"};
    for (const Key& key : keys) {
        for (const char* value : values) {
            SCOPED_TRACE(std::string(key.name) + " " + key.what + " = " + value);
            serveLevel(levelFile(drain() + key.level(value)));
            const std::string log = loadAndPlay();
            // The whole sentence is matched, with file, object, property and the value as written,
            // so an error about another object cannot pass for this one.
            const std::string error = std::string("/Levels/hostile.xml ") + key.what + ": property " + key.name +
                                      " value \"" + value + "\" is out of range; default kept";
            EXPECT_NE(log.find(error), std::string::npos) << log;
            expectSettled(Outcome::Plays);
        }
    }

    // A location is no property: it falls back to the origin.
    serveLevel(levelFile(drain() + object("far", "<AbsoluteLocation value=\"inf -1e30\"/>", file("rock_plate.hs"))));
    const std::string log = loadAndPlay();
    EXPECT_NE(log.find("/Levels/hostile.xml: object far: AbsoluteLocation \"inf -1e30\" is no pair of numbers in "
                       "range; (0, 0) used"),
              std::string::npos)
        << log;
    expectSettled(Outcome::Plays);
}

// A cell is two plain decimal numbers. Anything else, or a cell whose centre
// lies beyond any level position, is refused by name and the location falls
// back to the origin, as an AbsoluteLocation out of range does; a region with
// such a corner is skipped.
TEST_F(WorldHostileLevelGLTest, GridLocationsAreReadStrictlyAndBounded)
{
    // Blanks around the numbers and a minus before zero are accepted. Signs such as +5, hex,
    // leading zeros, other separators and trailing text are not. 2147483647 fits an int and is
    // refused because its cell would lie too far out, while 99999999999 does not even fit. For
    // refused entries the row is unused.
    const struct {
        const char* value;
        int column; // -1: refused
        int row;
    } cells[] = {
        {"12,20", 12, 20}, {" 12 , 20 ", 12, 20}, {"-0,3", 0, 3},
        {"99999999999,3", -1, 0}, {"2147483647,0", -1, 0}, {"-2147483648,-2147483648", -1, 0},
        {"0x10,3", -1, 0}, {"010,3", -1, 0}, {"08,3", -1, 0}, {"+5,6", -1, 0},
        {"1,2,3", -1, 0}, {"nan,inf", -1, 0}, {"5", -1, 0}, {"", -1, 0}, {"5,", -1, 0}, {"5;6", -1, 0},
        {"5,6x", -1, 0}, {"5 6", -1, 0},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::string("GridLocation \"") + c.value + "\"");
        serveLevel(levelFile(drain() + object("probe", std::string("<GridLocation value=\"") + c.value + "\"/>",
                                              file("rock_plate.hs"))));
        const std::string log = loadAndPlay();
        expectSettled(Outcome::Plays);
        // Looked up by name, since the drain and its duck are in the same list. Finding it also
        // proves that a bad location does not cost the object itself.
        InteractiveObject* probe = nullptr;
        for (InteractiveObject* o : world->mObjects)
            if (std::string(o->getName()) == "probe")
                probe = o;
        ASSERT_NE(probe, nullptr);
        const std::string error = std::string("/Levels/hostile.xml: object probe: GridLocation \"") + c.value +
                                  "\" is no cell \"column,row\" in range; (0, 0) used";
        // A refused cell gives the exact origin, the error with the raw text, and one entry in
        // mLoadLosses. An accepted one must leave the log free of the word GridLocation and put
        // the object on its cell's centre.
        if (c.column < 0) {
            EXPECT_NE(log.find(error), std::string::npos) << log;
            EXPECT_EQ(probe->getWorldPosition(), Torvane::Vector2(0.0f, 0.0f));
            EXPECT_EQ(world->mLoadLosses.size(), 1u) << "a save of the level would lose the cell";
        } else {
            EXPECT_EQ(log.find("GridLocation"), std::string::npos) << log;
            EXPECT_TRUE(world->mLoadLosses.empty());
            const Torvane::Vector2 centre = world->mGrid->getCellPos(Rururuvo::GridCell(c.column, c.row));
            // A small tolerance, because the position may pass through float arithmetic on its way
            // from the cell to the object.
            EXPECT_NEAR(probe->getWorldPosition().x, centre.x, 1e-4f);
            EXPECT_NEAR(probe->getWorldPosition().y, centre.y, 1e-4f);
        }
    }

    // The corners go in as raw text, so either can be malformed; the single property gives the
    // region some content.
    const auto region = [](const char* topLeft, const char* bottomRight) {
        return std::string("<Region tlCell=\"") + topLeft + "\" brCell=\"" + bottomRight + "\"><Properties>" +
               property("InitialVelocity", "0 1") + "</Properties></Region>";
    };
    // One good region and three with one bad corner each: three numbers, a hex number, and a
    // column too far out. Unlike an object, a region has no fallback position, so one bad corner
    // drops all of it.
    serveLevel(levelFile(drain() + region("2,2", "6,6") + region("1,2,3", "6,6") + region("2,2", "0x6,6") +
                         region("2,2", "99999999,6")));
    const std::string log = loadAndPlay();
    expectSettled(Outcome::Plays);
    // Only the region from (2, 2) to (6, 6) is left; the bad ones between and after it do not stop
    // the reader.
    EXPECT_EQ(world->mRegions.size(), 1u);
    EXPECT_EQ(world->mLoadLosses.size(), 3u) << "each region skipped is a loss";
    // The message names the corner at fault, tlCell or brCell, so whoever edits the level can find
    // it.
    for (const char* refused : {"Region tlCell \"1,2,3\"", "Region brCell \"0x6,6\"", "Region brCell \"99999999,6\""})
        EXPECT_NE(log.find(std::string("/Levels/hostile.xml: ") + refused + " is no cell \"column,row\" in range; "
                                                                            "region skipped"),
                  std::string::npos)
            << refused << "\n"
            << log;
}

} // namespace
