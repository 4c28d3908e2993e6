/*
 * Keeps the table from level words to kinds, where registering a word again replaces its kind.
 */
#include "Interactive/ObjectKinds.h"

namespace Rururuvo {

std::map<std::string, ObjectKind> ObjectKinds::sKinds;

void ObjectKinds::registerKind(const std::string& type, const ObjectKind& kind) { sKinds[type] = kind; }

// An entry without a create function counts as absent. The pointer leads into the map and stays
// good until reset.
const ObjectKind* ObjectKinds::find(const std::string& type)
{
    auto found = sKinds.find(type);
    return found == sKinds.end() || !found->second.create ? nullptr : &found->second;
}

bool ObjectKinds::isKindWord(const std::string& type)
{
    // Fixed list, so a known word whose kind isn't registered differs from a misspelt one.
    static const char* const kWords[] = {"spout",        "star",      "bomb",         "switch",  "collectible",
                                         "fluidconverter", "icyhot",  "dirtywall",    "floater", "waterballoon",
                                         "algaehider",   "fan",       "yswitch",      "mysterycave"};
    for (const char* word : kWords)
        if (type == word)
            return true;
    return sKinds.count(type) != 0;
}

void ObjectKinds::reset() { sKinds.clear(); }

} // namespace Rururuvo
