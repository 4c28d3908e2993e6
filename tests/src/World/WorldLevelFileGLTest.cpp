/*
 * Checks how a level's XML becomes live objects: which entries are kept, and what kind, name,
 * place and parent they get. Small helpers glue the XML together, the fixture serves it from
 * memory next to a terrain image and one shared object file, and the tests then read the world's
 * object list. Kinds are registered globally, so they are reset around each test, and a test has
 * to register its own before it starts the load.
 */
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Level files place objects from memory object files; kinds are test kinds
// registered for the test.
namespace {

using Rururuvo::InteractiveObject;
using Torvane::Vector2;

// One square shape with corners at 1 unit. A shape count of 1 on an object therefore shows that
// its file was read.
const char* const kPlate = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes></InteractiveObject>)";

std::string levelFile(const std::string& body) { return "<?xml version=\"1.0\"?>\n<Objects>" + body + "</Objects>"; }

// An empty name leaves the attribute out altogether, which is how tests get the numbered default
// names. The location is pasted in as raw XML, so it can hold several elements or none.
std::string object(const std::string& name, const std::string& location, const std::string& properties)
{
    return "<Object" + (name.empty() ? std::string() : " name=\"" + name + "\"") + ">" + location +
           "<Properties>" + properties + "</Properties></Object>";
}

std::string property(const std::string& name, const std::string& value)
{
    // Nothing is escaped, so names and values must not contain quotes, ampersands or angle
    // brackets.
    return "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
}

class WorldLevelFileGLTest : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        Rururuvo::ObjectKinds::reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        // Registered kinds can hold lambdas that refer to a test's local variables, which are gone
        // by now, so they must not stay behind.
        Rururuvo::ObjectKinds::reset();
    }

    // The files have to be in place before the load starts. With deferred delivery the returned
    // world is still loading.
    Rururuvo::World& loadLevel(const std::string& body)
    {
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add("/Objects/plate.hs", kPlate);
        files->add(kLevelFile, levelFile(body));
        return startLoad(40);
    }

    // Gives the first match in list order, or null, so callers can also use it to show that an
    // object is absent.
    InteractiveObject* named(const std::string& name)
    {
        for (InteractiveObject* o : world->mObjects)
            if (name == o->getName())
                return o;
        return nullptr;
    }
};

TEST_F(WorldLevelFileGLTest, EntriesBecomeObjectsByKindNameAndLocation)
{
    int spouts = 0;
    int spoutLoads = 0;
    Rururuvo::ObjectKind spout;
    spout.create = [&](Rururuvo::World&, const Rururuvo::LevelObjectEntry& e) {
        ++spouts;
        auto* o = new InteractiveObject(e.position, e.angle, e.scale, true, false);
        o->mObjectType = InteractiveObject::OT_SPOUT;
        return o;
    };
    spout.loaded = [&](Rururuvo::World&, InteractiveObject*) { ++spoutLoads; };
    // Registered in lower case while the level below says "SPOUT": values of Type match whatever
    // their case, but the key itself must be spelled exactly.
    Rururuvo::ObjectKinds::registerKind("spout", spout);

    Rururuvo::World& w = loadLevel(
        object("", "", "") +
        object("", "<AbsoluteLocation value=\"1 2\"/><AbsoluteLocation value=\"3 4\"/>",
               property("Type", "SPOUT") + property("Filename", "/Objects/plate.hs") + property("Angle", "90")) +
        object("", "", property("type", "spout")) +
        object("dropped", "", property("PlatinumType", "platinum") + property("Filename", "/Objects/plate.hs")) +
        object("duck", "", property("Type", "star")) +
        object("", "<AbsoluteLocation value=\"3 4\"/><GridLocation value=\"2,3\"/>", "") +
        "<Properties>" + property("BonusLevel", "1") + property("MysteryLevel", "0") + "</Properties>" +
        "<Room><Note/><AbsoluteLocation value=\"10 11\"/></Room><Room><AbsoluteLocation value=\"5 5\"/></Room>");

    EXPECT_EQ(loadedCalls, 1);
    EXPECT_EQ(w.mPendingLoads, 0);
    ASSERT_EQ(w.mObjects.size(), 5u) << "the platinum object and the unregistered duck are not kept";
    EXPECT_STREQ(w.mObjects[4]->getName(), "POBBLE_SPOUT") << "the room's default shower head comes last";
    // The two are the "SPOUT" entry and the room's default shower head, which is made through the
    // same kind. The entry with the lower-case key became a plain object.
    EXPECT_EQ(spouts, 2) << "\"SPOUT\" reaches the kind; the key \"type\" does not";
    EXPECT_EQ(spoutLoads, 2);
    EXPECT_STREQ(w.mObjects[0]->getName(), "0");
    // An entry with no location, angle or type falls back to the origin, no rotation and a plain
    // object.
    EXPECT_EQ(w.mObjects[0]->getLocalPosition(), Vector2(0, 0));
    EXPECT_EQ(w.mObjects[0]->getLocalAngle(), 0.0f);
    EXPECT_EQ(w.mObjects[0]->mObjectType, InteractiveObject::OT_PLAIN);

    InteractiveObject* s = w.mObjects[1];
    EXPECT_EQ(s->mObjectType, InteractiveObject::OT_SPOUT);
    EXPECT_EQ(s->getLocalPosition(), Vector2(3, 4)) << "the later location wins";
    EXPECT_NEAR(s->getLocalAngle(), 1.5707963f, 1e-5f);
    EXPECT_EQ(s->getLocalScale(), Vector2(0.8f, 0.8f)) << "the cell size";
    EXPECT_EQ(s->mShapes.size(), 1u);
    EXPECT_EQ(s->mWorld, &w);

    EXPECT_STREQ(w.mObjects[2]->getName(), "2");
    EXPECT_STREQ(w.mObjects[3]->getName(), "3") << "dropped and skipped entries use up no number";
    // This entry gives an absolute place and then a grid cell. The cell comes later and wins, and
    // the object lands on that cell's position.
    EXPECT_EQ(w.mObjects[3]->getLocalPosition(), w.mGrid->getCellPos(Rururuvo::GridCell(2, 3)));
    EXPECT_FALSE(named("dropped"));
    EXPECT_TRUE(w.mDroppedObjects.empty()) << "a dropped object whose file has loaded is deleted at once";

    EXPECT_FALSE(w.mBonusLevel) << "\"MysteryLevel\" 0 clears the bonus";
    EXPECT_FALSE(w.mMysteryLevel);
    // The opposite of the rule for objects, where the last location counts. The unknown element
    // ahead of it is passed over.
    EXPECT_EQ(w.mRoomPosition, Vector2(10, 11)) << "the first usable location wins";
}

TEST_F(WorldLevelFileGLTest, PlayModeKeepsPlatinumObjectsUnderDuckLockAndInTheMysteryStoryline)
{
    // The object reads its play mode with its file, so each names one.
    const std::string file = property("Filename", "/Objects/plate.hs");
    const std::string body = object("normal", "", property("PlatinumType", "normal") + file) +
                             object("platinum", "", property("PlatinumType", "platinum") + file) +
                             object("both", "", file);
    struct Case {
        bool duckLock;
        int storyline;
        const char* kept;
    };
    for (const Case& c : {Case{false, 0, "normal both"}, Case{true, 0, "platinum both"},
                          Case{false, 3, "platinum both"}}) {
        // The storyline is a static setting read during the load, so it is set before each case.
        Rururuvo::GameSettings::currentStoryline = c.storyline;
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add("/Objects/plate.hs", kPlate);
        files->add(kLevelFile, levelFile(body));
        // The world is built here and not through the fixture's load helper because the duck lock
        // has to be set between construction and loadLevel.
        world.reset(new Rururuvo::World(0.8f, 40));
        world->mDuckLock = c.duckLock;
        loadedCalls = 0;
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback()));
        // Joins the names in list order, so the comparison covers the order as well as the choice.
        // An object with no PlatinumType stays in both modes.
        std::string kept;
        for (InteractiveObject* o : world->mObjects)
            kept += (kept.empty() ? "" : " ") + std::string(o->getName());
        EXPECT_EQ(kept, c.kept) << c.duckLock << " " << c.storyline;
    }
}

TEST_F(WorldLevelFileGLTest, ALateObjectCompletesTheLevelOnce)
{
    // Holds files back until deliver is called, so the load spreads over several rounds. It must
    // be set before the load.
    files->deferred = true;
    loadLevel(object("late", "", property("Filename", "/Objects/plate.hs")));
    // Terrain image, then level file, then the object file.
    for (int round = 0; round < 3 && loadedCalls == 0; ++round) {
        EXPECT_EQ(loadedCalls, 0);
        files->deliver();
    }
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_EQ(world->mPendingLoads, 0);
    ASSERT_TRUE(named("late"));
    EXPECT_EQ(named("late")->mShapes.size(), 1u);
    // One more delivery after the end must not report completion a second time.
    files->deliver();
    EXPECT_EQ(loadedCalls, 1);
}

TEST_F(WorldLevelFileGLTest, ParentsKeepTheChildsWorldTransformAndTheFirstOfTwoNamesWins)
{
    Rururuvo::World& w = loadLevel(
        object("base", "<AbsoluteLocation value=\"10 5\"/>", property("Angle", "30")) +
        object("base", "<AbsoluteLocation value=\"50 50\"/>", "") +
        object("child", "<AbsoluteLocation value=\"12 9\"/>",
               property("Angle", "45") + property("Parent", "base") + property("Filename", "/Objects/plate.hs")));
    // Both objects called "base" are kept; the shared name matters only when a parent is looked
    // up.
    ASSERT_EQ(w.mObjects.size(), 3u);
    InteractiveObject* base = w.mObjects[0];
    InteractiveObject* child = w.mObjects[2];
    EXPECT_EQ(child->getParent(), base);
    const Vector2 position = child->getWorldPosition();
    EXPECT_NEAR(position.x, 12.0f, 1e-4f);
    EXPECT_NEAR(position.y, 9.0f, 1e-4f);
    // The file's angle is the world angle, so the child stays at 45 degrees. Were it taken as
    // relative to the parent's 30, the result would be 75.
    EXPECT_NEAR(child->getWorldAngle(), 45.0f * 0.017453292f, 1e-5f);
    // In the same way, a scale left relative to the parent would come out as 0.8 * 0.8 = 0.64.
    EXPECT_NEAR(child->getWorldScale().x, 0.8f, 1e-5f);

    // Moving the parent carries the child along.
    base->setLocalPosition(Vector2(20, 5));
    EXPECT_NEAR(child->getWorldPosition().x, 22.0f, 1e-4f);
}

} // namespace

namespace {

// Parents naming each other would link the tree into a loop; the level keeps
// each object whose link would close one unparented and says which.
TEST_F(WorldLevelFileGLTest, ParentCyclesLeaveTheClosingObjectUnparentedWithAnError)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> objects; // name, parent
        const char* error;
    };
    // Links are made in list order, so the last one closes the loop: a takes b, then b may not
    // take a. With two objects named x, the name leads to the first, which would be its own parent
    // and is refused, while the second can take it.
    const Case cases[] = {
        {"two naming each other", {{"a", "b"}, {"b", "a"}}, "object b cannot take a as its parent"},
        {"a cycle of three", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, "object c cannot take a as its parent"},
        {"two of one name parented to that name", {{"x", "x"}, {"x", "x"}}, "object x cannot take x as its parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body;
        for (const auto& entry : c.objects)
            body += object(entry.first, "<AbsoluteLocation value=\"4 4\"/>",
                           property("Parent", entry.second) + property("Filename", "/Objects/plate.hs"));
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        // Each capture must be ended by reading it before the next round starts another.
        testing::internal::CaptureStderr();
        Rururuvo::World& w = loadLevel(body);
        files->deliver();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("/Levels/test.xml: ") + c.error), std::string::npos) << log;

        int unparented = 0;
        for (InteractiveObject* o : w.mObjects) {
            unparented += o->getParent() == nullptr ? 1 : 0;
            // Every walk up and down the tree ends.
            o->setWorldPosDirty(true);
            EXPECT_NEAR(o->getWorldPosition().x, 4.0f, 1e-4f);
        }
        // Exactly one object is left as the root, so the harmless links were kept and just the
        // closing one dropped.
        EXPECT_EQ(unparented, 1);
        w.update(1.0f / 60.0f);
    }
}

} // namespace
