#pragma once

namespace Rururuvo {

// Implemented by the screen that reloads textures after the graphics were
// lost (screen 20). The frame loop holds every queued screen change while that
// screen is on top and has not reloaded everything. The screen pops itself at
// the front of the queue, so that changes held meanwhile follow its pop.
class GraphicsRestoreProgress {
public:
    virtual ~GraphicsRestoreProgress() = default;
    virtual bool allTexturesReloaded() const = 0;
};

} // namespace Rururuvo
