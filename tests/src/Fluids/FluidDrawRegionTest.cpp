/*
 * Checks the pixel rectangles that bound where fluid is drawn, using plain arithmetic without a
 * graphics context. One group of tests covers the stateless helpers that map world boxes to target
 * pixels, carry target rectangles over to a viewport and unite them. The other feeds a region one
 * frame after another and watches two histories: a shorter one for the composite and a longer one
 * for the passes. Until a history is full its bounding rectangle is the whole target, and
 * afterwards it is the union of the frames still inside it. A change of size or trail starts both
 * histories again.
 */
#include "Fluids/FluidDrawRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace Rururuvo {
// Has to live in the namespace of PixelRect, where gtest finds it by argument-dependent lookup;
// failures then print readable rectangles instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PixelRect& r)
{
    return out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
} // namespace Rururuvo

namespace {

using Rururuvo::FluidDrawRegion;
using Rururuvo::PixelRect;
using Torvane::AABB;
using Torvane::Vector2;

// Width and height differ, so a mix-up of the two axes shows in the results.
constexpr int kWidth = 320;
constexpr int kHeight = 480;
const PixelRect kWhole{0, 0, kWidth, kHeight};

// A camera of 10 x 15 world units centred on (5, 7.5): 32 pixels a unit.
TEST(FluidDrawRegionTest, BoxesMapToTheTargetGrownAndClamped)
{
    const Vector2 centre(5.0f, 7.5f);
    const Vector2 size(10.0f, 15.0f);
    struct Case {
        const char* what;
        AABB box;
        Vector2 centre;
        int margin;
        PixelRect expected;
    };
    // The view's lower left corner is the centre less half the size, here (0, 0), so a box from
    // (1, 2) to (3, 4) becomes 32, 64 and 64 x 64. Low edges round down and high edges up: 32.32
    // to 32.64 still keeps one pixel. With the centre at x = 15 the view starts at 10, so a box at
    // 11 lands on pixel 32. The huge box shows that clamping must come before the conversion to
    // int, which could not hold such values.
    const Case cases[] = {
        {"whole units", AABB(Vector2(1.0f, 2.0f), Vector2(3.0f, 4.0f)), centre, 0, {32, 64, 64, 64}},
        {"grown by the margin", AABB(Vector2(1.0f, 2.0f), Vector2(3.0f, 4.0f)), centre, 3, {29, 61, 70, 70}},
        {"partly covered pixels kept", AABB(Vector2(1.01f, 2.01f), Vector2(1.02f, 2.02f)), centre, 0, {32, 64, 1, 1}},
        {"clamped at the lower left", AABB(Vector2(-4.0f, -4.0f), Vector2(1.0f, 1.0f)), centre, 3, {0, 0, 35, 35}},
        {"clamped at the upper right", AABB(Vector2(9.0f, 14.0f), Vector2(40.0f, 40.0f)), centre, 0,
         {288, 448, 32, 32}},
        {"beyond the view", AABB(Vector2(11.0f, 2.0f), Vector2(12.0f, 3.0f)), centre, 3, {}},
        {"the camera moved onto it", AABB(Vector2(11.0f, 2.0f), Vector2(12.0f, 3.0f)), Vector2(15.0f, 7.5f), 0,
         {32, 64, 32, 32}},
        {"huge box", AABB(Vector2(-1e30f, -1e30f), Vector2(1e30f, 1e30f)), centre, 3, kWhole},
        {"never given a point", AABB(), centre, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FluidDrawRegion::toPixels(c.box, c.centre, size, kWidth, kHeight, c.margin), c.expected);
    }
    // The scale is pixels divided by camera size, so a width of zero has to be caught before the
    // division.
    EXPECT_TRUE(FluidDrawRegion::toPixels(AABB(Vector2(1, 1), Vector2(2, 2)), centre, Vector2(0.0f, 15.0f), kWidth,
                                          kHeight, 3)
                    .empty())
        << "a camera without width shows nothing";
}

TEST(FluidDrawRegionTest, TargetRectanglesScaleOntoTheViewport)
{
    struct Case {
        const char* what;
        PixelRect rect;
        int viewX, viewY, viewW, viewH, margin;
        PixelRect expected;
    };
    // Edges are scaled first, then rounded outwards, then grown by the margin in viewport pixels.
    // At 106 / 320 the edges 10 and 20 become 3.31 and 6.63, hence 3 to 7 and a width of 4.
    // Clamping is against the viewport's own corner, (100, 50) in the fourth case, and not against
    // zero. An empty rectangle stays empty; the margin must not turn it into something to draw.
    const Case cases[] = {
        {"twice the size", {10, 20, 30, 40}, 0, 0, 640, 960, 0, {20, 40, 60, 80}},
        {"with a margin", {10, 20, 30, 40}, 0, 0, 640, 960, 3, {17, 37, 66, 86}},
        {"an offset viewport", {10, 20, 30, 40}, 100, 50, 320, 480, 0, {110, 70, 30, 40}},
        {"clamped to the viewport", {0, 0, 320, 480}, 100, 50, 320, 480, 3, {100, 50, 320, 480}},
        {"a third of the size, rounded outwards", {10, 10, 10, 10}, 0, 0, 106, 160, 0, {3, 3, 4, 4}},
        {"nothing", {}, 0, 0, 640, 960, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FluidDrawRegion::scaled(c.rect, kWidth, kHeight, c.viewX, c.viewY, c.viewW, c.viewH, c.margin),
                  c.expected);
    }
}

TEST(FluidDrawRegionTest, UnionIgnoresEmptyRectangles)
{
    EXPECT_EQ(FluidDrawRegion::unite({}, {}), PixelRect());
    EXPECT_EQ(FluidDrawRegion::unite({1, 2, 3, 4}, {}), PixelRect({1, 2, 3, 4}));
    EXPECT_EQ(FluidDrawRegion::unite({}, {1, 2, 3, 4}), PixelRect({1, 2, 3, 4}));
    // The spans are 1 to 4 and 10 to 12 across, 2 to 6 and 0 to 2 up, so the union runs from (1,
    // 0) to (12, 6).
    EXPECT_EQ(FluidDrawRegion::unite({1, 2, 3, 4}, {10, 0, 2, 2}), PixelRect({1, 0, 11, 6}));
    // Taken as a real rectangle, the zero-width one would stretch the result to x = 5 and y = 14.
    EXPECT_EQ(FluidDrawRegion::unite({5, 5, 0, 9}, {1, 1, 1, 1}), PixelRect({1, 1, 1, 1})) << "zero width is empty";
}

// Repeats one frame at the fixed target size. The size must stay the same between calls, because a
// different one would restart the history the tests are filling.
void addFrames(FluidDrawRegion& region, int count, const PixelRect& rect, bool trail = true)
{
    for (int i = 0; i < count; ++i)
        region.addFrame(rect, kWidth, kHeight, trail);
}

TEST(FluidDrawRegionTest, TheWholeTargetUntilEnoughFramesAreKnown)
{
    FluidDrawRegion region;
    const PixelRect fluid{100, 100, 20, 20};
    // One frame short of the composite's window, so that the single frame added below is the one
    // that flips it from the whole target to the fluid.
    addFrames(region, FluidDrawRegion::kCompositeFrames - 1, fluid);
    EXPECT_EQ(region.compositeRect(), kWhole);
    EXPECT_TRUE(region.compositeCoversAll());
    addFrames(region, 1, fluid);
    EXPECT_EQ(region.compositeRect(), fluid) << "the composite knows the trail after its frames";
    EXPECT_FALSE(region.compositeCoversAll());
    EXPECT_EQ(region.passRect(), kWhole) << "the passes wait for the colour to settle";
    EXPECT_TRUE(region.passCoversAll());
    // Tops the total up to exactly kPassFrames, counting the frames added above.
    addFrames(region, FluidDrawRegion::kPassFrames - FluidDrawRegion::kCompositeFrames, fluid);
    EXPECT_EQ(region.passRect(), fluid);
    EXPECT_FALSE(region.passCoversAll());
}

TEST(FluidDrawRegionTest, OldFramesDropOutAfterTheirWindow)
{
    FluidDrawRegion region;
    const PixelRect early{0, 0, 10, 10};
    const PixelRect late{200, 300, 10, 10};
    addFrames(region, FluidDrawRegion::kPassFrames, early);
    // The passes' window now holds one late frame and kPassFrames - 1 early ones, so the union
    // still reaches back to the first place.
    addFrames(region, 1, late);
    EXPECT_EQ(region.compositeRect(), FluidDrawRegion::unite(early, late));
    EXPECT_EQ(region.passRect(), FluidDrawRegion::unite(early, late));

    // Together with the late frame above this makes kCompositeFrames late ones, which push the
    // last early frame out of the shorter window only.
    addFrames(region, FluidDrawRegion::kCompositeFrames - 1, late);
    EXPECT_EQ(region.compositeRect(), late) << "the composite forgets after its frames";
    EXPECT_EQ(region.passRect(), FluidDrawRegion::unite(early, late)) << "the passes still remember";

    addFrames(region, FluidDrawRegion::kPassFrames - FluidDrawRegion::kCompositeFrames, late);
    EXPECT_EQ(region.passRect(), late);

    // Frames without fluid count as frames: they age the old rectangles out. The result is an
    // empty rectangle, which differs from the whole target returned when too little is known.
    addFrames(region, FluidDrawRegion::kPassFrames, PixelRect());
    EXPECT_TRUE(region.passRect().empty()) << "no fluid for long: nothing to draw";
    EXPECT_TRUE(region.compositeRect().empty());
}

TEST(FluidDrawRegionTest, ASizeOrTrailChangeStartsOverWithTheWholeTarget)
{
    const PixelRect fluid{100, 100, 20, 20};
    struct Case {
        const char* what;
        int width, height;
        bool trail;
    };
    const Case cases[] = {
        {"another width", kWidth / 2, kHeight, true},
        {"another height", kWidth, kHeight / 2, true},
        {"the trail switched off", kWidth, kHeight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FluidDrawRegion region;
        addFrames(region, FluidDrawRegion::kPassFrames, fluid);
        ASSERT_EQ(region.passRect(), fluid);
        // A single frame with a changed setting is enough to drop a full history. The whole target
        // is then reported in the new size, not the old one.
        region.addFrame(fluid, c.width, c.height, c.trail);
        EXPECT_EQ(region.passRect(), PixelRect({0, 0, c.width, c.height}));
        EXPECT_EQ(region.compositeRect(), PixelRect({0, 0, c.width, c.height}));
        EXPECT_TRUE(region.passCoversAll());
    }
    FluidDrawRegion region;
    addFrames(region, FluidDrawRegion::kPassFrames, fluid);
    // Only the history goes; the target size is kept, which is why the whole target can still be
    // reported without another frame.
    region.reset();
    EXPECT_EQ(region.passRect(), kWhole) << "a reset forgets too";
}

// Per pixel of the target: how many of the rectangles hold it.
std::vector<int> coverCount(const std::vector<PixelRect>& rects)
{
    // Pixels are stored row by row, so (10, 20) is element 20 * 320 + 10 = 6410. The loops are
    // clamped to the target, so a rectangle reaching outside cannot write past the vector.
    // Counting instead of marking lets callers tell an overlap (2) from a single cover (1).
    std::vector<int> count(static_cast<size_t>(kWidth * kHeight), 0);
    for (const PixelRect& r : rects) {
        for (int y = std::max(0, r.y); y < std::min(kHeight, r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(kWidth, r.x + r.width); ++x)
                ++count[static_cast<size_t>(y * kWidth + x)];
    }
    return count;
}

// Fluid in two far corners: the passes and the composite keep to rectangles
// around each, never overlapping, holding every pixel the fluid touched in
// their frames (the composite's a tile more around them), and forget a place
// the fluid left once its frames are over.
TEST(FluidDrawRegionTest, FluidInSeveralPlacesKeepsToEachPlace)
{
    FluidDrawRegion region;
    const PixelRect low{10, 20, 40, 30};
    const PixelRect high{250, 400, 50, 60};
    // The list overload keeps the two places apart, where a single rectangle would have to span
    // the gap between them.
    for (int i = 0; i < FluidDrawRegion::kPassFrames; ++i)
        region.addFrame(std::vector<PixelRect>{low, high}, kWidth, kHeight, true);
    ASSERT_FALSE(region.passCoversAll());

    struct Check {
        const char* what;
        const std::vector<PixelRect>& rects;
        int grow;
    };
    for (const Check& c : {Check{"passes", region.passRects(), 0}, Check{"composite", region.compositeRects(),
                                                                       FluidDrawRegion::kTilePixels}}) {
        SCOPED_TRACE(c.what);
        const std::vector<int> count = coverCount(c.rects);
        int held = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int n = count[static_cast<size_t>(y * kWidth + x)];
                ASSERT_LE(n, 1) << "(" << x << ", " << y << ") in two rectangles";
                held += n;
                for (const PixelRect& f : {low, high}) {
                    // The composite is expected to hold a tile's width around the fluid as well,
                    // the passes just the fluid itself. Parts of the grown box outside the target
                    // need no care, as the loops visit target pixels only.
                    const bool near = x >= f.x - c.grow && x < f.x + f.width + c.grow && y >= f.y - c.grow &&
                                      y < f.y + f.height + c.grow;
                    if (near) {
                        ASSERT_EQ(n, 1) << "(" << x << ", " << y << ") left out";
                    }
                }
            }
        }
        // The box around both corners is 290 x 440 = 127600 of 153600 pixels, far above the
        // quarter of 38400 allowed here, while the fluid itself covers 1200 + 3000 = 4200.
        EXPECT_LT(held, kWidth * kHeight / 4) << "far less than the box around both";
    }
    for (const PixelRect& r : region.passRects()) {
        // Uniting a rectangle with a box gives back that box exactly when the rectangle lies
        // inside it.
        EXPECT_EQ(FluidDrawRegion::unite(r, region.passRect()), region.passRect()) << "inside the passes' box";
    }

    // The fluid leaves the high corner.
    for (int i = 0; i < FluidDrawRegion::kCompositeFrames; ++i)
        region.addFrame(std::vector<PixelRect>{low}, kWidth, kHeight, true);
    // The composite's window now holds low-corner frames only, while the longer one of the passes
    // still contains frames with fluid in both corners.
    const std::vector<int> composite = coverCount(region.compositeRects());
    EXPECT_EQ(composite[static_cast<size_t>(high.y * kWidth + high.x)], 0) << "the composite forgot it";
    const std::vector<int> passes = coverCount(region.passRects());
    EXPECT_EQ(passes[static_cast<size_t>(high.y * kWidth + high.x)], 1) << "the passes still remember";
    for (int i = 0; i < FluidDrawRegion::kPassFrames; ++i)
        region.addFrame(std::vector<PixelRect>{low}, kWidth, kHeight, true);
    EXPECT_EQ(coverCount(region.passRects())[static_cast<size_t>(high.y * kWidth + high.x)], 0);
}

// Rectangles side by side in the target stay side by side in the viewport,
// without a shared or a missing pixel, at any scale.
TEST(FluidDrawRegionTest, ScaledEdgesKeepNeighboursApartAndTouching)
{
    struct Case {
        int fromW, fromH, viewX, viewY, viewW, viewH;
    };
    const Case cases[] = {{320, 480, 0, 0, 640, 960}, {640, 960, 0, 0, 640, 960}, {320, 480, 7, 11, 333, 517},
                          {160, 240, 0, 0, 99, 151}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewW);
        // a and b share the edge x = 96, and above rests on both along y = 64 with their joint
        // width of 128.
        const PixelRect a{0, 0, 96, 64};
        const PixelRect b{96, 0, 32, 64};
        const PixelRect above{0, 64, 128, 32};
        const PixelRect sa = FluidDrawRegion::scaledEdges(a, c.fromW, c.fromH, c.viewX, c.viewY, c.viewW, c.viewH);
        const PixelRect sb = FluidDrawRegion::scaledEdges(b, c.fromW, c.fromH, c.viewX, c.viewY, c.viewW, c.viewH);
        const PixelRect su =
            FluidDrawRegion::scaledEdges(above, c.fromW, c.fromH, c.viewX, c.viewY, c.viewW, c.viewH);
        EXPECT_EQ(sa.x, c.viewX);
        // A shared edge has to round the same way from both sides. At 333 / 320 the edge 96 falls
        // on 99.9: rounding outwards, as scaled does, would end a at 100 and start b at 99, so one
        // column would be drawn twice.
        EXPECT_EQ(sa.x + sa.width, sb.x);
        EXPECT_EQ(sa.y + sa.height, su.y);
        EXPECT_EQ(su.x + su.width, sb.x + sb.width);
    }
    EXPECT_EQ(FluidDrawRegion::scaledEdges({0, 0, 320, 480}, 320, 480, 5, 6, 640, 960), PixelRect({5, 6, 640, 960}));
    EXPECT_TRUE(FluidDrawRegion::scaledEdges(PixelRect(), 320, 480, 0, 0, 640, 960).empty());
}

// Before the passes know enough frames, the alpha pass and the composite
// still keep to the tiles the fluid was ever in: a new target is clear, and
// its alpha stays 0 where no fluid came. A trail switch forgets that (the
// target keeps what it held); a new size starts clear again.
TEST(FluidDrawRegionTest, WhileUnsureAlphaAndCompositeKeepToWhereTheFluidEverWas)
{
    const PixelRect first{10, 20, 30, 30};
    const PixelRect later{250, 400, 20, 20};
    // Looks at the rectangle's first pixel only and wants it in exactly one rectangle, so an
    // overlap there fails too. The index uses kWidth even for the narrower target below, which
    // works because coverCount lays out its grid the same way.
    auto holds = [](const std::vector<PixelRect>& rects, const PixelRect& r) {
        return coverCount(rects)[static_cast<size_t>(r.y * kWidth + r.x)] == 1;
    };
    FluidDrawRegion region;
    region.addFrame(first, kWidth, kHeight, true);
    region.addFrame(later, kWidth, kHeight, true);
    // Two frames are too few for the passes; the checks that follow depend on this unsure state.
    ASSERT_TRUE(region.passCoversAll());
    EXPECT_EQ(region.passRects(), std::vector<PixelRect>{kWhole}) << "the colour passes wait";
    for (const std::vector<PixelRect>* rects : {&region.alphaRects(), &region.compositeRects()}) {
        EXPECT_TRUE(holds(*rects, first));
        EXPECT_TRUE(holds(*rects, later));
        EXPECT_FALSE(holds(*rects, PixelRect{160, 240, 1, 1})) << "never any fluid there";
    }

    // The size is unchanged, so the target still holds old contents and its alpha may be set
    // anywhere: only the whole target is a correct answer.
    region.addFrame(first, kWidth, kHeight, false);
    EXPECT_EQ(region.alphaRects(), std::vector<PixelRect>{kWhole}) << "the trail switched: not known";

    // The trail stays off as in the frame before, so the new width alone causes this restart.
    // Fluid from the earlier frames no longer counts, and only the tiles around first are held.
    region.addFrame(first, kWidth / 2, kHeight, false);
    EXPECT_TRUE(holds(region.alphaRects(), first));
    EXPECT_FALSE(holds(region.alphaRects(), PixelRect{120, 240, 1, 1})) << "a new size starts clear";
}

} // namespace
