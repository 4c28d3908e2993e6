/*
 * Builds level files as strings, loads them into a real World and lets a test read back what the
 * loader did with the objects. A test joins object(), property(), at() and room() into a body, and
 * loadLevel() serves it with a terrain image and runs the load. The kinds from testKind() then
 * create TestObjects. Link hooks write into the log of the object that carries the link, while the
 * loaded, dropped and goal drain hooks write into the fixture's shared events list, which keeps
 * their order across objects. Kinds must be registered after SetUp(), which empties the registry,
 * and before loadLevel().
 */
#pragma once

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "WorldFixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Level files read from memory with test kinds standing in for the object
// kinds: each hook a kind offers writes a line into the object's log, and
// the test-only keys of an entry decide what the object answers.
namespace WorldLevelSupport {

using Rururuvo::InteractiveObject;

// A square of 2 x 2 units about the origin, without default properties, for tests that need an
// object to have a shape.
const char* const kPlate = R"(<?xml version="1.0"?>
<InteractiveObject><Shapes><Shape><Point pos="-1 -1"/><Point pos="-1 1"/><Point pos="1 1"/><Point pos="1 -1"/></Shape></Shapes></InteractiveObject>)";

inline std::string levelFile(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Objects>" + body + "</Objects>";
}

inline std::string property(const std::string& name, const std::string& value)
{
    return "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// An empty name leaves the attribute out instead of writing an empty one, so that a test can see
// which name the loader gives. The location is inserted as it stands: at(), a GridLocation element
// or nothing.
inline std::string object(const std::string& name, const std::string& location, const std::string& properties)
{
    return "<Object" + (name.empty() ? std::string() : " name=\"" + name + "\"") + ">" + location + "<Properties>" +
           properties + "</Properties></Object>";
}

// std::to_string writes six decimals, so at(10, 20) gives "10.000000 20.000000".
inline std::string at(float x, float y)
{
    return "<AbsoluteLocation value=\"" + std::to_string(x) + " " + std::to_string(y) + "\"/>";
}

inline std::string room(float x, float y) { return "<Room>" + at(x, y) + "</Room>"; }

// Takes its answers from the entry's properties once, at construction; the hooks of testKind()
// just read these fields back.
class TestObject : public InteractiveObject {
public:
    TestObject(const Rururuvo::LevelObjectEntry& e, int type)
        : InteractiveObject(e.position, e.angle, e.scale, true, false), entryFile(e.fileName)
    {
        mObjectType = type;
        const Torvane::PropertyList& p = e.properties;
        // The presence of the key counts, not its value: Goal="0" makes a goal as well.
        goal = p.getValueForKey("Goal") != nullptr;
        if (const Torvane::Property* v = p.getValueForKey("GoalPreset"))
            preset = v->asString();
        touchFluid = intKey(p, "TouchFluid", -1);
        openFluid = intKey(p, "OpenFluid", -1);
        cutHole = intKey(p, "CutHole", 0) != 0;
        flip = intKey(p, "Flip", 0) != 0;
        vacuum = intKey(p, "Vacuum", 0) != 0;
        teleportID = intKey(p, "TeleportID", 0);
        // Just these two lower-case words are told apart here; any other value, such as
        // "Teleport", gives 0.
        if (const Torvane::Property* v = p.getValueForKey("StarType"))
            starType = v->asString() == "baby" ? 2 : v->asString() == "teleport" ? 3 : 0;
    }

    static int intKey(const Torvane::PropertyList& p, const char* key, int fallback)
    {
        const Torvane::Property* v = p.getValueForKey(key);
        return v ? v->asInt() : fallback;
    }

    std::string entryFile;
    std::vector<std::string> log;
    bool goal = false;
    std::string preset;
    int touchFluid = -1;
    int openFluid = -1;
    bool cutHole = false;
    bool flip = false;
    bool vacuum = false;
    int starType = 0;
    int teleportID = 0;
    std::vector<Rururuvo::TeleportStop> stops;
};

// Unchecked casts: the object must have been created by a kind from testKind(). Entries without
// such a kind become other objects, which is why logOf() uses dynamic_cast instead.
inline TestObject* as(InteractiveObject* o) { return static_cast<TestObject*>(o); }
inline const TestObject* as(const InteractiveObject* o) { return static_cast<const TestObject*>(o); }

// Every hook, recording into the carrier's log.
inline Rururuvo::ObjectKind testKind(int type, std::vector<std::string>* events)
{
    // The type is captured by value, but events is kept as a bare pointer, so the list must
    // outlive the registered kind.
    Rururuvo::ObjectKind kind;
    kind.create = [type](Rururuvo::World&, const Rururuvo::LevelObjectEntry& e) -> InteractiveObject* {
        return new TestObject(e, type);
    };
    kind.loaded = [events](Rururuvo::World&, InteractiveObject* o) {
        events->push_back(std::string("loaded ") + o->getName());
    };
    kind.dropped = [events](Rururuvo::World&, InteractiveObject* o) {
        events->push_back(std::string("dropped ") + o->getName());
    };
    kind.connectSpout = [](InteractiveObject* c, InteractiveObject* t, float probability, int port) {
        // %g drops trailing zeros, so a probability of 1 and port 2 read "spout relay 1 2". A line
        // longer than 95 characters is cut off.
        char text[96];
        std::snprintf(text, sizeof text, "spout %s %g %d", t->getName(), probability, port);
        as(c)->log.push_back(text);
    };
    kind.isGoal = [](const InteractiveObject* o) { return as(o)->goal; };
    kind.goalPreset = [](const InteractiveObject* o) { return as(o)->preset; };
    kind.makeGoalDrain = [events](Rururuvo::World&, InteractiveObject* o) {
        events->push_back(std::string("goal drain ") + o->getName());
    };
    kind.endlessTouchFluid = [](const InteractiveObject* o) { return as(o)->touchFluid; };
    kind.endlessOpenFluid = [](const InteractiveObject* o) { return as(o)->openFluid; };
    kind.cutsHole = [](const InteractiveObject* o) { return as(o)->cutHole; };
    kind.connectConverter = [](InteractiveObject* s, InteractiveObject* c) {
        as(s)->log.push_back(std::string("converter ") + c->getName());
    };
    // Two values inside the five fluid slots and two outside, so that a test can see 7 and -1
    // being left out.
    kind.producibleFluids = [](const InteractiveObject*) { return std::vector<int>{2, 4, 7, -1}; };
    kind.connectObject = [](InteractiveObject* s, InteractiveObject* d) {
        as(s)->log.push_back(std::string("object ") + d->getName());
    };
    kind.isFlipSwitch = [](const InteractiveObject* o) { return as(o)->flip; };
    kind.attachToSpout = [](InteractiveObject* b, InteractiveObject* s) {
        as(b)->log.push_back(std::string("hangs on ") + s->getName());
    };
    kind.connectDrain = [](InteractiveObject* f, InteractiveObject* d) {
        as(f)->log.push_back(std::string("drain ") + d->getName());
    };
    kind.isVacuumFan = [](const InteractiveObject* o) { return as(o)->vacuum; };
    kind.connectPump = [](InteractiveObject* f, InteractiveObject* p) {
        as(f)->log.push_back(std::string("pump ") + p->getName());
    };
    kind.starType = [](const InteractiveObject* o) { return as(o)->starType; };
    kind.teleportID = [](const InteractiveObject* o) { return as(o)->teleportID; };
    kind.addTeleportStop = [](InteractiveObject* o, const Rururuvo::TeleportStop& stop) {
        as(o)->stops.push_back(stop);
    };
    return kind;
}

class WorldLevelFixture : public WorldTestSupport::WorldFixture {
protected:
    void SetUp() override
    {
        // The registries are static and survive from one test to the next, so each test starts by
        // clearing them.
        WorldFixture::SetUp();
        Rururuvo::ObjectKinds::reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        Torvane::CharacterManager::reset();
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        // The registered hooks point at this fixture's events, so they have to go before the
        // fixture is destroyed.
        Rururuvo::ObjectKinds::reset();
        Torvane::CharacterManager::reset();
    }

    // The level's kinds: every word of the format, each with the test hooks.
    void registerTestKinds()
    {
        // Pairs a value of an entry's "Type" property with the object type its TestObjects get.
        // All kinds share one events list.
        const std::pair<const char*, int> words[] = {
            {"spout", InteractiveObject::OT_SPOUT},       {"star", InteractiveObject::OT_STARSEED},
            {"switch", InteractiveObject::OT_SWITCH},     {"fluidconverter", InteractiveObject::OT_FLUIDCONVERTER},
            {"waterballoon", InteractiveObject::OT_WATERBALLOON}, {"fan", InteractiveObject::OT_FAN},
            {"yswitch", InteractiveObject::OT_YSWITCH},   {"algaehider", InteractiveObject::OT_ALGAEHIDER}};
        for (const auto& word : words)
            Rururuvo::ObjectKinds::registerKind(word.first, testKind(word.second, &events));
    }

    // An empty terrain of 40 x 30 cells (cell size 0.8) unless rows are given.
    Rururuvo::World& loadLevel(const std::string& body,
                               const std::vector<std::string>& rows = WorldTestSupport::filled(40, 30, '.'),
                               bool duckLock = false)
    {
        // The terrain, the plate shape and the level file must be in place before the load below
        // asks for them.
        serve(rows);
        files->add("/Objects/plate.hs", kPlate);
        files->add(kLevelFile, levelFile(body));
        // Replaces the world of an earlier call, so references and object pointers taken from that
        // one are dead. With 40 for an image 40 pixels wide, cell x reads pixel x - 5.
        world.reset(new Rururuvo::World(0.8f, 40));
        world->mDuckLock = duckLock;
        // Counts this load alone. The events list is not cleared here, so a test that loads
        // several levels and compares events must do that itself.
        loadedCalls = 0;
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>(
                                     new Torvane::MemberCallback<WorldLevelFixture>(this, &WorldLevelFixture::_count)));
        return *world;
    }

    // Returns the first match in the world's object order, or nullptr. Entries that were dropped
    // or turned into teleport stops are not found.
    InteractiveObject* named(const std::string& name) const
    {
        for (InteractiveObject* o : world->mObjects)
            if (name == o->getName())
                return o;
        return nullptr;
    }

    std::vector<std::string> logOf(const std::string& name) const
    {
        // A missing object gives a line that says so instead of an empty log; otherwise a check
        // for "no links" would pass on an object that was never placed.
        const InteractiveObject* o = named(name);
        if (!o)
            return std::vector<std::string>{"(no object " + name + ")"};
        // Plain objects are no test objects and take no links.
        const auto* test = dynamic_cast<const TestObject*>(o);
        return test ? test->log : std::vector<std::string>();
    }

    // Lines of all objects in the order of the hook calls, which shows loading steps and goal
    // drains relative to each other.
    std::vector<std::string> events;

private:
    void _count(void*) { ++loadedCalls; }
};

} // namespace WorldLevelSupport
