#pragma once

namespace Rururuvo {

// Decides, frame by frame, whether a view's terrain goes through the terrain
// layer or is drawn straight. Drawing the whole layer anew costs about a
// quarter of a straight frame on top of that frame (clear, terrain, coverage,
// copy), and each frame copied from it afterwards saves only about 3 %
// (bench/README.md). A layer drawn as soon as the view stops is wasted by a
// camera that stops and goes, so a view is drawn straight until it has rested
// kRestBeforeLayer frames. The worst case is a rest of exactly that many
// frames and a move right after the rebuild: one rebuild spread over at least
// kRestBeforeLayer + 1 frames, under 1 % of them; a longer rest only pays more
// of it back, and a shorter one never rebuilds.
class TerrainLayerSchedule {
public:
    static constexpr int kRestBeforeLayer = 30;

    // Called once a frame: whether the view moved since the last frame (the
    // first view counts as moved). True when this frame is drawn through the layer.
    bool throughLayer(bool viewMoved);

private:
    // Frames the view has kept still; stops counting at the threshold.
    int mRested = 0;
};

} // namespace Rururuvo
