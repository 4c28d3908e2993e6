#pragma once

#include <string>

namespace Rururuvo {

// What the message dispatcher needs of the platform it runs on. The desktop
// host implements it with SDL and the desktop's tools; tests record the calls.
class HostServices {
public:
    virtual ~HostServices() = default;

    // Only ever called with an http or https address.
    virtual void openAddress(const std::string& address) = 0;
    // The screensaver stays away while the idle timer is disabled.
    virtual void setIdleTimerDisabled(bool disabled) = 0;
    // Ends the main loop after the current frame.
    virtual void quitMainLoop() = 0;
};

} // namespace Rururuvo
