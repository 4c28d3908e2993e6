#pragma once

#include <map>
#include <string>

namespace Torvane {

// One parsed command address, scheme://command[:id][?key=value;...][#fragment].
// Absent parts are empty; every text keeps its case.
struct CommandData {
    std::string command;
    std::string id;
    std::string fragment;
    std::map<std::string, std::string> keyValues;
};

} // namespace Torvane
