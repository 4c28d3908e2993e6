#pragma once

#include "Host/GraphicsRestoreProgress.h"
#include "Screens/Base/VLScreen.h"

#include <cstdint>

namespace Torvane {
class Widget_ProgressBar;
}

namespace Rururuvo {

// Shown after the graphics context was lost: reloads the lost textures one
// per frame behind a loading bar, holding every other screen change and the
// in-game notices until all are back, then leaves.
class Screen_GraphicsContextRestore : public VLScreen, public GraphicsRestoreProgress {
public:
    Screen_GraphicsContextRestore();

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;

    bool allTexturesReloaded() const override { return mFinished; }

    void _buildUI();

    uint64_t mTotal;
    uint64_t mLoaded;
    // Read by the host: the pop is queued and only needs committing.
    bool mFinished;
};

} // namespace Rururuvo
