#pragma once

#include <string>

namespace Rururuvo {

// The game's answer to the "level" command of pushed and opened addresses
// (scheme://level:<id>): the level in play, if any, is left and the named
// level starts.
class PushLevelHandler {
public:
    // Registers for every "level" command; called once before held commands
    // are replayed.
    static void Initialise();
    // data: the command's Torvane::CommandData.
    static void OnLevelCommand(void* data);
    // Level ids become file names: letters, digits, '_' and '-' only.
    static bool isValidLevelId(const std::string& id);
};

} // namespace Rururuvo
