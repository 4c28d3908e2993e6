#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/VertexTypes.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <memory>

namespace Torvane {
class SpriteBatch;
}

namespace Rururuvo {

// A hanging cloth: a grid of points pinned along its top row, pulled down by
// gravity, held together by limits that only ever pull (never push, so the
// cloth folds and bunches), shaded by how far each patch is stretched and
// pushed about by a dragging finger. Positions are screen points, y down.
class ShowerCurtain {
public:
    ShowerCurtain();
    ~ShowerCurtain();
    ShowerCurtain(const ShowerCurtain&) = delete;
    ShowerCurtain& operator=(const ShowerCurtain&) = delete;

    // Builds a grid of columns x rows cells (both at least 1), its top row
    // pinned at topLeft with the points `spacing` cell widths apart. A second
    // call builds a new grid in place of the old one.
    void init(float width, float height, int columns, int rows, const Torvane::Vector2& topLeft, float mass,
              float spacing);
    void setTexture(Torvane::SharedPtr<Torvane::Texture> texture);
    // Places the pinned row without giving it any velocity.
    void setTopLeftPosition(const Torvane::Vector2& topLeft, float spacing);
    void update(float dt);
    // Drags the cloth along a finger's motion.
    void handleTouchMoved(const Torvane::Vector2& position, const Torvane::Vector2& previousPosition);
    // Draws at once with GL, outside any batch: the owner flushes its own
    // batch before or after as its layering needs.
    void draw(Torvane::SpriteBatch* batch);

    // Writes the mesh of the current point positions into the vertex array.
    void buildVertices();

    int getVertexCount() const { return mVertexCount; }
    const Torvane::PositionTextureColorVert* getVertices() const { return mVertices.get(); }
    // Point of a grid column and row; rows count from the pinned one.
    Torvane::Particle& point(int column, int row);

    Torvane::Vector2 mSize;
    Torvane::Vector2 mCellSize;
    // Times the texture's U range is laid across the width.
    float mTextureRepeat;
    int mPointsAcross;
    int mPointsDown;
    std::unique_ptr<Torvane::ParticleSet> mPoints;
    float mGravity;
    // Horizontal force per sub-step as a share of the gravity.
    float mSidewaysGravityRatio;
    // Share of the implied velocity a point keeps after each sub-step.
    float mVelocityRetention;
    Torvane::SharedPtr<Torvane::Texture> mTexture;
    int mConstraintPasses;
    int mSubSteps;
    int mVertexCount;
    std::unique_ptr<Torvane::PositionTextureColorVert[]> mVertices;

private:
    void _applySpringForces();
    Torvane::Color _getLightingForVert(int column, int row) const;
    bool _isBuilt() const;
};

// The grey of cloth point (column, row) of a grid of across x down points
// stored row by row: 255 where the cloth is at its rest lengths or
// stretched, down to 153 where every neighbour is at 0.6 of its rest length
// or closer.
Torvane::Color clothLighting(const Torvane::ParticleSet& points, int across, int down,
                             const Torvane::Vector2& cellSize, int column, int row);

// Writes the cloth of across x down points as one triangle strip of
// (across x 2 + 2) x (down - 1) vertices: each band of cells from the left,
// its ends doubled so the bands join through degenerate triangles. uv holds
// the lowest texture coordinates and the spans laid over the whole cloth.
void writeClothStrip(const Torvane::ParticleSet& points, int across, int down, const Torvane::Vector2& cellSize,
                     const Torvane::Rect& uv, Torvane::PositionTextureColorVert* out);

} // namespace Rururuvo
