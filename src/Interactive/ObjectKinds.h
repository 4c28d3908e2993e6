#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Rururuvo {

class InteractiveObject;
class World;

// One "Object" entry of a level file as the level reader hands it to a kind.
struct LevelObjectEntry {
    std::string name;
    std::string fileName;
    Torvane::Vector2 position;
    float angle;
    Torvane::Vector2 scale;
    Torvane::PropertyList properties;
};

// A further stop of a teleporting duck, from a level entry that names the
// loop of a duck placed before it.
struct TeleportStop {
    Torvane::Vector2 position;
    float waitTime;
    float moveTime;
    int ease;
    bool burst;
    bool cutsRock;
};

// What a kind adds to the level reader. Only create is required; a step a
// kind leaves empty is one its objects do not take part in (a link that
// needs it is skipped with a log line).
struct ObjectKind {
    // The new object, or null when the entry places nothing (then it takes
    // no load, records no links and uses up no number). Kinds attach the
    // world's callbacks here and enter their objects in the world's kind lists.
    std::function<InteractiveObject*(World& world, const LevelObjectEntry& entry)> create;
    // Records the entry's links once the object exists.
    std::function<void(World& world, InteractiveObject* object, const LevelObjectEntry& entry)> recordLinks;
    // Runs when the object's file has loaded and the object belongs to the
    // play mode, for the kind's own load steps (a duck's cut, icicle and
    // algae lists), before the world fills "ClearMaterialGrid" shapes.
    std::function<void(World& world, InteractiveObject* object)> loaded;
    // The play mode dropped the object: it leaves the kind's world lists.
    std::function<void(World& world, InteractiveObject* object)> dropped;

    // Spouts and Y-switches: particles caught by `carrier` leave through `target`.
    std::function<void(InteractiveObject* carrier, InteractiveObject* target, float probability, int port)>
        connectSpout;
    // Spouts: whether the spout is a goal, and its goal preset ("Tolvek" picks
    // that character's shower head and room).
    std::function<bool(const InteractiveObject* spout)> isGoal;
    std::function<std::string(const InteractiveObject* spout)> goalPreset;
    // Spouts: the drain joins the goal drains and reports to the goal tracker.
    std::function<void(World& world, InteractiveObject* drain)> makeGoalDrain;
    // Spouts: the fluid kind an endless touch spout or an endless open spout
    // holds at the front of its queue; -1 for any other spout.
    std::function<int(const InteractiveObject* spout)> endlessTouchFluid;
    std::function<int(const InteractiveObject* spout)> endlessOpenFluid;
    // Drain pipes: whether a hole is cut above the pipe's mouth.
    std::function<bool(const InteractiveObject* drain)> cutsHole;
    // Spouts: the converter that decides what the spout emits.
    std::function<void(InteractiveObject* spout, InteractiveObject* converter)> connectConverter;
    // Fluid converters: every fluid kind the converter can produce.
    std::function<std::vector<int>(const InteractiveObject* converter)> producibleFluids;
    // Switches: the object the switch drives; flip switches cut their lever's path.
    std::function<void(InteractiveObject* switchObject, InteractiveObject* driven)> connectObject;
    std::function<bool(const InteractiveObject* switchObject)> isFlipSwitch;
    // Water balloons: the spout the balloon hangs on.
    std::function<void(InteractiveObject* balloon, InteractiveObject* spout)> attachToSpout;
    // Fans: the drain whose suction drives the fan; vacuum fans and their pumps.
    std::function<void(InteractiveObject* fan, InteractiveObject* drain)> connectDrain;
    std::function<bool(const InteractiveObject* fan)> isVacuumFan;
    std::function<void(InteractiveObject* fan, InteractiveObject* pump)> connectPump;
    // Ducks: the duck's kind (0 normal, 1 mega, 2 baby, 3 teleport), its
    // teleport loop and the stops of that loop.
    std::function<int(const InteractiveObject* duck)> starType;
    std::function<int(const InteractiveObject* duck)> teleportID;
    std::function<void(InteractiveObject* duck, const TeleportStop& stop)> addTeleportStop;

    // What a soft body's contact asks of the object it touches.
    // Bombs: lit by a touch (false) or set off at once (true).
    std::function<void(InteractiveObject* bomb, bool now)> setToExplode;
    // Switches: only momentary switches are pressed by soft bodies, at the
    // button nearest to the contact.
    std::function<bool(const InteractiveObject* switchObject)> isMomentarySwitch;
    std::function<void(InteractiveObject* switchObject, const Torvane::Vector2& point)> triggerMomentary;
};

// Lower-cased level "Type" words to the kinds that build them. Kinds
// register here as they are built; the level reader only knows the words.
class ObjectKinds {
public:
    static void registerKind(const std::string& type, const ObjectKind& kind);
    // Null for words no kind has registered.
    static const ObjectKind* find(const std::string& type);
    // Words of the level format that name a kind (registered or not).
    static bool isKindWord(const std::string& type);
    static void reset();

private:
    static std::map<std::string, ObjectKind> sKinds;
};

} // namespace Rururuvo
