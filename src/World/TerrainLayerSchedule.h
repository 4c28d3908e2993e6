#pragma once

namespace Rururuvo {

// Decides, frame by frame, whether a view's terrain goes through the terrain
// layer or is drawn straight. Drawing the whole layer anew adds one more
// terrain draw, a clear and a copy to the frame: about a quarter of a
// straight frame with the fluid of a busy level (bench/README.md), and never
// more than 1.25 frames even with nothing else on screen. Each frame copied
// from the layer afterwards saves a few per cent. A layer drawn as soon as the
// view stops is wasted by a camera that stops and goes, so a view is drawn
// straight until it has rested kRestBeforeLayer frames. The worst case is a
// rest of exactly that many frames and a move right after the rebuild: one
// rebuild spread over kRestBeforeLayer + 1 frames, 1.25 / 129 < 1 % of them
// whatever the level draws; a longer rest only pays more of it back, and a
// shorter one never rebuilds.
class TerrainLayerSchedule {
public:
    static constexpr int kRestBeforeLayer = 128;

    // Called once a frame: whether the view moved since the last frame (the
    // first view counts as moved). True when this frame is drawn through the layer.
    bool throughLayer(bool viewMoved);

private:
    // Frames the view has kept still; stops counting at the threshold.
    int mRested = 0;
};

} // namespace Rururuvo
