#pragma once

#include "Host/HostServices.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Rururuvo::Desktop {

// The desktop's side of the message dispatcher: web addresses go to the
// desktop's opener when there is a display, the idle timer is SDL's
// screensaver switch, quitting is the host's.
class DesktopHostServices : public HostServices {
public:
    // Looks an environment variable up; null when it is not set.
    using Environment = std::function<const char*(const char*)>;
    // Starts the opener with one address; the child's id, or -1.
    using Launcher = std::function<pid_t(const std::string& address)>;

    explicit DesktopHostServices(std::function<void()> quit);
    ~DesktopHostServices() override;

    void openAddress(const std::string& address) override;
    void setIdleTimerDisabled(bool disabled) override;
    void quitMainLoop() override;

    // For tests: where the display is looked up and how the opener starts.
    void setEnvironment(Environment environment) { mEnvironment = std::move(environment); }
    void setLauncher(Launcher launcher) { mLauncher = std::move(launcher); }

    // Runs "xdg-open <address>" without a shell.
    static pid_t launchDesktopOpener(const std::string& address);

private:
    // Collects openers that have finished, without waiting.
    void _reapOpeners();

    std::function<void()> mQuit;
    Environment mEnvironment;
    Launcher mLauncher;
    std::vector<pid_t> mOpeners;
};

} // namespace Rururuvo::Desktop
