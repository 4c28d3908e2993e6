#pragma once

#include "Math/AABB.h"
#include "Math/Vector2.h"

#include <cstdint>
#include <vector>

namespace Rururuvo {

// A rectangle of pixels: x, y from the lower left (GL window order), empty
// when either side is 0.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool covers(int w, int h) const { return x <= 0 && y <= 0 && x + width >= w && y + height >= h; }
    bool operator==(const PixelRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Which pixels of the fluid target the fluid can have touched lately, so the
// full-target passes and the composite can keep to them. The fluid target
// keeps state from frame to frame: its alpha fades (the trail) and its colour
// is only ever added to outside the fluid, so a pixel the fluid left long
// enough ago holds a value the passes would not change any more (alpha at the
// fade's fixed point below the composite's threshold, each colour channel
// either saturated or never added to). Leaving such pixels alone gives the
// picture of drawing everything.
class FluidDrawRegion {
public:
    // Frames a pixel must lie untouched before the passes may leave it: the
    // slowest colour build-up (the darkest non-zero background channel,
    // 4/255 x 150/255 a frame) saturates within 128 frames, and the alpha
    // trail reaches its fixed point well before that.
    static constexpr int kPassFrames = 128;
    // The alpha trail falls below the composite's threshold within this many frames.
    static constexpr int kCompositeFrames = 32;
    // Pixels added around the fluid's box: rounding of the box's edges and
    // the composite's linear filter reaching one texel further.
    static constexpr int kMarginPixels = 3;
    // Side of the square tiles that remember, one by one, when the fluid was
    // last in them: fluid in a few far-apart places needs only their tiles.
    static constexpr int kTilePixels = 32;

    // The box (world units) in a width x height target that shows the camera
    // rectangle, grown by `margin` pixels and clamped to the target; empty
    // when the box is invalid or lies outside.
    static PixelRect toPixels(const Torvane::AABB& box, const Torvane::Vector2& cameraPosition,
                              const Torvane::Vector2& cameraSize, int width, int height, int margin);
    // A rectangle of a fromW x fromH target in a viewport drawn over with that
    // target, grown by `margin` viewport pixels and clamped to the viewport.
    static PixelRect scaled(const PixelRect& rect, int fromW, int fromH, int viewX, int viewY, int viewW, int viewH,
                            int margin);
    // A rectangle of a fromW x fromH target in the viewport, each edge
    // rounded alone: rectangles that do not overlap stay apart.
    static PixelRect scaledEdges(const PixelRect& rect, int fromW, int fromH, int viewX, int viewY, int viewW,
                                 int viewH);
    // The smallest rectangle holding both (an empty one adds nothing).
    static PixelRect unite(const PixelRect& a, const PixelRect& b);

    // Forgets what it saw: the whole target is unsure until kPassFrames
    // frames have been recorded again.
    void reset();
    // One drawn frame of a width x height target: what the fluid covered
    // (empty: nothing drawn), with the alpha trail on or off. A size or trail
    // setting other than the last one resets first: a trail switched off
    // clears alpha the limited passes left at the fade's fixed point.
    void addFrame(const PixelRect& touched, int width, int height, bool trail);
    // The same for a frame whose fluid covered several rectangles.
    void addFrame(const std::vector<PixelRect>& touched, int width, int height, bool trail);
    // Where the full-target passes must draw this frame: the union of the last
    // kPassFrames frames, or the whole target while unsure.
    PixelRect passRect() const { return mPassRect; }
    // Where the composite can show anything: the union of the last
    // kCompositeFrames frames, or the whole target while unsure.
    PixelRect compositeRect() const { return mCompositeRect; }
    // Disjoint rectangles inside passRect() holding every pixel of it the
    // fluid touched in those frames: the tiles it was in, joined into as few
    // rectangles as rows allow; the whole target while unsure.
    const std::vector<PixelRect>& passRects() const { return mPassRects; }
    // The same for the composite's frames, a tile wider all round (more than
    // its margin), so that scaled they hold the composite's pixels. While
    // unsure: the tiles the fluid was ever in since the target's size was
    // set (a target of a new size is made clear, and alpha stays 0 where no
    // fluid came); after a reset, the whole target.
    const std::vector<PixelRect>& compositeRects() const { return mCompositeRects; }
    // Where the pass that fades (or clears) the target's alpha must draw: the
    // passes' rectangles, or while unsure the tiles the fluid was ever in (0
    // faded stays 0).
    const std::vector<PixelRect>& alphaRects() const { return mSeen < kPassFrames ? mEverRects : mPassRects; }
    bool passCoversAll() const { return mSeen < kPassFrames; }
    // Whether frames of a width x height target have been recorded since the
    // last reset: until then nothing is known of it.
    bool tracks(int width, int height) const { return mFrameNumber > 0 && width == mWidth && height == mHeight; }
    bool compositeCoversAll() const { return mSeen < kCompositeFrames; }

    // The box of the particles written into each vertex buffer, and each
    // particle's own box, kept by the fill for the pass that draws that
    // buffer a frame later.
    Torvane::AABB mBufferBoxes[2];
    std::vector<Torvane::AABB> mParticleBoxes[2];

private:
    PixelRect mFrames[kPassFrames];
    int mNext = 0;
    int mSeen = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mTrail = false;
    PixelRect mPassRect;
    PixelRect mCompositeRect;
    // Per tile, row by row: the number of the frame the fluid was last in
    // it, 0 for none since the reset.
    std::vector<uint32_t> mTileFrames;
    int mTileColumns = 0;
    int mTileRows = 0;
    uint32_t mFrameNumber = 0;
    std::vector<PixelRect> mPassRects;
    std::vector<PixelRect> mCompositeRects;
    // Per tile: whether the fluid was ever in it since the size was set (all
    // after a reset).
    std::vector<uint8_t> mEverTiles;
    std::vector<PixelRect> mEverRects;

    // The tiles within `grow` tiles of one the fluid was in within the last
    // `frames` frames, as rectangles clipped to `within`.
    // `frames` 0: the tiles the fluid was ever in.
    void _tileRects(int frames, int grow, const PixelRect& within, std::vector<PixelRect>& out) const;
};

} // namespace Rururuvo
