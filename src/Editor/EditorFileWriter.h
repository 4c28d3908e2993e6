#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"
#include "World/World.h"

#include <libxml/tree.h>

#include <set>
#include <string>
#include <vector>

namespace Rururuvo {

// The level file and the editor data file as the editor writes them, built
// from plain records so the layout can be checked without a world. Numbers
// are written in the "C" numeric locale; floats as a float property holds them.
namespace EditorFileWriter {

// Links an object keeps in itself rather than in its editing record.
struct ObjectLinks {
    // Node name of the converter a spout or Y-switch draws through; empty for none.
    std::string converter;
    bool ySwitch = false;
    int firstLeftSpout = 0;
    int firstRightSpout = 0;
    // Node name of the spout a balloon hangs on, or of a vacuum fan's drain.
    std::string connectedSpout;
};

// The properties one object is written with: its own keys where they differ
// from the object file's defaults (type words and an angle other than 0
// always), then its links.
Torvane::PropertyList objectProperties(const Torvane::PropertyList& own, const Torvane::PropertyList& defaults,
                                       const std::vector<World::WorldSpoutConnection>& connections,
                                       const std::set<std::string>& connectedObjects, const ObjectLinks& links);

struct LevelObject {
    std::string name;
    Torvane::Vector2 position;
    Torvane::PropertyList properties;
};

// "%f %f", never cut however long the numbers grow.
std::string locationText(const Torvane::Vector2& position);

// Root "Objects": the objects, the room, the level's properties when there
// are any, the regions. The caller frees the document.
xmlDoc* levelDocument(const std::vector<LevelObject>& objects, const Torvane::Vector2& room,
                      const Torvane::PropertyList& levelProperties, const std::vector<World::RegionInfo>& regions);

// Root "LevelData" with one "Groups" of the groups' member names.
xmlDoc* editorDataDocument(const std::vector<std::vector<std::string>>& groups);

// A name below a folder that stays inside it: relative, no empty, "." or
// ".." component, no backslash or NUL.
bool isContainedName(const std::string& relative);

// The document as saveDocument writes it (indented, UTF-8); frees it.
std::string documentText(xmlDoc* doc);

// Writes the document indented to folder + "/" + relative, making the
// sub-folders it needs, and frees it. Nothing is written outside folder,
// also through a linked sub-folder; every refusal or failure is logged and
// answered false.
bool saveDocument(xmlDoc* doc, const std::string& folder, const std::string& relative);

// Replaces path's contents through a temporary file and a rename, and gives
// the file the usual permissions of a content file (0644).
bool replaceReadable(const std::string& path, const std::string& bytes, std::string& reason);

// The level's name inside the content tree ("/Levels/Sub/x.png"): a path
// below one of the given base folders loses that folder. False (logged) for
// a name that would leave the tree.
bool contentName(const std::string& level, const std::vector<std::string>& baseFolders, std::string& name);

// Where the file-sync folder keeps a level file: "Content/Levels/", the
// folders, the file name. False (logged) for a folder that is no plain name.
bool uploadDestination(const std::vector<std::string>& folders, const std::string& fileName, std::string& dest);

} // namespace EditorFileWriter

} // namespace Rururuvo
