/*
 * Builds a level's terrain from an image: the texture is fetched, its pixels arrive in a callback,
 * and that callback creates the grids, the fluid system and the contents of each cell. Each pixel
 * is matched to a palette index, which becomes a material, a room marker or a fluid seed. A
 * missing or short image ends in the same callback, which marks the load as failed and reports it.
 * Grids and fluids are made before the cell loop because that loop writes to them, and the level's
 * meta file is loaded last.
 */
#include "World/World.h"

#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Color;
using Torvane::Vector2;

namespace {

const char* const kChannel = "World";

// The strip walker's pools start at one entry per cell of a block.
constexpr int kStripPoolStartSize = 1 << (2 * RururuvoConstants::VIS_BLOCK_SHIFT_SIZE);

// Palette indices 8 to 12 seed these fluid kinds.
constexpr int kSeedKinds[5] = {
    RururuvoConstants::FT_CONTAMINATED_WATER, RururuvoConstants::FT_WATER, RururuvoConstants::FT_LAVA,
    RururuvoConstants::FT_STEAM, RururuvoConstants::FT_MUD,
};

} // namespace

void World::createGridFromFile(const std::string& path)
{
    Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
        path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_EXACT_NAME, false);
    if (!texture) {
        Torvane::Texture::GetDataCallbackParameters none{nullptr, Torvane::SharedPtr<std::vector<Color>>()};
        createGridFromFileDataCallback(&none);
        return;
    }
    texture->getData(Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<World>>(
        new Torvane::MemberCallback<World>(this, &World::createGridFromFileDataCallback))));
}

void World::createGridFromFileDataCallback(void* parameters)
{
    const auto& answer = *static_cast<Torvane::Texture::GetDataCallbackParameters*>(parameters);
    const Torvane::Texture* texture = answer.texture;
    const int width = texture ? static_cast<int>(texture->contentSize_.x) : 0;
    const int height = texture ? static_cast<int>(texture->contentSize_.y) : 0;
    // Stored rows can be longer than the visible image, so pixels are addressed by stride. A 100 x
    // 50 image in a texture 128 wide needs at least 6400 colours, and its pixel (3, 2) is at 3 + 2
    // * 128 = 259.
    const int stride = texture ? static_cast<int>(texture->width_) : 0;
    const std::vector<Color>* pixels = answer.data.get();
    if (!pixels || width <= 0 || height <= 0 || stride < width ||
        pixels->size() < static_cast<size_t>(stride) * static_cast<size_t>(height)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "terrain image '%s' could not be read; the level has no terrain\n",
                                mLevelImagePath.c_str());
        mLoadFailed = true;
        _reportLoaded();
        return;
    }

    const int columns = std::min(width + 10, mCellsAcrossScreen + 10);
    const int rows = height + 16;
    // The grid has five border columns on each side, and a wide image is cropped around its
    // middle. With 160 cells across the screen, a width of 200 gives 170 columns and an offset of
    // 15, so columns 0 to 169 read pixels 15 to 184. A width of 100 gives 110 columns and an
    // offset of -5.
    const int pixelOffset = width + 10 <= mCellsAcrossScreen + 10 ? -5 : (width - mCellsAcrossScreen) / 2 - 5;
    const float c = mCellSize;
    const Vector2 half(columns * c / 2.0f, rows * c / 2.0f);
    // The 16 extra rows all hang below the image: moving the centre down by 8 cells keeps the
    // image itself centred on y = 0.
    const Vector2 centre(0.0f, -8.0f * c);
    mWorldBounds = Torvane::AABB(centre - half, centre + half);

    const Vector2 origin(mWorldBounds.Min.x, mWorldBounds.Max.y);
    mGrid.reset(new Grid(origin, mWorldBounds.Max.x - mWorldBounds.Min.x, mWorldBounds.Min.y - mWorldBounds.Max.y,
                         columns, rows));
    mMaterialGrid.reset(new IndexGrid<MaterialInfo>(columns, rows));
    mStripIdGrid.reset(new IndexGrid<int>(columns, rows));
    if (mStripNodePool.empty()) {
        mStripNodePool.assign(kStripPoolStartSize, StripNode{GridCell(), GridCell(), 0, 2, false, false, Vector2(),
                                                             Vector2()});
        mStripPositions.assign(kStripPoolStartSize, Vector2());
    }

    const int shift = RururuvoConstants::VIS_BLOCK_SHIFT_SIZE;
    // The extra block covers a remainder: with a shift of 4, 170 columns need 11 blocks. For 160
    // columns the eleventh holds no cells, and the block loops skip it because they are cut at the
    // grid's edge.
    const int blockColumns = (columns >> shift) + 1;
    const int blockRows = (rows >> shift) + 1;
    const float blockSide = static_cast<float>(1 << shift) * std::abs(c);
    mBlockGrid.reset(new Grid(origin, blockSide * blockColumns, -blockSide * blockRows, blockColumns, blockRows));
    mDirtyBlocks.reset(new IndexGrid<int>(blockColumns, blockRows));
    mFillBuffers.reset(new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows));
    mEdgeBuffers.reset(new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows));

    mParallaxFactor = mParallaxScale.x;

    mFluids.reset(new Fluids(RururuvoConstants::NUM_PARTICLES, mWorldBounds));
    _setupFluidCollisions();

    int roomMarkers = 0;
    Vector2 roomFirst;
    Vector2 roomLast(0.0f, 0.0f);
    for (int y = 0; y < rows; ++y) {
        const int py = std::min(y, height - 1);
        for (int x = 0; x < columns; ++x) {
            // Cells outside the image copy its nearest edge pixel, fluid seeds included.
            const int px = std::clamp(pixelOffset + x, 0, width - 1);
            const Color& pixel = (*pixels)[static_cast<size_t>(px) + static_cast<size_t>(py) * stride];
            int index = 0;
            Color::getClosestColor(pixel, index, RururuvoConstants::LevelEditorPalette,
                                   RururuvoConstants::NumColorsInLevelEditorPalette);
            if (index < 0 || index >= RururuvoConstants::NumColorsInLevelEditorPalette)
                index = 0;

            const GridCell cell(x, y);
            const Vector2 cellCentre = mGrid->getCellPos(cell);
            const uint8_t material = index <= RururuvoConstants::MT_ROOM_MARKER ? static_cast<uint8_t>(index) : 0;
            MaterialInfo& info = mMaterialGrid->at(x, y);
            info.segmentStart = cellCentre;
            info.segmentEnd = Vector2(0.0f, 0.0f);
            info.closestEdgeIndex = x + columns * y;
            info.material = material;
            info.algaeGrowth = 0;
            info.collisionStatus = material != RururuvoConstants::MT_EMPTY ? CS_INSIDE : CS_OPEN;
            info.collisionLayer = 3;
            info.smoothingEdges = 0;
            info.outlineEdges = 0;
            info.collisionEdges = 0;

            switch (index) {
            case RururuvoConstants::MT_ALGAE:
                // Timers are spread from 0.5 to 30.5, so the dots do not all start alike; a
                // remainder of 5000 gives 15.5.
                _addAlgaeDot(cell).timer = 0.5f + static_cast<float>(Torvane::Random::next() % 10001) * 0.003f;
                break;
            case RururuvoConstants::MT_COAL:
                _addCoalDot(cell);
                break;
            case RururuvoConstants::MT_ROOM_MARKER:
                if (roomMarkers++ == 0)
                    roomFirst = cellCentre;
                else
                    roomLast = cellCentre;
                break;
            default:
                // Index 10 picks entry 2, lava. The table has five entries, so the palette cannot
                // grow past index 12 without it.
                if (index > RururuvoConstants::MT_ROOM_MARKER)
                    _seedFluid(kSeedKinds[index - 8], x, y, cellCentre);
                break;
            }
        }
    }

    // A lone marker cell has no second corner; its own centre is the room.
    if (roomMarkers == 1)
        mRoomPosition = roomFirst;
    else if (roomMarkers > 1)
        mRoomPosition = (roomFirst + roomLast) * 0.5f;

    mDigStrokes = 0;
    mDugThisStroke = false;
    mLavaBurntAlgae = false;
    _setFluidDrawCallbacks();

    loadLevelMetaFile();
}

// Seeds one cell in three, shifted by one column per row, so the particles start in a diagonal
// pattern: in row 1, columns 1, 4 and 7 get a particle.
void World::_seedFluid(int fluidType, int x, int y, const Vector2& centre)
{
    if (x % 3 != y % 3)
        return;
    const RururuvoConstants::FluidDescription& description = RururuvoConstants::FluidDescriptions[fluidType];
    mFluids->addParticle(fluidType, description.particleMass, centre, description.initialTemperature);
}

} // namespace Rururuvo
