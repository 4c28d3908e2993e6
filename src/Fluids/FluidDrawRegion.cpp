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
    if (!(hx > lx) || !(hy > ly))
        return PixelRect();
    return PixelRect{static_cast<int>(lx), static_cast<int>(ly), static_cast<int>(hx - lx), static_cast<int>(hy - ly)};
}

} // namespace

PixelRect FluidDrawRegion::toPixels(const Torvane::AABB& box, const Torvane::Vector2& cameraPosition,
                                    const Torvane::Vector2& cameraSize, int width, int height, int margin)
{
    if (!box.Valid || width <= 0 || height <= 0 || !(cameraSize.x > 0.0f) || !(cameraSize.y > 0.0f))
        return PixelRect();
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

PixelRect FluidDrawRegion::unite(const PixelRect& a, const PixelRect& b)
{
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
}

void FluidDrawRegion::addFrame(const PixelRect& touched, int width, int height, bool trail)
{
    if (width != mWidth || height != mHeight || trail != mTrail) {
        mWidth = width;
        mHeight = height;
        mTrail = trail;
        reset();
    }
    mFrames[mNext] = touched;
    mNext = (mNext + 1) % kPassFrames;
    mSeen = std::min(mSeen + 1, kPassFrames);

    const PixelRect whole{0, 0, width, height};
    PixelRect pass;
    PixelRect composite;
    for (int age = 0; age < mSeen; ++age) {
        const PixelRect& frame = mFrames[(mNext - 1 - age + kPassFrames) % kPassFrames];
        pass = unite(pass, frame);
        if (age < kCompositeFrames)
            composite = unite(composite, frame);
    }
    mPassRect = mSeen < kPassFrames ? whole : pass;
    mCompositeRect = mSeen < kCompositeFrames ? whole : composite;
}

} // namespace Rururuvo
