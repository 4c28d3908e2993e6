#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Torvane {

// Removes what saves cut short by a kill left below a folder: every regular
// file named as SaveTemporary names its files, and those a caller knows by
// the names its saves gave them before (`earlier`, asked with the entry's
// folder relative to the top, "" for the top itself, and its name). Never a
// link (nor anything it leads to) or a folder; links to folders are not
// followed, and the folders in leftAlone (however reached) are not entered.
// Only for a folder no save runs in meanwhile, as one that the program holds
// locked before it saves anything: a save's temporary looks the same.
class SaveLeftoverSweep {
public:
    using EarlierName = std::function<bool(const std::string& folder, const std::string& name)>;

    // False when something could not be removed or a folder not listed (each
    // logged); a missing top holds nothing.
    static bool run(const std::string& top, const std::vector<std::string>& leftAlone, const EarlierName& earlier);
};

} // namespace Torvane
