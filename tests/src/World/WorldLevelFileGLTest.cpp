#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <string>

// Level files place objects from memory object files; kinds are test kinds
// registered for the test.
namespace {

using Rururuvo::InteractiveObject;
using Torvane::Vector2;

const char* const kPlate = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes></InteractiveObject>)";

std::string levelFile(const std::string& body) { return "<?xml version=\"1.0\"?>\n<Objects>" + body + "</Objects>"; }

std::string object(const std::string& name, const std::string& location, const std::string& properties)
{
    return "<Object" + (name.empty() ? std::string() : " name=\"" + name + "\"") + ">" + location +
           "<Properties>" + properties + "</Properties></Object>";
}

std::string property(const std::string& name, const std::string& value)
{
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
        Rururuvo::ObjectKinds::reset();
    }

    Rururuvo::World& loadLevel(const std::string& body)
    {
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add("/Objects/plate.hs", kPlate);
        files->add(kLevelFile, levelFile(body));
        return startLoad(40);
    }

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
    EXPECT_EQ(spouts, 2) << "\"SPOUT\" reaches the kind; the key \"type\" does not";
    EXPECT_EQ(spoutLoads, 2);
    EXPECT_STREQ(w.mObjects[0]->getName(), "0");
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
    EXPECT_EQ(w.mObjects[3]->getLocalPosition(), w.mGrid->getCellPos(Rururuvo::GridCell(2, 3)));
    EXPECT_FALSE(named("dropped"));
    EXPECT_TRUE(w.mDroppedObjects.empty()) << "a dropped object whose file has loaded is deleted at once";

    EXPECT_FALSE(w.mBonusLevel) << "\"MysteryLevel\" 0 clears the bonus";
    EXPECT_FALSE(w.mMysteryLevel);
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
        Rururuvo::GameSettings::currentStoryline = c.storyline;
        serve(WorldTestSupport::filled(40, 30, '.'));
        files->add("/Objects/plate.hs", kPlate);
        files->add(kLevelFile, levelFile(body));
        world.reset(new Rururuvo::World(0.8f, 40));
        world->mDuckLock = c.duckLock;
        loadedCalls = 0;
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback()));
        std::string kept;
        for (InteractiveObject* o : world->mObjects)
            kept += (kept.empty() ? "" : " ") + std::string(o->getName());
        EXPECT_EQ(kept, c.kept) << c.duckLock << " " << c.storyline;
    }
}

TEST_F(WorldLevelFileGLTest, ALateObjectCompletesTheLevelOnce)
{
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
    ASSERT_EQ(w.mObjects.size(), 3u);
    InteractiveObject* base = w.mObjects[0];
    InteractiveObject* child = w.mObjects[2];
    EXPECT_EQ(child->getParent(), base);
    const Vector2 position = child->getWorldPosition();
    EXPECT_NEAR(position.x, 12.0f, 1e-4f);
    EXPECT_NEAR(position.y, 9.0f, 1e-4f);
    EXPECT_NEAR(child->getWorldAngle(), 45.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(child->getWorldScale().x, 0.8f, 1e-5f);

    // Moving the parent carries the child along.
    base->setLocalPosition(Vector2(20, 5));
    EXPECT_NEAR(child->getWorldPosition().x, 22.0f, 1e-4f);
}

} // namespace
