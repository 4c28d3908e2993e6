#pragma once

// Stand-ins for the desktop host's window and services, for running the
// whole game in-process on a headless GL context (tests and benchmarks).

#include "Graphics/GLHeaders.h"
#include "Host/FrameSurface.h"
#include "Host/HostServices.h"

#include <string>

namespace HostTestSupport {

class NoServices : public Rururuvo::HostServices {
public:
    void openAddress(const std::string&) override {}
    void setIdleTimerDisabled(bool) override {}
    void quitMainLoop() override {}
};

// The target the context already has bound. Each frame is finished as the
// headless desktop window does, or the driver queues every frame's commands.
class OffscreenSurface : public Rururuvo::FrameSurface {
public:
    void resetGLState() override {}
    void setFramebuffer() override {}
    void clearFramebuffer() override {}
    void clearBuffers() override {}
    bool presentFramebuffer() override
    {
        glFinish();
        return true;
    }
};

} // namespace HostTestSupport
