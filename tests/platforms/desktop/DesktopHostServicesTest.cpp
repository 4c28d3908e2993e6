/*
 * Runs the desktop services against a made-up environment and launcher, so no browser starts. An
 * http or https address reaches the launcher when a display variable is set and not empty, and
 * quitMainLoop calls the function given at construction.
 */
#include "DesktopHostServices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Rururuvo::Desktop::DesktopHostServices;

TEST(DesktopHostServices, OpensWebAddressesOnlyWhenThereIsADisplay)
{
    struct Case {
        std::map<std::string, std::string> environment;
        std::string address;
        bool opened;
    };
    const std::vector<Case> cases = {
        {{{"DISPLAY", ":0"}}, "https://example.org/", true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "http://example.org/", true},
        {{}, "https://example.org/", false},
        {{{"DISPLAY", ""}}, "https://example.org/", false},
        {{{"DISPLAY", ":0"}}, "file:///etc/passwd", false},
        {{{"DISPLAY", ":0"}}, "--help", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        int quits = 0;
        DesktopHostServices services([&] { ++quits; });
        // A name not in the map reads as null, as getenv answers for an unset variable, which
        // keeps that case apart from a DISPLAY set to nothing.
        services.setEnvironment([&](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        std::vector<std::string> launched;
        services.setLauncher([&](const std::string& address) {
            launched.push_back(address);
            // No process is started, so the id is -1, as from a failed fork.
            return static_cast<pid_t>(-1);
        });
        services.openAddress(c.address);
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u);
        services.quitMainLoop();
        EXPECT_EQ(quits, 1);
    }
}
