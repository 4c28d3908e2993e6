#pragma once

namespace Rururuvo {

// Decides, frame by frame, whether a view's terrain goes through the terrain
// layer or is drawn straight. Drawing the whole layer anew adds one more
// terrain draw, a clear and a copy to the frame: about a quarter of a
// straight frame with the fluid of a busy level (bench/README.md), and never
// more than kRebuildCost frames even with nothing else on screen. Each frame
// copied from the layer afterwards saves a few per cent (kCopySaving at the
// least measured), so a layer is worth drawing only for a rest that lasts.
//
// A fresh view is layered on its first resting frame: most views rest long
// once they stop. A layer copied kPaidBackCopies times before a move threw it
// away has paid its rebuild back, so such rests leave the wait alone: a
// level's opening (a still look at the level, another at the drain, then the
// glide) keeps it at one frame. Each move that throws away a layer before it
// paid back doubles the wait before the next one, up to kRestBeforeLayer; the
// wait never shrinks again. A camera that stops and goes thus wastes at most
// seven rebuilds (waits of 1, 2, ... 64 frames) in the view's life more than
// a fixed wait of kRestBeforeLayer would, and then pays what that fixed wait
// pays: at worst a rest of exactly kRestBeforeLayer frames and a move right
// after the rebuild, one rebuild over kRestBeforeLayer + 1 frames,
// 1.25 / 129 < 1 % of them whatever the level draws. A rest of
// kRestBeforeLayer frames or more keeps the wait, and copies the layer from
// earlier than the fixed wait would.
class TerrainLayerSchedule {
public:
    static constexpr int kFirstRestBeforeLayer = 1;
    static constexpr int kRestBeforeLayer = 128;
    // The dearest rebuild and the smallest saving of a copy, in straight frames.
    static constexpr double kRebuildCost = 1.25;
    static constexpr double kCopySaving = 0.03;
    // Copies that save at least a rebuild's cost: 42 x 0.03 = 1.26.
    static constexpr int kPaidBackCopies = 42;
    static_assert(kPaidBackCopies * kCopySaving >= kRebuildCost, "copies that pay a rebuild back");

    // Called once a frame: whether the view moved since the last frame (the
    // first view counts as moved). True when this frame is drawn through the layer.
    bool throughLayer(bool viewMoved);

private:
    // Resting frames the view now waits before its terrain goes through the layer.
    int mWait = kFirstRestBeforeLayer;
    // Frames the view has kept still; stops counting at kRestBeforeLayer.
    int mRested = 0;
};

} // namespace Rururuvo
