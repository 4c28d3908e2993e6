/*
 * Draws the world as a stack of parts at fixed depths. World::draw lays down the terrain first, so
 * that its depth values hide the background, room, objects and fluid drawn behind it, then
 * switches the depth test off and adds sprites, effects and foregrounds in front. The background
 * goes only through window rectangles where open cells can show it, when there are few enough.
 * While the fluids are drawn, callbacks set up by _setFluidDrawCallbacks supply the water
 * background and the haze. Batched quads take the matrix and blend state in force at their flush,
 * hence a flush before each change.
 */
#include "World/World.h"

#include "Effects/Blending.h"
#include "Fluids/FluidDrawRegion.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Rururuvo {

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;

namespace {

constexpr float kObjectLineWidth = 0.2f;
// Index into mEffectTextures; the glow is skipped when that list is too short.
constexpr int kCoalGlowTexture = 49;

void setNormalBlending()
{
    Blending::premultiplied();
}

void setAdditiveBlending()
{
    Blending::additive();
}

// Adds to the current matrix, so shifts accumulate over a frame; a positive value brings what
// follows nearer.
void moveDepth(float d)
{
    glTranslatef(0.0f, 0.0f, d);
}

void startSection(SpriteBatch* batch)
{
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
}

int clampByte(int value)
{
    return std::min(255, std::max(0, value));
}

// Wraps a method in the callback type the fluids expect. Only a plain World pointer goes in, so
// the World has to outlive the use of the callback.
template <typename Callback>
SharedPtr<Torvane::Callback> memberCallback(World* world, Callback method)
{
    return Torvane::static_pointer_cast<Torvane::Callback>(
        SharedPtr<Torvane::MemberCallback<World>>(new Torvane::MemberCallback<World>(world, method)));
}

// The exact pair (-1, -1) stands for no room; a position with just one coordinate at -1 still
// counts as a room.
bool hasRoom(const Vector2& room)
{
    return !(room.x == -1.0f && room.y == -1.0f);
}

// Cell rows looked at together when finding where the background shows, and
// the most rectangles worth drawing it through one at a time.
constexpr int kBackgroundBand = 4;
constexpr size_t kMaxBackgroundRects = 48;

// The same pixels as the rectangles, in rectangles that do not overlap, so
// that no pixel is blended twice: cut into rows at every top and bottom edge,
// each row's spans joined, equal rows after one another joined again.
std::vector<PixelRect> disjointRects(const std::vector<PixelRect>& rects)
{
    // Two 10 by 10 squares at (0, 0) and (5, 5) have edges 0, 5, 10 and 15 and come out as three
    // rectangles: x 0 to 10 in the first row, 0 to 15 in the second and 5 to 15 in the third.
    std::vector<int> edges;
    for (const PixelRect& r : rects) {
        edges.push_back(r.y);
        edges.push_back(r.y + r.height);
    }
    // With the edges sorted and unique, each row has some height and a rectangle covers a row
    // fully or not at all, which the test below relies on.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<PixelRect> out;
    std::vector<std::pair<int, int>> spans;
    std::vector<std::pair<int, int>> open;
    int openFrom = 0;
    // Emits the open spans as rectangles ending at y; with no open spans it adds nothing, as on
    // the first call.
    auto close = [&](int y) {
        for (const auto& span : open)
            out.push_back(PixelRect{span.first, openFrom, span.second - span.first, y - openFrom});
    };
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int y0 = edges[i];
        const int y1 = edges[i + 1];
        spans.clear();
        for (const PixelRect& r : rects)
            if (r.y <= y0 && r.y + r.height >= y1)
                spans.emplace_back(r.x, r.x + r.width);
        // Sorting by left edge lets one pass join overlapping and touching spans. The joined spans
        // are written into the front of the same vector, where kept does not overtake the span
        // being read.
        std::sort(spans.begin(), spans.end());
        size_t kept = 0;
        for (const auto& span : spans) {
            if (kept > 0 && span.first <= spans[kept - 1].second)
                spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
            else
                spans[kept++] = span;
        }
        spans.resize(kept);
        // Rows with the same spans extend the open rectangles. An empty row differs too, so a
        // vertical gap closes them.
        if (spans != open) {
            close(y0);
            open = spans;
            openFrom = y0;
        }
    }
    // The last spans have no following row to close them.
    if (!edges.empty())
        close(edges.back());
    return out;
}

// The window rectangles, none overlapping, where the background quad behind
// the terrain can show: outside the terrain grid and over every cell the
// terrain leaves open.
// The terrain covers each cell of a drawn material with a whole-cell quad at a
// nearer depth, so everywhere else the background fails the depth test. False
// when the rectangles would be too many (or the grid is not there): then the
// quad is drawn whole.
bool openBackgroundRects(const World& world, const Vector2& cameraPosition, const Vector2& cameraSize,
                         std::vector<PixelRect>& rects)
{
    // Callers may use the list only after a true result, as a false one can leave it partly
    // filled. True with an empty list means that no background shows. The fill buffers are
    // required because without them the terrain is not drawn and hides nothing.
    rects.clear();
    if (!world.mGrid || !world.mMaterialGrid || !world.mFillBuffers || !(cameraSize.x > 0.0f) ||
        !(cameraSize.y > 0.0f))
        return false;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[2] <= 0 || view[3] <= 0)
        return false;
    const Grid& grid = *world.mGrid;
    const int columns = std::min(grid.columns, world.mMaterialGrid->width);
    const int rows = std::min(grid.rows, world.mMaterialGrid->height);
    if (columns <= 0 || rows <= 0 || !(grid.absCellSize.x > 0.0f) || !(grid.absCellSize.y > 0.0f))
        return false;
    const size_t textures = world.mGroundTextures.size();
    // Has to agree with the materials _drawGridBlocks fills: one without a slot in mGroundTextures
    // is skipped there and so leaves its cell open here.
    auto open = [&](int x, int y) {
        const int m = world.mMaterialGrid->data[x + world.mMaterialGrid->width * y].material;
        return m < RururuvoConstants::MT_DIRT || m > RururuvoConstants::MT_ROCK_SHADOW ||
               textures < static_cast<size_t>(m);
    };

    // The camera position is the middle of the view. World y grows upwards while grid rows count
    // downwards from the origin, so top is the larger y but belongs to the smaller row.
    const double left = static_cast<double>(cameraPosition.x) - cameraSize.x / 2.0;
    const double bottom = static_cast<double>(cameraPosition.y) - cameraSize.y / 2.0;
    const double right = left + cameraSize.x;
    const double top = bottom + cameraSize.y;
    const double sx = view[2] / static_cast<double>(cameraSize.x);
    const double sy = view[3] / static_cast<double>(cameraSize.y);
    // World x0..x1, y0..y1 (any order) in the window, grown by a pixel for
    // the rasteriser's rounding at shared edges.
    auto add = [&](double x0, double y0, double x1, double y1) {
        // With 10 pixels per unit and the viewport at 0, a span from 10.25 to 20 units right of
        // the view's left edge becomes 102.5 to 200 and, after rounding and growing, 101 to 201.
        const double wx0 = std::floor(view[0] + (std::min(x0, x1) - left) * sx) - 1.0;
        const double wx1 = std::ceil(view[0] + (std::max(x0, x1) - left) * sx) + 1.0;
        const double wy0 = std::floor(view[1] + (std::min(y0, y1) - bottom) * sy) - 1.0;
        const double wy1 = std::ceil(view[1] + (std::max(y0, y1) - bottom) * sy) + 1.0;
        // Cut to the viewport; what ends up without area is dropped.
        const double cx0 = std::max(wx0, static_cast<double>(view[0]));
        const double cy0 = std::max(wy0, static_cast<double>(view[1]));
        const double cx1 = std::min(wx1, static_cast<double>(view[0]) + view[2]);
        const double cy1 = std::min(wy1, static_cast<double>(view[1]) + view[3]);
        if (cx1 > cx0 && cy1 > cy0)
            rects.push_back(PixelRect{static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0),
                                      static_cast<int>(cy1 - cy0)});
    };

    const double cellW = grid.absCellSize.x;
    const double cellH = grid.absCellSize.y;
    const double gx0 = grid.origin.x;
    const double gx1 = gx0 + cellW * columns;
    const double gyTop = grid.origin.y;
    const double gyBottom = gyTop - cellH * rows;
    // Beyond the grid nothing covers the background.
    if (left < gx0)
        add(left, bottom, gx0, top);
    if (right > gx1)
        add(gx1, bottom, right, top);
    if (top > gyTop)
        add(gx0, gyTop, gx1, top);
    if (bottom < gyBottom)
        add(gx0, bottom, gx1, gyBottom);

    // One extra cell on each side allows for rounding at the view's border before the range is
    // clamped to the grid.
    const int firstColumn = std::max(0, static_cast<int>(std::floor((left - gx0) / cellW)) - 1);
    const int lastColumn = std::min(columns - 1, static_cast<int>(std::floor((right - gx0) / cellW)) + 1);
    const int firstRow = std::max(0, static_cast<int>(std::floor((gyTop - top) / cellH)) - 1);
    const int lastRow = std::min(rows - 1, static_cast<int>(std::floor((gyTop - bottom) / cellH)) + 1);
    // Runs of open columns per band; a band with the runs of the one above
    // lengthens its rectangles instead of adding new ones.
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> previousRuns;
    int previousFirstRow = 0;
    auto flush = [&](int bandEnd) {
        // Both the last column of a run and bandEnd are inclusive, hence the added one when they
        // become edges.
        for (const auto& run : previousRuns)
            add(gx0 + cellW * run.first, gyTop - cellH * previousFirstRow, gx0 + cellW * (run.second + 1),
                gyTop - cellH * (bandEnd + 1));
    };
    int previousEnd = firstRow - 1;
    for (int band = firstRow; band <= lastRow && firstColumn <= lastColumn; band += kBackgroundBand) {
        const int bandEnd = std::min(lastRow, band + kBackgroundBand - 1);
        runs.clear();
        int start = -1;
        for (int x = firstColumn; x <= lastColumn; ++x) {
            bool any = false;
            // A column counts as open if one row of its band is. The rectangle may thus cover
            // closed cells too, which costs some fill but shows nothing, since the depth test
            // rejects the background there; missing an open cell would leave a hole.
            for (int y = band; y <= bandEnd && !any; ++y)
                any = open(x, y);
            if (any && start < 0)
                start = x;
            if (!any && start >= 0) {
                runs.emplace_back(start, x - 1);
                start = -1;
            }
        }
        // A run that reaches the last column has no closed column after it to end it.
        if (start >= 0)
            runs.emplace_back(start, lastColumn);
        if (runs != previousRuns) {
            // Writes out the earlier runs down to the previous band before the new ones replace
            // them; on the first change there are none.
            flush(previousEnd);
            previousRuns = runs;
            previousFirstRow = band;
        }
        previousEnd = bandEnd;
        // Counts rectangles before they are joined, to stop early on a very broken terrain.
        if (rects.size() > kMaxBackgroundRects)
            return false;
    }
    flush(previousEnd);
    rects = disjointRects(rects);
    // Counted again, because cutting overlapping rectangles into rows can leave more of them than
    // there were.
    return rects.size() <= kMaxBackgroundRects;
}

} // namespace

void World::_setFluidDrawCallbacks()
{
    if (!mFluids)
        return;
    // The callbacks get different data through their untyped parameter: the background one reads
    // Fluids::FluidDrawParameters, the two refraction ones a pointer to a SpriteBatch pointer. A
    // swapped assignment would compile and read the wrong type.
    mFluids->mBackgroundCallback = memberCallback(this, &World::_drawWaterBG);
    mFluids->mRefractionColorCallback = memberCallback(this, &World::_drawFluidRefractionColor);
    mFluids->mRefractionAlphaCallback = memberCallback(this, &World::_drawFluidRefractionAlpha);
    // The haze the two refraction callbacks draw lies beyond the fluid.
    mFluids->mCallbacksDrawBox = [this] { return _hazeDrawBox(); };
}

Torvane::AABB World::_hazeDrawBox() const
{
    Torvane::AABB box;
    // Without haze the box is returned as constructed, with nothing included.
    if (!mHazeParticles || mHazeParticles->mNumParticles <= 0)
        return box;
    // The colour callback draws each haze quad at twice its size, the alpha
    // one at its size; a quad turned any way stays within the circle through
    // its corners, around its draw position (the offset turned with it).
    constexpr float kLargestScale = 2.0f;
    const Torvane::ParticleSet& set = *mHazeParticles;
    for (int i = 0; i <= set.mHighestIndex && static_cast<size_t>(i) < set.mParticles.size(); ++i) {
        const Torvane::Particle& p = set.mParticles[static_cast<size_t>(i)];
        if (!p.mActive)
            continue;
        // A lifetime of exactly -1 takes the stored size; other particles ask the set for their
        // present size.
        const Vector2 size = p.mLifetime == -1.0f ? p.mSize : set.getParticleSize(i);
        // Half the quad's diagonal at double size, plus the offset's length: a size of (3, 4) with
        // an offset of length 1 gives 5 + 1 = 6.
        const float r = std::hypot(p.mOffset.x, p.mOffset.y) + 0.5f * kLargestScale * std::hypot(size.x, size.y);
        box.expandToInclude(Vector2(p.mPos.x - r, p.mPos.y - r));
        box.expandToInclude(Vector2(p.mPos.x + r, p.mPos.y + r));
    }
    return box;
}

// The flag bits select parts: 1 the terrain, 2 the fluids, 4 the objects and background particles,
// 8 the background with the grid sprites and effects, 16 the room, character and top particles.
// The larger depth shifts stand outside these tests so that the order of the parts holds whichever
// are chosen. The batch must already be started on entry, and it is started again on return.
void World::draw(SpriteBatch* batch, Vector2 cameraPosition, Vector2 cameraSize, int flags)
{
    const bool roomShown = mCharacter && hasRoom(mRoomPosition);
    const Color white = Color::White;

    // Sends out what the caller has queued before the matrix and depth state change under it.
    batch->flush();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    moveDepth(-2.8f);

    if (flags & 1) {
        startSection(batch);
        // The terrain alone (into another target) is drawn as it is.
        if (mTerrainLayerOn && (flags & 8))
            _drawGridLayered(batch, cameraPosition, cameraSize);
        else
            _drawGrid(batch, cameraPosition, cameraSize);
        batch->flush();
    }
    // The terrain sits at -2.8 and the background now at -3.0. The shifts up to the fluids add at
    // most 0.17, reaching -2.83, so all of that still lies behind the terrain; the 0.1 after the
    // fluids brings the rest in front of it.
    moveDepth(-0.2f);

    if (flags & 8) {
        // Most of the quad and of the overlay lie behind the terrain: both
        // are drawn only through the rectangles where they can show (the
        // overlay, though nearer than the quad, is still farther than the
        // terrain's cells).
        std::vector<PixelRect> rects;
        if (mBackgroundThroughOpenCells && openBackgroundRects(*this, cameraPosition, cameraSize, rects)) {
            // An empty list draws neither quad nor overlay, as the terrain covers the whole view.
            if (!rects.empty())
                glEnable(GL_SCISSOR_TEST);
            for (const PixelRect& rect : rects) {
                glScissor(rect.x, rect.y, rect.width, rect.height);
                startSection(batch);
                _drawBackgroundQuad(batch, mBackgroundTexture, cameraPosition, cameraSize);
                batch->flush();
            }
            moveDepth(0.01f);
            setAdditiveBlending();
            // A second pass, because the overlay adds to the finished quad and needs its own depth
            // and blending. As the rectangles do not overlap, no pixel receives the addition
            // twice.
            for (const PixelRect& rect : rects) {
                glScissor(rect.x, rect.y, rect.width, rect.height);
                startSection(batch);
                _drawBackgroundOverlay(batch, Color(96, 96, 96, 255));
                batch->flush();
            }
            if (!rects.empty())
                glDisable(GL_SCISSOR_TEST);
        } else {
            startSection(batch);
            _drawBackgroundQuad(batch, mBackgroundTexture, cameraPosition, cameraSize);
            batch->flush();
            startSection(batch);
            moveDepth(0.01f);
            setAdditiveBlending();
            _drawBackgroundOverlay(batch, Color(96, 96, 96, 255));
            batch->flush();
        }
    }
    moveDepth(0.05f);

    if (flags & 16) {
        startSection(batch);
        // The overlay may have left additive blending on.
        setNormalBlending();
        if (roomShown) {
            _drawRoom(batch, mRoomTexture, RururuvoConstants::WORLD_LAYER_PARTICLES, white);
            batch->flush();
            startSection(batch);
            moveDepth(0.01f);
            mCharacter->draw(batch, false, false);
        }
        batch->flush();
    }
    moveDepth(0.05f);

    if (flags & 4) {
        startSection(batch);
        for (InteractiveObject* object : mObjects)
            object->drawBackground(batch, false, kObjectLineWidth);
        if (mBackgroundParticles)
            mBackgroundParticles->drawParticles(*batch, mEffectTextures, white, RururuvoConstants::WORLD_LAYER_BG);
        batch->flush();
    }
    moveDepth(0.05f);

    // Runs the callbacks of _setFluidDrawCallbacks along the way, so background parts may be drawn
    // again from inside this call.
    if ((flags & 2) && mFluids)
        mFluids->draw(*batch, cameraPosition, cameraSize);
    moveDepth(0.1f);
    // Every part from here on lies nearer than all drawn before it, and each
    // nearer than the one before: the test would pass every fragment, so the
    // rasteriser is spared the depth reads and writes (the coal glows alone
    // cover the screen many times over).
    glDisable(GL_DEPTH_TEST);

    if (flags & 8) {
        // The blend mode is set again, since the fluids' drawing and its callbacks change state of
        // their own.
        setNormalBlending();
        startSection(batch);
        _drawGridSprites(batch);
        batch->flush();
        moveDepth(0.01f);
        startSection(batch);
        if (mEffectParticles)
            mEffectParticles->drawParticles(*batch, mEffectTextures, white, RururuvoConstants::WORLD_LAYER_PARTICLES);
        if (mWindRibbonsBack)
            mWindRibbonsBack->drawParticles(*batch, mWindRibbonTexture, white,
                                            RururuvoConstants::WORLD_LAYER_PARTICLES);
        batch->flush();
        if (flags & 4) {
            startSection(batch);
            moveDepth(0.01f);
            setNormalBlending();
            for (InteractiveObject* object : mObjects)
                object->draw(batch);
            batch->flush();
        }
    }
    moveDepth(0.25f);

    if (flags & 16) {
        startSection(batch);
        if (mTopParticles)
            mTopParticles->drawParticles(*batch, mEffectTextures, white,
                                         RururuvoConstants::WORLD_LAYER_TOP_PARTICLES);
        if (mWindRibbonsFront)
            mWindRibbonsFront->drawParticles(*batch, mWindRibbonTexture, white,
                                             RururuvoConstants::WORLD_LAYER_TOP_PARTICLES);
        batch->flush();
        if (roomShown) {
            startSection(batch);
            moveDepth(0.01f);
            _drawRoom(batch, mRoomOverlayTexture, RururuvoConstants::WORLD_LAYER_PARTICLES, white);
            batch->flush();
            startSection(batch);
            moveDepth(0.01f);
            mCharacter->drawProps(batch);
            batch->flush();
        }
    }
    moveDepth(0.05f);

    if (flags & 4) {
        startSection(batch);
        for (InteractiveObject* object : mObjects)
            object->drawForeground(batch, false, kObjectLineWidth);
        batch->flush();
    }

    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Puts back the blending, texturing and started batch that later drawing counts on, whichever
    // parts were drawn.
    setNormalBlending();
    GraphicsGL::setTextureEnabled(true);
    startSection(batch);
}

namespace {

struct BlockRange {
    int x0;
    int x1;
    int y0;
    int y1;
};

BlockRange visibleBlocks(const Grid& blocks, const Vector2& cameraPosition, const Vector2& cameraSize)
{
    // Takes the cells of two opposite corners of the view and sorts them per axis, so the result
    // holds whichever way the rows count. Both ends are inclusive, and _drawGridBlocks uses them
    // as indices without a further check.
    const GridCell first =
        blocks.getCellForPos(Vector2(cameraPosition.x - cameraSize.x / 2.0f, cameraPosition.y + cameraSize.y / 2.0f));
    const GridCell last =
        blocks.getCellForPos(Vector2(cameraPosition.x + cameraSize.x / 2.0f, cameraPosition.y - cameraSize.y / 2.0f));
    return BlockRange{std::min(first.x, last.x), std::max(first.x, last.x), std::min(first.y, last.y),
                      std::max(first.y, last.y)};
}

} // namespace

void World::_drawGrid(SpriteBatch*, const Vector2& cameraPosition, const Vector2& cameraSize)
{
    if (!mBlockGrid || !mFillBuffers || !mEdgeBuffers)
        return;
    // Terrain is drawn opaque; _endGridDraw turns normal blending back on.
    GraphicsGL::setBlending(false);
    const BlockRange r = visibleBlocks(*mBlockGrid, cameraPosition, cameraSize);
    _drawGridBlocks(r.x0, r.x1, r.y0, r.y1, false);
    _endGridDraw();
}

void World::_drawGridLayered(SpriteBatch*, const Vector2& cameraPosition, const Vector2& cameraSize)
{
    if (!mBlockGrid || !mFillBuffers || !mEdgeBuffers)
        return;
    GraphicsGL::setBlending(false);
    const BlockRange r = visibleBlocks(*mBlockGrid, cameraPosition, cameraSize);
    mTerrainTextureNames.clear();
    // Keeps one entry per ground texture, with 0 for an absent one, so that positions in the list
    // still match the materials.
    for (const SharedPtr<Texture>& texture : mGroundTextures)
        mTerrainTextureNames.push_back(texture ? texture->name_ : 0u);
    // The strips stay within the grid but for their outline's width: a cell
    // more all round.
    Torvane::AABB terrainBox;
    if (mGrid) {
        const Vector2 cell = mGrid->absCellSize;
        // For an origin of (0, 0), cells of side 1, 20 columns and 10 rows the box runs from (-1,
        // -11) to (21, 1). Without a grid it stays as constructed.
        terrainBox = Torvane::AABB(
            Vector2(mGrid->origin.x - cell.x, mGrid->origin.y - cell.y * static_cast<float>(mGrid->rows + 1)),
            Vector2(mGrid->origin.x + cell.x * static_cast<float>(mGrid->columns + 1), mGrid->origin.y + cell.y));
    }
    // Without a layer the strips are drawn straight, as _drawGrid does.
    if (!mTerrainLayer.draw(cameraPosition, cameraSize, terrainBox, mTerrainTextureNames,
                            [&](bool coverage) { _drawGridBlocks(r.x0, r.x1, r.y0, r.y1, coverage); }))
        _drawGridBlocks(r.x0, r.x1, r.y0, r.y1, false);
    _endGridDraw();
}

void World::_endGridDraw()
{
    // While a buffer is bound, OpenGL takes vertex pointers as offsets into it, so later drawing
    // from client memory would read the wrong data.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GraphicsGL::setTextureEnabled(true);
    setNormalBlending();
}

// Draws the blocks one material at a time, the outline strips of every block before the fills. At
// equal depth the later draw wins, so fills cover the inner part of the strips, across block
// borders too, and higher materials cover lower ones. With coverage set the same shapes are drawn
// in plain white without textures.
void World::_drawGridBlocks(int x0, int x1, int y0, int y1, bool coverage)
{
    const size_t stride = sizeof(Torvane::PositionTextureVert);
    const size_t edgeStride = sizeof(Torvane::PositionColorVert);

    for (int m = 1; m <= 4; ++m) {
        // Material m uses texture m - 1; without that slot neither its strips nor its fills are
        // drawn.
        if (mGroundTextures.size() < static_cast<size_t>(m))
            continue;

        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::disableTextureClientState();
        GraphicsGL::enableVertexClientState();
        if (coverage) {
            // The colour is undefined after a colour array: set again.
            GraphicsGL::disableColorClientState();
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            GraphicsGL::enableColorClientState();
        }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::map<int, VBOData>& edges = mEdgeBuffers->at(x, y);
                const auto edge = edges.find(m);
                if (edge == edges.end() || edge->second.vertexCount == 0)
                    continue;
                glBindBuffer(GL_ARRAY_BUFFER, edge->second.buffer);
                // With the buffer bound, these pointers are byte offsets: the position starts at 0
                // and the colour follows right after its Vector2.
                glVertexPointer(2, GL_FLOAT, static_cast<GLsizei>(edgeStride), nullptr);
                glColorPointer(4, GL_UNSIGNED_BYTE, static_cast<GLsizei>(edgeStride),
                               reinterpret_cast<const void*>(sizeof(Vector2)));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(edge->second.vertexCount));
            }
        }

        const SharedPtr<Texture>& texture = mGroundTextures[static_cast<size_t>(m - 1)];
        GraphicsGL::setTextureEnabled(!coverage);
        if (coverage) {
            GraphicsGL::disableTextureClientState();
        } else {
            GraphicsGL::enableTextureClientState();
            // The fill vertices carry texture coordinates and no colours, so the colour array must
            // be off and a constant white leaves the texture unchanged.
            GraphicsGL::disableColorClientState();
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::map<int, VBOData>& fills = mFillBuffers->at(x, y);
                const auto fill = fills.find(m);
                if (fill == fills.end() || fill->second.vertexCount == 0)
                    continue;
                // An absent texture binds name 0, so that the one from the previous material does
                // not stay in use.
                if (!coverage)
                    GraphicsGL::bindTexture(texture ? texture->name_ : 0u);
                glBindBuffer(GL_ARRAY_BUFFER, fill->second.buffer);
                glVertexPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), nullptr);
                glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(sizeof(Vector2)));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(fill->second.vertexCount));
            }
        }
    }
}

Color World::_coalGlowColor(float burnTime, bool greyPack)
{
    // Alpha falls as burnTime rises: 0 gives 256 - 217 = 39, 0.4 gives 256 - 221 = 35, and from
    // about 3.75 on it is 0.
    const int a = clampByte(256 - static_cast<int>(burnTime * 10.239997f + 217.6f));
    if (greyPack) {
        const int g = clampByte(static_cast<int>(0.9f * a));
        return Color(static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(a));
    }
    // Blends each channel nine tenths of the way to alpha. An alpha of 39 gives red 255 - 194 =
    // 61, green 167 - 115 = 52 and blue 35.
    const int r = clampByte(255 + static_cast<int>(0.9f * static_cast<float>(a - 255)));
    const int g = clampByte(167 + static_cast<int>(0.9f * static_cast<float>(a - 167)));
    const int b = clampByte(static_cast<int>(0.9f * static_cast<float>(a)));
    return Color(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
}

void World::_drawGridSprites(SpriteBatch* batch)
{
    const int layer = RururuvoConstants::WORLD_LAYER_TOP_PARTICLES;
    for (const auto& entry : mAlgaeDots) {
        const AlgaeDot& dot = entry.second;
        // A dot made while no textures were loaded still has an index, so the range is tested
        // here.
        if (dot.textureIndex < 0 || static_cast<size_t>(dot.textureIndex) >= mAlgaeTextures.size())
            continue;
        batch->drawQuad(layer, mAlgaeTextures[static_cast<size_t>(dot.textureIndex)], dot.position, dot.angle,
                        dot.size, Color::White, Torvane::VCBM_MODULATE);
    }
    for (const auto& entry : mCoalDots) {
        const CoalDot& dot = entry.second;
        if (dot.textureIndex < 0 || static_cast<size_t>(dot.textureIndex) >= mCoalTextures.size())
            continue;
        batch->drawQuad(layer, mCoalTextures[static_cast<size_t>(dot.textureIndex)], dot.position, dot.angle, dot.size,
                        dot.color, Torvane::VCBM_MODULATE);
    }
    if (mEffectTextures.size() <= static_cast<size_t>(kCoalGlowTexture))
        return;
    const bool greyPack = GameSettings::currentLevelPackName == "LP_DRASKEL";
    const SharedPtr<Texture>& glow = mEffectTextures[kCoalGlowTexture];
    // A second pass over the coal queues the glows after every coal quad of the same layer.
    for (const auto& entry : mCoalDots) {
        const CoalDot& dot = entry.second;
        if (!dot.hasHaze)
            continue;
        // The glow is three times the dot's size and centred lower: for a side of 2 it is 6 wide
        // and sits 1.5 below the dot.
        batch->drawQuad(layer, glow, Vector2(dot.position.x, dot.position.y - 0.75f * dot.size.y), dot.angle,
                        dot.size * 3.0f, _coalGlowColor(dot.glow, greyPack), Torvane::VCBM_MODULATE);
    }
}

void World::_drawBackgroundQuad(SpriteBatch* batch, const SharedPtr<Texture>& texture, const Vector2& cameraPosition,
                                const Vector2& cameraSize)
{
    if (!texture)
        return;
    const float k = mParallaxFactor;
    const Vector2 minUV = texture->minUV_;
    const Vector2 span = texture->maxUV_ - texture->minUV_;
    // The rectangle holds a start and an extent. A camera at 0 shows the middle of the texture;
    // moving scrolls it at 0.7 of the view's own scale, so the background lags behind. With k =
    // 0.01, a width of 40 and a position of 10, the start is 0.5 + 0.07 - 0.2 = 0.37 and the
    // extent 0.4, both as fractions of the texture's span.
    const Torvane::Rect uv(minUV.x + span.x * (0.5f + 0.7f * k * cameraPosition.x - 0.5f * k * cameraSize.x),
                           minUV.y + span.y * (0.5f + 0.7f * k * cameraPosition.y - 0.5f * k * cameraSize.y),
                           span.x * k * cameraSize.x, span.y * k * cameraSize.y);
    batch->drawQuad(RururuvoConstants::WORLD_LAYER_BG, texture, cameraPosition, 0.0f, cameraSize, uv, Color::White,
                    Torvane::VCBM_MODULATE);
}

void World::_drawRoom(SpriteBatch* batch, const SharedPtr<Texture>& texture, int layer, const Color& color)
{
    // A room texture is only there once the level's second load stage has run.
    if (texture)
        batch->drawQuad(layer, texture, mRoomPosition, 0.0f, mRoomSize, color, Torvane::VCBM_MODULATE);
}

Torvane::Rect World::_overlayTextureRect() const
{
    // Slides sideways with the level time, by -0.35 after 100 units. Starting at 1 with a height
    // of -1 flips the image vertically.
    return Torvane::Rect(-0.0035f * mLevelTime, 1.0f, 1.0f, -1.0f);
}

void World::_drawBackgroundOverlay(SpriteBatch* batch, const Color& color)
{
    const SharedPtr<Texture>& texture = mBackgroundOverlayTexture;
    // The width is divided by below, so a texture without one is skipped.
    if (!texture || texture->contentSize_.x <= 0.0f)
        return;
    const float w = mWorldBounds.Max.x - mWorldBounds.Min.x;
    // Height that keeps the image's proportions over the full world width. The quad is twice as
    // tall and centred h below the top, so its upper edge meets the world's: width 100 and content
    // 200 by 100 give h = 50 and a quad reaching 100 down.
    const float h = w * (texture->contentSize_.y / texture->contentSize_.x);
    batch->drawQuad(RururuvoConstants::WORLD_LAYER_BG, texture, Vector2(mWorldBounds.Min.x + w / 2.0f, mWorldBounds.Max.y - h),
                    0.0f, Vector2(w, 2.0f * h), _overlayTextureRect(), color, Torvane::VCBM_MODULATE);
}

// Draws what is seen through the water: its own background, the overlay at full strength, object
// backgrounds and a darkened room with the character. The flushes keep the additive overlay apart
// from the normally blended quads around it. The last quads stay queued in the batch.
void World::_drawWaterBG(void* parameters)
{
    const Fluids::FluidDrawParameters& p = *static_cast<Fluids::FluidDrawParameters*>(parameters);
    SpriteBatch* batch = p.batch;
    _drawBackgroundQuad(batch, mWaterBackgroundTexture, p.cameraPosition, p.cameraSize);
    batch->flush();
    startSection(batch);
    setAdditiveBlending();
    _drawBackgroundOverlay(batch, Color::White);
    batch->flush();
    startSection(batch);
    setNormalBlending();
    for (InteractiveObject* object : mObjects)
        object->drawBackground(batch, false, kObjectLineWidth);
    if (mCharacter && hasRoom(mRoomPosition)) {
        _drawRoom(batch, mRoomTexture, RururuvoConstants::WORLD_LAYER_BG, Color(65, 65, 65, 255));
        mCharacter->draw(batch, true, false);
    }
}

void World::_drawFluidRefractionColor(void* parameters)
{
    SpriteBatch* batch = *static_cast<SpriteBatch**>(parameters);
    if (!mHazeParticles)
        return;
    const SharedPtr<Texture> haze = Torvane::TextureManager::getManager()->getTexture(
        "/Textures/coal_haze.png", SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    // The scale of 2 is the one kLargestScale in _hazeDrawBox stands for; a larger one here must
    // be raised there too, or haze would reach past the box given to the fluids.
    mHazeParticles->drawParticles(*batch, haze, Color::White, 3, 2.0f, true);
}

void World::_drawFluidRefractionAlpha(void* parameters)
{
    SpriteBatch* batch = *static_cast<SpriteBatch**>(parameters);
    if (!mHazeParticles)
        return;
    const SharedPtr<Texture> haze = Torvane::TextureManager::getManager()->getTexture(
        "/Textures/coal_haze.png", SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    // Same particles as in the colour callback, but at their own size and in a very faint colour.
    mHazeParticles->drawParticles(*batch, haze, Color(10, 10, 10, 10), 3, 1.0f, true);
}

} // namespace Rururuvo
