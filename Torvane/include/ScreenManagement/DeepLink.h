#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Torvane {

// Serves the push command "screen": scheme://screen:<name>?key=value;...
// opens the registered screen of that name behind a half-second fade, with
// the key-values the screen accepts as its properties. "PopAllScreens" (a
// true value) clears the stack first.
class DeepLink {
public:
    struct DeepLinkedScreen {
        unsigned int screenId;
        // The only keys an address may hand to the screen, besides
        // "PopAllScreens"; the rest are dropped and logged.
        std::set<std::string> allowedKeys;
    };

    // A second registration of a name replaces its id and keys.
    static void RegisterScreen(unsigned int screenId, std::string name,
                               std::vector<std::string> allowedKeys = std::vector<std::string>());
    static void Initialise();
    // The "screen" command's callback; data is a CommandData*.
    static void OnScreenCommand(void* data);

    // Forgets the table and the registration flag (PushCommand::Reset drops
    // the registration itself). For tests.
    static void Reset();

    static const char* const sPopAllScreensKey;

    static std::map<std::string, DeepLinkedScreen> sm_mapDeepLinkedScreens;
    static bool sRegistered;
};

} // namespace Torvane
