#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <functional>
#include <map>
#include <string>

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

// What a kind adds to the level reader. Only create is required.
struct ObjectKind {
    // The new object, or null when the entry places nothing (then it takes
    // no load, records no links and uses up no number).
    std::function<InteractiveObject*(World& world, const LevelObjectEntry& entry)> create;
    // Records the entry's links once the object exists.
    std::function<void(World& world, InteractiveObject* object, const LevelObjectEntry& entry)> recordLinks;
    // Runs when the object's file has loaded, before the world's own steps.
    std::function<void(World& world, InteractiveObject* object)> loaded;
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
