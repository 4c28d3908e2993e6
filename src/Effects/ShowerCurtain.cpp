/*
 * Simulates a cloth as a grid of points stored row by row and draws it as one shaded triangle
 * strip. Once init has made the grid, each update runs sub-steps that add gravity, shorten
 * overstretched links, damp the implied velocity and then integrate. Touches shift old positions
 * and so act through the next update, while moving the top row drags the rest along through the
 * links. Drawing rebuilds the mesh from the present positions, with greys taken from the distances
 * between neighbours. Simulation, lighting and mesh share the same point order, so it must change
 * in all of them together.
 */
#include "Effects/ShowerCurtain.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Assert.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cmath>

using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::Particle;
using Torvane::ParticleSet;
using Torvane::PositionTextureColorVert;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

constexpr float kLimitStrength = 0.5f;
constexpr float kDiagonalStrength = 0.05f;
constexpr float kDragFactor = 0.8f;
constexpr float kDragRadius = 0.2f;
constexpr float kDragMinimumWeight = 0.3f;
constexpr float kDarkestStretch = 0.6f;

const Particle& pointAt(const ParticleSet& points, int across, int column, int row)
{
    return points.mParticles[static_cast<size_t>(row * across + column)];
}

// Pulls a stretched pair back towards its rest length; a pair closer than
// that is left alone so the cloth may fold.
void relax(Particle& p, Particle& q, float restLength, float strength, bool movesP)
{
    Vector2 d = q.mPos - p.mPos;
    const float length = d.length();
    if (length > 1e-8f)
        d = d / length;
    if (!(length > restLength))
        return;
    // At strength 0.5 each end takes half the excess: with length 60 and rest length 50, both move
    // 5 and the gap is 50. If p must stay, only q moves and the gap is 55, left for later passes
    // to narrow.
    const Vector2 correction = d * (length - restLength) * strength;
    if (movesP)
        p.mPos += correction;
    q.mPos -= correction;
}

// Distance to a neighbour as a share of the rest length, 1 without one.
float stretch(const Particle& p, const Particle* neighbour, float restLength)
{
    // Counting a missing neighbour as full length keeps the cloth's borders from darkening for
    // lack of one.
    if (!neighbour)
        return 1.0f;
    const float f = p.mPos.distance(neighbour->mPos) / restLength;
    return std::min(std::max(f, kDarkestStretch), 1.0f);
}

} // namespace

ShowerCurtain::ShowerCurtain()
    : mSize(0.0f, 0.0f), mCellSize(0.0f, 0.0f), mTextureRepeat(10.0f), mPointsAcross(5), mPointsDown(7),
      mPoints(new ParticleSet()), mGravity(1200.0f), mSidewaysGravityRatio(0.0f), mVelocityRetention(0.9f),
      mConstraintPasses(3), mSubSteps(6), mVertexCount(0)
{
}

ShowerCurtain::~ShowerCurtain()
{
    Torvane::ValueTweaker::removeMappingsForOwner(this);
}

void ShowerCurtain::init(float width, float height, int columns, int rows, const Vector2& topLeft, float mass,
                         float spacing)
{
    // Both counts are divisors of the cell size below, so neither may be zero.
    TORVANE_ASSERT("src/Effects/ShowerCurtain", columns >= 1 && rows >= 1);
    mGravity *= Torvane::ScreenCoord::sResConvert.y;
    mSize = Vector2(width, height);
    mPointsAcross = columns + 1;
    mPointsDown = rows + 1;
    mCellSize = Vector2(width / static_cast<float>(columns), height / static_cast<float>(rows));

    mPoints.reset(new ParticleSet(static_cast<unsigned int>(mPointsAcross * mPointsDown)));
    for (int r = 0; r < mPointsDown; ++r) {
        for (int c = 0; c < mPointsAcross; ++c) {
            // Spacing scales only the horizontal placing, while the rest length stays a full cell.
            // With cells 50 wide and a spacing of 0.6 the points start 30 apart, which leaves
            // slack for folds.
            const Vector2 position(topLeft.x + static_cast<float>(c) * spacing * mCellSize.x,
                                   topLeft.y + static_cast<float>(r) * mCellSize.y);
            int index = -1;
            mPoints->addParticle(r == 0 ? 0.0f : mass, position, 0.0f, Vector2(5.0f, 5.0f), index);
        }
    }

    // A grid of 4 by 6 cells has 5 by 7 points and needs 12 x 6 = 72 vertices.
    mVertexCount = (mPointsAcross * 2 + 2) * (mPointsDown - 1);
    mVertices.reset(new PositionTextureColorVert[static_cast<size_t>(mVertexCount)]);
}

void ShowerCurtain::setTexture(Torvane::SharedPtr<Torvane::Texture> texture)
{
    mTexture = texture;
}

void ShowerCurtain::setTopLeftPosition(const Vector2& topLeft, float spacing)
{
    if (!_isBuilt())
        return;
    for (int c = 0; c < mPointsAcross; ++c) {
        Particle& p = point(c, 0);
        p.mPos = Vector2(topLeft.x + static_cast<float>(c) * spacing * mCellSize.x, topLeft.y);
        p.mOldPos = p.mPos;
    }
}

void ShowerCurtain::update(float dt)
{
    if (!_isBuilt())
        return;
    // The whole dt goes to every sub-step, so a change of mSubSteps alters the motion itself and
    // not just its precision.
    for (int step = 0; step < mSubSteps; ++step) {
        _applySpringForces();
        mPoints->updateParticles(dt);
    }
}

void ShowerCurtain::_applySpringForces()
{
    const Vector2 gravity(mGravity * mSidewaysGravityRatio, mGravity);
    for (Particle& p : mPoints->mParticles)
        p.mForce += gravity;

    const float diagonal = std::sqrt(mCellSize.x * mCellSize.x + mCellSize.y * mCellSize.y);
    const int lastColumn = mPointsAcross - 1;
    const int lastRow = mPointsDown - 1;
    // Shortening one link may stretch the next, so several passes are needed to spread a
    // correction. Each pair is met once per pass, because a point handles only its right, lower
    // and lower diagonal neighbours.
    for (int pass = 0; pass < mConstraintPasses; ++pass) {
        for (int r = 0; r < mPointsDown; ++r) {
            for (int c = 0; c < mPointsAcross; ++c) {
                Particle& p = point(c, r);
                // A point of the pinned row does not give way to the weight below it; the point
                // beneath takes the correction alone.
                const bool movesP = r != 0;
                if (c != lastColumn)
                    relax(p, point(c + 1, r), mCellSize.x, kLimitStrength, movesP);
                if (r == lastRow)
                    continue;
                relax(p, point(c, r + 1), mCellSize.y, kLimitStrength, movesP);
                // At strength 0.05 on both ends, a diagonal closes a tenth of its excess per
                // visit, which resists skewing only softly.
                if (c != lastColumn)
                    relax(p, point(c + 1, r + 1), diagonal, kDiagonalStrength, movesP);
                if (c != 0)
                    relax(p, point(c - 1, r + 1), diagonal, kDiagonalStrength, movesP);
            }
        }
    }

    // This follows the link passes because their corrections move mPos but not mOldPos and so
    // change the implied velocity, which is damped here as well. At 0.9, about 53% is left after
    // six sub-steps.
    for (Particle& p : mPoints->mParticles)
        p.mOldPos = p.mPos + (p.mOldPos - p.mPos) * mVelocityRetention;
}

void ShowerCurtain::handleTouchMoved(const Vector2& position, const Vector2& previousPosition)
{
    if (!_isBuilt() || mPointsDown < 2)
        return;
    const float width = mSize.x;
    const Vector2 delta = (position - previousPosition) * (kDragFactor / width);
    const float radius = kDragRadius * width;
    for (int r = 1; r < mPointsDown; ++r) {
        for (int c = 0; c < mPointsAcross; ++c) {
            Particle& p = point(c, r);
            const float distance = p.mPos.distance(position);
            if (!(distance <= radius))
                continue;
            const float weight = std::min(std::max(1.0f - distance / radius, kDragMinimumWeight), 1.0f);
            // The width cancels the division in delta. For a width of 200 the radius is 40, so a
            // point 10 from the finger has weight 0.75, and a finger move of 10 sets mOldPos back
            // by 10 x 0.8 x 0.75 = 6.
            p.mOldPos -= delta * weight * width;
        }
    }
}

Color ShowerCurtain::_getLightingForVert(int column, int row) const
{
    return clothLighting(*mPoints, mPointsAcross, mPointsDown, mCellSize, column, row);
}

void ShowerCurtain::buildVertices()
{
    if (!_isBuilt() || mPointsDown < 2)
        return;
    Torvane::Rect uv;
    if (mTexture) {
        uv.position = mTexture->minUV_;
        // With a repeat above 1, U runs past maxUV_, so the texture must wrap by repeating for the
        // pattern to tile.
        uv.size = Vector2(mTextureRepeat * (mTexture->maxUV_.x - mTexture->minUV_.x),
                          mTexture->maxUV_.y - mTexture->minUV_.y);
    }
    writeClothStrip(*mPoints, mPointsAcross, mPointsDown, mCellSize, uv, mVertices.get());
}

void ShowerCurtain::draw(Torvane::SpriteBatch* /*batch*/)
{
    if (!_isBuilt() || !mTexture || mVertexCount == 0)
        return;
    buildVertices();

    // GL reads these arrays from client memory, so they must stay in place until glDrawArrays has
    // run.
    const PositionTextureColorVert* verts = mVertices.get();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(mTexture->name_);
    glVertexPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].uv);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTextureColorVert), &verts[0].color);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    GraphicsGL::enableColorClientState();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, mVertexCount);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableTextureClientState();
    GraphicsGL::disableColorClientState();
}

Particle& ShowerCurtain::point(int column, int row)
{
    return mPoints->mParticles[static_cast<size_t>(row * mPointsAcross + column)];
}

bool ShowerCurtain::_isBuilt() const
{
    // mPoints can be dereferenced unchecked: the constructor creates a set and init only swaps in
    // another.
    return mPoints->mParticles.size() == static_cast<size_t>(mPointsAcross * mPointsDown) && mVertices;
}

Color clothLighting(const ParticleSet& points, int across, int down, const Vector2& cellSize, int column, int row)
{
    const Particle& p = pointAt(points, across, column, row);
    const float right = stretch(p, column + 1 < across ? &pointAt(points, across, column + 1, row) : nullptr,
                                cellSize.x);
    const float left = stretch(p, column > 0 ? &pointAt(points, across, column - 1, row) : nullptr, cellSize.x);
    const float up = stretch(p, row > 0 ? &pointAt(points, across, column, row - 1) : nullptr, cellSize.y);
    const float below = stretch(p, row + 1 < down ? &pointAt(points, across, column, row + 1) : nullptr,
                                cellSize.y);
    // The factor is 255 / 4, so four full shares give 255. One neighbour at 0.8 and three at 1
    // give 3.8 x 63.75 = 242.25, cut to 242.
    const int grey = std::min(std::max(static_cast<int>((right + left + up + below) * 63.75f), 0), 255);
    const auto g = static_cast<uint8_t>(grey);
    return Color(g, g, g, 255);
}

void writeClothStrip(const ParticleSet& points, int across, int down, const Vector2& cellSize,
                     const Torvane::Rect& uv, PositionTextureColorVert* out)
{
    auto vertex = [&](int column, int row) {
        PositionTextureColorVert v;
        v.position = pointAt(points, across, column, row).mPos;
        // These divisions need at least 2 points in each direction.
        v.uv = Vector2(uv.position.x + static_cast<float>(column) / static_cast<float>(across - 1) * uv.size.x,
                       uv.position.y + static_cast<float>(row) / static_cast<float>(down - 1) * uv.size.y);
        v.color = clothLighting(points, across, down, cellSize, column, row);
        return v;
    };
    // A band's 2 x across + 2 vertices are an even number, so every band starts with the same
    // winding.
    int n = 0;
    for (int r = 0; r + 1 < down; ++r) {
        for (int c = 0; c < across; ++c) {
            const PositionTextureColorVert a = vertex(c, r);
            out[n++] = a;
            if (c == 0)
                out[n++] = a;
            const PositionTextureColorVert b = vertex(c, r + 1);
            out[n++] = b;
            if (c == across - 1)
                out[n++] = b;
        }
    }
}

} // namespace Rururuvo
