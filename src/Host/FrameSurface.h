#pragma once

namespace Rururuvo {

// The GL view the frame loop draws into: the host's window and context.
class FrameSurface {
public:
    virtual ~FrameSurface() = default;

    // The fixed-function state every frame starts from, once at start and
    // again after the graphics were rebuilt.
    virtual void resetGLState() = 0;
    // Makes the context current and binds the frame buffer with its viewport.
    virtual void setFramebuffer() = 0;
    // Drops the frame buffer; the next setFramebuffer makes a new one.
    virtual void clearFramebuffer() = 0;
    // Colour to opaque black, depth to far.
    virtual void clearBuffers() = 0;
    virtual bool presentFramebuffer() = 0;
};

} // namespace Rururuvo
