#pragma once

#include <string>
#include <vector>

namespace Rururuvo {

// What a kill inside a save leaves in the player folder, removed at a start
// that holds the folder: every SaveTemporary below it, and, of the game's
// own files only, the temporaries as their saves named them before all saves
// named them one way, so that those already on players' disks go too.
class SaveLeftovers {
public:
    // Whether name, in folder (relative to the player folder, "" for the
    // folder itself), is such an earlier temporary.
    static bool isEarlierTemporary(const std::string& folder, const std::string& name);
    // The sweep of playerFolder, which this run must hold locked; the folders
    // in leftAlone (shared with others, like a cloud folder given on the
    // command line or the pictures folder) are not entered.
    static bool remove(const std::string& playerFolder, const std::vector<std::string>& leftAlone);
};

} // namespace Rururuvo
