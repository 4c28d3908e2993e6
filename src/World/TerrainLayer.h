#pragma once

#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "World/TerrainLayerSchedule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Torvane {
class RenderTexture2D;
}

namespace Rururuvo {

// The terrain of one view kept in a texture of the viewport's size, so that a
// frame copies it in one quad instead of texturing every terrain triangle
// again. A view is drawn straight while it moves and for the first frames of
// a rest (TerrainLayerSchedule says how many); once it has rested that long
// only what went stale is drawn into it again: all of it after a move or a
// change of viewport or ground textures, else the box of the blocks rebuilt.
// The copy is exact: texels map one to one onto pixels; open ones are
// discarded, depth and all.
class TerrainLayer {
public:
    TerrainLayer();
    ~TerrainLayer();
    TerrainLayer(const TerrainLayer&) = delete;
    TerrainLayer& operator=(const TerrainLayer&) = delete;

    void invalidateAll() { mAllStale = true; }
    // A box in world units whose pixels may have changed.
    void invalidate(const Torvane::AABB& box);
    // The GL objects went with a lost context: forgets them without GL calls.
    void forget();

    // Draws the terrain of the view into the bound frame buffer's viewport,
    // at the depth of the current matrices; the terrain lies inside
    // `terrainBox` (world units; invalid: nowhere). `drawTerrain(false)` draws the
    // terrain as it is to look; `drawTerrain(true)` draws the same geometry
    // untextured in the current colour, to mark which pixels it covers. False
    // (nothing drawn) when no layer can be made or the view has not rested
    // long enough: the caller draws.
    bool draw(const Torvane::Vector2& cameraPosition, const Torvane::Vector2& cameraSize,
              const Torvane::AABB& terrainBox, const std::vector<uint32_t>& textures, const std::function<void(bool coverage)>& drawTerrain);
    // Whether the last draw copied the terrain from the layer.
    bool lastDrawLayered() const { return mLastDrawLayered; }

private:
    std::unique_ptr<Torvane::RenderTexture2D> mTarget;
    // The viewport the target was made for, in pixels.
    int mWidth = 0;
    int mHeight = 0;
    Torvane::Vector2 mCameraPosition;
    Torvane::Vector2 mCameraSize;
    std::vector<uint32_t> mTextures;
    TerrainLayerSchedule mSchedule;
    bool mAllStale = true;
    Torvane::AABB mStale;
    bool mLastDrawLayered = false;

    bool _make(int width, int height);
    void _release();
    bool _draw(const Torvane::Vector2& cameraPosition, const Torvane::Vector2& cameraSize,
               const Torvane::AABB& terrainBox, const std::vector<uint32_t>& textures,
               const std::function<void(bool coverage)>& drawTerrain);
    void _redraw(int left, int bottom, int width, int height, const std::function<void(bool)>& drawTerrain);
};

} // namespace Rururuvo
