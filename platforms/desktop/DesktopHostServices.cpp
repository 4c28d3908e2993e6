/*
 * Hands web addresses to the desktop's opener, switches SDL's screensaver and passes a quit
 * request to the callback given at construction. openAddress() checks the address and then the
 * display before it starts a child process, and keeps the child's id. Finished children are
 * collected at the next openAddress() and in the destructor.
 */
#include "DesktopHostServices.h"

#include "Host/HostLinks.h"
#include "Utilities/Logger.h"

#include <SDL.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Rururuvo::Desktop {

using Torvane::Logger;

DesktopHostServices::DesktopHostServices(std::function<void()> quit)
    : mQuit(std::move(quit)),
      mEnvironment([](const char* name) -> const char* { return std::getenv(name); }),
      mLauncher(&DesktopHostServices::launchDesktopOpener)
{
}

DesktopHostServices::~DesktopHostServices()
{
    _reapOpeners();
}

pid_t DesktopHostServices::launchDesktopOpener(const std::string& address)
{
    // posix_spawnp wants writable argument strings, so both are local copies; the array ends in
    // null as exec requires.
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ) != 0)
        return -1;
    return child;
}

void DesktopHostServices::openAddress(const std::string& address)
{
    _reapOpeners();
    // The dispatcher checks too; this is the last step before leaving the program.
    if (!HostLinks::isWebAddress(address)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: only web addresses are opened\n");
        return;
    }
    const char* x11 = mEnvironment("DISPLAY");
    const char* wayland = mEnvironment("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        Logger::printf("QLH", Logger::SEVERITY_INFO, "Host: no display to open %s on\n", address.c_str());
        return;
    }
    const pid_t opener = mLauncher(address);
    if (opener < 0) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Host: xdg-open could not be started for %s\n", address.c_str());
        return;
    }
    mOpeners.push_back(opener);
}

void DesktopHostServices::_reapOpeners()
{
    for (auto opener = mOpeners.begin(); opener != mOpeners.end();) {
        // With WNOHANG, 0 means the child still runs and its entry stays. Its id (now collected)
        // or -1 (nothing to wait for) drops the entry, so no id is waited for again after that.
        if (waitpid(*opener, nullptr, WNOHANG) != 0)
            opener = mOpeners.erase(opener);
        else
            ++opener;
    }
}

void DesktopHostServices::setIdleTimerDisabled(bool disabled)
{
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void DesktopHostServices::quitMainLoop()
{
    if (mQuit)
        mQuit();
}

} // namespace Rururuvo::Desktop
