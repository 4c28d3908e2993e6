#pragma once

#include "World/World.h"

#include <map>
#include <string>

namespace Rururuvo {

// Names and links met while one level file is read. Only objects the play
// mode keeps are entered, so no table points at a dropped object.
struct World::LevelLinks {
    // Later objects of the same name replace earlier ones.
    std::map<std::string, InteractiveObject*> names;
    // Keyed by the name of the object that carries the link; equal names in
    // the order met.
    std::multimap<std::string, WorldSpoutConnection> spouts;
    std::multimap<std::string, std::string> switches;
    std::multimap<std::string, std::string> converters;
    std::multimap<std::string, std::string> fans;
    std::multimap<std::string, std::string> balloons;
    // The first shower head a link made; later links reuse it.
    InteractiveObject* showerHead = nullptr;
    // Object entries read, kept or not, against the level's cap.
    int entries = 0;
    // Ducks the play mode keeps, baby ducks aside (a mystery level has ten).
    int ducks = 0;

    InteractiveObject* find(const std::string& name) const
    {
        auto found = names.find(name);
        return found == names.end() ? nullptr : found->second;
    }
};

} // namespace Rururuvo
