/*
 * Works out which rectangles of a target the fluid has touched lately. The conversion functions
 * map boxes seen by a camera to pixels and rescale pixel rectangles to a viewport. Each frame's
 * rectangles go to addFrame, which records them twice, as a ring of unions and as frame numbers
 * stamped on tiles, and derives the pass and composite areas from both. Age is counted in calls,
 * so a frame without fluid must be reported too. A change of size or trail mode discards the
 * history through reset.
 */
#include "Fluids/FluidDrawRegion.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

PixelRect clamped(double x0, double y0, double x1, double y1, int left, int bottom, int width, int height)
{
    // Floor and ceiling keep every partly covered pixel; the limits are
    // applied in double so a huge box cannot overflow the int conversion.
    const double lx = std::max(std::floor(x0), static_cast<double>(left));
    const double ly = std::max(std::floor(y0), static_cast<double>(bottom));
    const double hx = std::min(std::ceil(x1), static_cast<double>(left) + width);
    const double hy = std::min(std::ceil(y1), static_cast<double>(bottom) + height);
    // The negated tests also turn NaN coordinates into an empty rectangle, before any conversion
    // to int.
    if (!(hx > lx) || !(hy > ly))
        return PixelRect();
    // A span from 3.2 to 7.1 becomes x 3 and width 5, the pixels 3 to 7.
    return PixelRect{static_cast<int>(lx), static_cast<int>(ly), static_cast<int>(hx - lx), static_cast<int>(hy - ly)};
}

} // namespace

PixelRect FluidDrawRegion::toPixels(const Torvane::AABB& box, const Torvane::Vector2& cameraPosition,
                                    const Torvane::Vector2& cameraSize, int width, int height, int margin)
{
    if (!box.Valid || width <= 0 || height <= 0 || !(cameraSize.x > 0.0f) || !(cameraSize.y > 0.0f))
        return PixelRect();
    // The camera position is the centre of its view. For a camera at 0 with width 100 on a target
    // of 200 pixels, left is -50 and sx is 2, so a box from 10 to 20 with margin 2 covers pixels
    // 118 to 142.
    const double left = static_cast<double>(cameraPosition.x) - cameraSize.x / 2.0;
    const double bottom = static_cast<double>(cameraPosition.y) - cameraSize.y / 2.0;
    const double sx = width / static_cast<double>(cameraSize.x);
    const double sy = height / static_cast<double>(cameraSize.y);
    return clamped((box.Min.x - left) * sx - margin, (box.Min.y - bottom) * sy - margin,
                   (box.Max.x - left) * sx + margin, (box.Max.y - bottom) * sy + margin, 0, 0, width, height);
}

PixelRect FluidDrawRegion::scaled(const PixelRect& rect, int fromW, int fromH, int viewX, int viewY, int viewW,
                                  int viewH, int margin)
{
    if (rect.empty() || fromW <= 0 || fromH <= 0 || viewW <= 0 || viewH <= 0)
        return PixelRect();
    const double sx = viewW / static_cast<double>(fromW);
    const double sy = viewH / static_cast<double>(fromH);
    return clamped(viewX + rect.x * sx - margin, viewY + rect.y * sy - margin,
                   viewX + (rect.x + rect.width) * sx + margin, viewY + (rect.y + rect.height) * sy + margin, viewX,
                   viewY, viewW, viewH);
}

PixelRect FluidDrawRegion::scaledEdges(const PixelRect& rect, int fromW, int fromH, int viewX, int viewY, int viewW,
                                       int viewH)
{
    if (rect.empty() || fromW <= 0 || fromH <= 0 || viewW <= 0 || viewH <= 0)
        return PixelRect();
    // Each edge is rounded by itself, so rectangles that share an edge still meet without gap or
    // overlap. Going from 100 to 150 pixels, an edge at 33 lands on 50 for both neighbours. A
    // rectangle whose two edges round to the same pixel vanishes.
    auto edge = [](int at, int from, int view) {
        return static_cast<int>(std::lround(static_cast<double>(at) * view / from));
    };
    const int x0 = std::max(0, edge(rect.x, fromW, viewW));
    const int y0 = std::max(0, edge(rect.y, fromH, viewH));
    const int x1 = std::min(viewW, edge(rect.x + rect.width, fromW, viewW));
    const int y1 = std::min(viewH, edge(rect.y + rect.height, fromH, viewH));
    if (x1 <= x0 || y1 <= y0)
        return PixelRect();
    return PixelRect{viewX + x0, viewY + y0, x1 - x0, y1 - y0};
}

PixelRect FluidDrawRegion::unite(const PixelRect& a, const PixelRect& b)
{
    // Empty rectangles are left out, since their coordinates would otherwise stretch the union
    // towards a place nothing touched.
    if (a.empty())
        return b.empty() ? PixelRect() : b;
    if (b.empty())
        return a;
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

void FluidDrawRegion::reset()
{
    mNext = 0;
    mSeen = 0;
    mPassRect = mCompositeRect = PixelRect{0, 0, mWidth, mHeight};
    mTileColumns = (std::max(0, mWidth) + kTilePixels - 1) / kTilePixels;
    mTileRows = (std::max(0, mHeight) + kTilePixels - 1) / kTilePixels;
    mTileFrames.assign(static_cast<size_t>(mTileColumns) * static_cast<size_t>(mTileRows), 0u);
    // What the target holds is not known any more: as if the fluid had been everywhere.
    mEverTiles.assign(mTileFrames.size(), 1);
    // The count is raised before tiles are stamped, so the first frame is 1 and a stamp of 0 means
    // never touched.
    mFrameNumber = 0;
    mPassRects.assign(1, mPassRect);
    mCompositeRects.assign(1, mCompositeRect);
    mEverRects.assign(1, mPassRect);
}

void FluidDrawRegion::addFrame(const PixelRect& touched, int width, int height, bool trail)
{
    addFrame(std::vector<PixelRect>(1, touched), width, height, trail);
}

void FluidDrawRegion::addFrame(const std::vector<PixelRect>& touched, int width, int height, bool trail)
{
    if (width != mWidth || height != mHeight || trail != mTrail) {
        const bool resized = width != mWidth || height != mHeight;
        // The new values are stored first because reset sizes its tiles and rectangles from them.
        mWidth = width;
        mHeight = height;
        mTrail = trail;
        reset();
        // A target of a new size is a new one, made clear.
        if (resized)
            std::fill(mEverTiles.begin(), mEverTiles.end(), 0);
    }
    PixelRect all;
    ++mFrameNumber;
    for (const PixelRect& rect : touched) {
        // Clipped to the target, so that only its tiles are marked.
        const int x0 = std::max(0, rect.x);
        const int y0 = std::max(0, rect.y);
        const int x1 = std::min(width, rect.x + rect.width);
        const int y1 = std::min(height, rect.y + rect.height);
        if (rect.empty() || x1 <= x0 || y1 <= y0)
            continue;
        all = unite(all, PixelRect{x0, y0, x1 - x0, y1 - y0});
        // The right and top edges are exclusive, hence the - 1: if tiles were 16 pixels wide, a
        // span from 16 to 32 would mark tile 1 (16 / 16 to 31 / 16) and not tile 2.
        for (int ty = y0 / kTilePixels; ty <= (y1 - 1) / kTilePixels; ++ty) {
            for (int tx = x0 / kTilePixels; tx <= (x1 - 1) / kTilePixels; ++tx) {
                mTileFrames[static_cast<size_t>(ty * mTileColumns + tx)] = mFrameNumber;
                mEverTiles[static_cast<size_t>(ty * mTileColumns + tx)] = 1;
            }
        }
    }
    // An empty union is stored as well, so that fluid which has gone ages out of the ring.
    mFrames[mNext] = all;
    mNext = (mNext + 1) % kPassFrames;
    mSeen = std::min(mSeen + 1, kPassFrames);

    const PixelRect whole{0, 0, width, height};
    PixelRect pass;
    PixelRect composite;
    for (int age = 0; age < mSeen; ++age) {
        // Age 0 is the slot just written. Adding kPassFrames keeps the index from going negative
        // when the count runs back past slot 0.
        const PixelRect& frame = mFrames[(mNext - 1 - age + kPassFrames) % kPassFrames];
        pass = unite(pass, frame);
        if (age < kCompositeFrames)
            composite = unite(composite, frame);
    }
    // Until the ring holds enough frames, the whole target is reported, because older contents are
    // not accounted for.
    mPassRect = mSeen < kPassFrames ? whole : pass;
    mCompositeRect = mSeen < kCompositeFrames ? whole : composite;
    if (mSeen < kPassFrames) {
        mPassRects.assign(1, whole);
        _tileRects(0, 0, whole, mEverRects);
    } else {
        _tileRects(kPassFrames, 0, mPassRect, mPassRects);
    }
    // The tiles next to touched ones are included as well. They may reach past mCompositeRect, so
    // the list is clipped to the whole target instead.
    _tileRects(mSeen < kCompositeFrames ? 0 : kCompositeFrames, 1, whole, mCompositeRects);
}

// Turns the marked tiles into rectangles that do not overlap. With frames at 0 a tile counts if it
// was ever touched, otherwise if it was touched within that many latest frames; grow also admits
// tiles up to that many steps from such a one.
void FluidDrawRegion::_tileRects(int frames, int grow, const PixelRect& within, std::vector<PixelRect>& out) const
{
    out.clear();
    if (within.empty())
        return;
    // Runs of tiles along each row; a run with the same columns as one of
    // the row below extends that rectangle upwards.
    std::vector<size_t> open;
    std::vector<size_t> next;
    for (int ty = 0; ty < mTileRows; ++ty) {
        next.clear();
        int tx = 0;
        while (tx < mTileColumns) {
            auto recent = [&](int column) {
                for (int y = std::max(0, ty - grow); y <= std::min(mTileRows - 1, ty + grow); ++y) {
                    for (int x = std::max(0, column - grow); x <= std::min(mTileColumns - 1, column + grow); ++x) {
                        const size_t tile = static_cast<size_t>(y * mTileColumns + x);
                        const uint32_t frame = mTileFrames[tile];
                        // With frames at 3 and the current number 10, the stamps 8, 9 and 10 pass.
                        if (frames == 0 ? mEverTiles[tile] != 0
                                        : frame != 0 && mFrameNumber - frame < static_cast<uint32_t>(frames))
                            return true;
                    }
                }
                return false;
            };
            if (!recent(tx)) {
                ++tx;
                continue;
            }
            const int first = tx;
            while (tx < mTileColumns && recent(tx))
                ++tx;
            const PixelRect run{first * kTilePixels, ty * kTilePixels, (tx - first) * kTilePixels, kTilePixels};
            size_t index = out.size();
            // Only rectangles that reached the previous row are in open, so a gap of one row
            // starts a new one. Columns 2 to 4 in two rows followed by 2 to 5 in a third give two
            // rectangles, the first two tiles high.
            for (size_t o : open) {
                if (out[o].x == run.x && out[o].width == run.width)
                    index = o;
            }
            if (index == out.size())
                out.push_back(run);
            else
                out[index].height += kTilePixels;
            next.push_back(index);
        }
        open.swap(next);
    }
    // Clipped to `within`: the tiles reach past the fluid's own rectangles.
    size_t kept = 0;
    for (const PixelRect& rect : out) {
        const int x0 = std::max(rect.x, within.x);
        const int y0 = std::max(rect.y, within.y);
        const int x1 = std::min(rect.x + rect.width, within.x + within.width);
        const int y1 = std::min(rect.y + rect.height, within.y + within.height);
        // Compacting in place works because kept never runs ahead of the rectangle being read,
        // whose values were copied out above.
        if (x1 > x0 && y1 > y0)
            out[kept++] = PixelRect{x0, y0, x1 - x0, y1 - y0};
    }
    out.resize(kept);
}

} // namespace Rururuvo
