#pragma once

#include <string>
#include <vector>

namespace Rururuvo::Desktop {

// What the player or a script asked for on the command line.
struct CommandLineOptions {
    bool showHelp = false;
    bool showVersion = false;
    bool mute = false;
    int frames = -1;        // run this many frames and exit; -1 runs until closed
    double fixedDt = -1.0;  // seconds per frame instead of the clock; -1 uses the clock
    std::string screenshotPath;
    std::string contentDir;
    std::string userDir;
    std::string cloudDir;  // the folder the cloud store shares; empty: <user data>/cloud
    std::string devDir;    // a developer's copy of the content tree, read before the shipped one
    std::vector<std::string> openAddresses;  // command addresses, acted on once the game has loaded
};

struct CommandLineResult {
    bool ok = true;
    std::string error;  // with a hint, when !ok
    CommandLineOptions options;
};

CommandLineResult parseCommandLine(const std::vector<std::string>& arguments);
std::string commandLineHelp(const std::string& programName);

} // namespace Rururuvo::Desktop
