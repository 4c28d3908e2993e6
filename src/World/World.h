#pragma once

#include "Containers/RingBuffer.h"
#include "Containers/SharedPtr.h"
#include "Fluids/Fluids.h"
#include "Fluids/Grid.h"
#include "Fluids/GridCell.h"
#include "Fluids/IndexGrid.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/VertexTypes.h"
#include "Interactive/StarSeed.h"
#include "Math/AABB.h"
#include "Math/Curve.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"
#include "Utilities/PropertyList.h"
#include "World/TerrainLayer.h"

#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Torvane {
class SkeletonActor;
class SpriteBatch;
}

namespace Rururuvo {

class FluidConverter;
class InteractiveObject;
struct ObjectKind;
class AlgaeHider;
class Bomb;
class IcyHot;
class Switch;
class StarSeed;
class GameState;
class Spout;
class Floater;
struct LevelObjectEntry;

// One level in play: the terrain cells read from the level's terrain image,
// the fluids, the level's objects, the goal tracker, the queued touches, the
// effect sets, the looping sounds, the terrain's vertex buffers and the
// character's room. The owning screen makes one per level and deletes it
// when it leaves.
class World {
public:
    // One terrain cell. The reader leaves the centre in segmentStart and the
    // cell's own index in closestEdgeIndex until the collision pass replaces them.
    struct MaterialInfo {
        Torvane::Vector2 segmentStart;
        Torvane::Vector2 segmentEnd;
        int32_t closestEdgeIndex;
        uint8_t material;
        uint8_t algaeGrowth;
        // 0 open, 1 holds a collision segment, 2 solid interior.
        uint8_t collisionStatus;
        uint8_t collisionLayer;
        uint8_t smoothingEdges;
        uint8_t outlineEdges;
        uint8_t collisionEdges;
    };

    enum CollisionStatus : int32_t {
        CS_OPEN = 0,
        CS_EDGE = 1,
        CS_INSIDE = 2,
    };

    // One vertex buffer of one block and material; drawing binds it and sets
    // the pointers itself.
    struct VBOData {
        uint32_t buffer;
        uint32_t vertexCount;
    };

    struct AlgaeDot {
        Torvane::Vector2 position;
        int32_t textureIndex;
        float baseAngle;
        float angle;
        Torvane::Vector2 baseSize;
        Torvane::Vector2 size;
        float timer;
        float swayRate;
    };

    struct CoalDot {
        Torvane::Vector2 position;
        int32_t textureIndex;
        float angle;
        Torvane::Vector2 size;
        Torvane::Color color;
        float glow;
        bool glowRising;
        bool hasHaze;
    };

    // One point of an outline strip (see the strip walker).
    struct StripNode {
        GridCell cell;
        GridCell referenceCell;
        int32_t edgeMask;
        // 2 plain, 1 concave corner to smooth, 0 convex corner kept sharp.
        int32_t corner;
        bool hasStart;
        bool hasEnd;
        Torvane::Vector2 start;
        Torvane::Vector2 end;
    };

    // The walker's table, one record per edge mask.
    struct StripStep {
        int32_t walkDirection[2];
        Torvane::Vector2 startCorner;
        Torvane::Vector2 endCorner;
        int32_t forwardRunMask;
        int32_t backwardRunMask;
        int32_t endCap[2];
    };

    // Bits of the edge masks and walking directions.
    enum Direction : int32_t {
        DIR_UP = 1,
        DIR_RIGHT = 2,
        DIR_DOWN = 4,
        DIR_LEFT = 8,
    };

    // Which edge mask a strip walks.
    enum EdgeTypeFlag : int32_t {
        ETF_SMOOTHING = 0,
        ETF_OUTLINE = 1,
        ETF_COLLISION = 2,
    };

    // Strip flags: what a walked strip produces.
    enum StripFlag : int32_t {
        SF_TRIANGLES = 1,
        SF_OUTLINE = 2,
        SF_COLLISION = 4,
    };

    enum CollisionLayer : int32_t {
        CL_TERRAIN = 1,
        CL_ALGAE = 2,
    };

    // Same-kind policies of the strip walker: whether a cell of material
    // `cell` belongs to a strip of material `strip`.
    struct ConsiderSameDefault {
        static bool same(int cell, int strip) { return cell == strip; }
    };
    struct ConsiderSameRockOutline {
        static bool same(int cell, int strip) { return isRock(cell) == isRock(strip); }
    };
    struct ConsiderSameAll {
        static bool same(int cell, int strip) { return isCollidable(cell) == isCollidable(strip); }
    };
    struct ConsiderSameAlgae {
        static bool same(int cell, int strip)
        {
            return (cell == RururuvoConstants::MT_ALGAE) == (strip == RururuvoConstants::MT_ALGAE);
        }
    };

    static bool isRock(int material)
    {
        return material >= RururuvoConstants::MT_ROCK && material <= RururuvoConstants::MT_ROCK_SHADOW;
    }
    // Dirt, the rock kinds and the room (the collision outline's solid).
    static bool isCollidable(int material)
    {
        return (material >= RururuvoConstants::MT_DIRT && material <= RururuvoConstants::MT_ROCK_SHADOW) ||
               material == RururuvoConstants::MT_ROOM_MARKER;
    }
    // Solid for the edge and clean-up rules: anything but empty, algae and coal.
    static bool isSolid(int material)
    {
        return material != RururuvoConstants::MT_EMPTY && material != RururuvoConstants::MT_ALGAE &&
               material != RururuvoConstants::MT_COAL;
    }

    enum TouchEventType : int32_t {
        TET_DOWN = 0,
        TET_MOVED = 1,
        TET_UP = 2,
    };

    struct TouchEvent {
        int32_t type;
        int32_t fingerID;
        Torvane::Vector2 fromPosition;
        Torvane::Vector2 toPosition;
    };

    struct TouchOwner {
        int32_t ownerKind;
        InteractiveObject* object;
    };

    struct RegionInfo {
        GridCell mTopLeft;
        GridCell mBottomRight;
        Torvane::PropertyList mProperties;
    };

    struct SwitchAnimInfo {
        float time;
        int32_t pulses;
    };

    // The two level rules the fluid-pair reactions read.
    struct FluidRuleFlags {
        bool waterTurnsIntoMud;
        bool cementEnabled;
    };

    static constexpr int kStripStepCount = 16;
    static constexpr int kMaterialCount = 8;
    static constexpr int kOutlineMaterialCount = 5;
    static constexpr int kEffectTextureCount = 60;
    // Objects a level file may place; entries past it are dropped. The
    // largest shipped level places a few dozen.
    static constexpr int MAX_LEVEL_OBJECTS = 500;
    // Bytes of a level file: some hundred times the largest shipped one.
    static constexpr unsigned long MAX_LEVEL_FILE_BYTES = 1024ul * 1024ul;
    // Stars a level gives at most; more ducks than that earn nothing more.
    static constexpr int MAX_LEVEL_STARS = 3;

    World(float cellSize, int cellsAcrossScreen);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Level load (see WorldLoad.cpp).
    void setLevelRequirements(std::string& words);
    void loadLevel(const std::string& imagePath, Torvane::SharedPtr<Torvane::Callback> loaded);
    void loadLevel(const std::string& imagePath, const std::string& levelFilePath,
                   Torvane::SharedPtr<Torvane::Callback> loaded);
    void loadLevelMetaFile();
    void loadLevelMetaFileCallback(void* parameters);
    void interactiveObjectLoaded(void* parameters);
    void loadLevelPart2();
    void _levelDoneLoadingCheck();
    void loadLevelDone();
    void _setupObjectParents();
    // Level file entries (see WorldLevelFile.cpp).
    void _readLevelObject(xmlNode* element);
    // Every value of the level file the reader refuses is logged and noted
    // in mLoadLosses, named by where it stood (`where`, `owner`).
    void _refuseLevelValue(const std::string& loss, const char* consequence);
    // Drops out-of-range values (logged) and notes the loss.
    void _dropUnusable(Torvane::PropertyList& properties, const std::string& where);
    void _readProperties(xmlNode* element, Torvane::PropertyList& properties, const std::string& where);
    bool _readCell(const std::string& text, const std::string& what, const char* consequence, GridCell& cell);
    Torvane::Vector2 _readLocation(xmlNode* element, const std::string& owner, bool& found);
    bool _belongsToPlayMode(const InteractiveObject* object) const;
    void _applyRegions();
    void checkOneTimeAchievements();

    // Terrain image reader.
    void createGridFromFile(const std::string& path);
    void createGridFromFileDataCallback(void* parameters);

    // Terrain buffers and their rebuild.
    void _initializeMaterialVBOs();
    void rebuildPolygonsForGrid();
    void createPolygonsForGrid(const std::vector<RururuvoConstants::MaterialType>& materials);
    void createPolygonsForGrid();

    // Terrain polygons of one block and material.
    void createPolygonsForGrid(std::vector<Torvane::PositionTextureVert>& fillVerts,
                               std::vector<Torvane::PositionColorVert>& edgeVerts, GridCell block,
                               RururuvoConstants::MaterialType material);
    void _findLargestQuadFromStartingGridCell(IndexGrid<int>& visited, const GridCell& start, int startIndex,
                                              int material, int& width, int& height, int endX, int endY);
    bool _searchRightWithHeight(IndexGrid<int>& visited, const GridCell& start, int startIndex, int material,
                                int height, int& width, int endX);
    bool _searchDownWithWidth(IndexGrid<int>& visited, const GridCell& start, int startIndex, int material,
                              int width, int& height, int endY);
    void _createPolyWithGridCells(Torvane::SharedPtr<Torvane::Texture> texture,
                                  std::vector<Torvane::PositionTextureVert>& verts, const GridCell& topLeft,
                                  const GridCell& bottomRight);

    // Collision grid.
    void calculateCollisionForGrid(GridCell block);
    void createCollisionForGrid(std::vector<Torvane::PositionTextureVert>& fillVerts,
                                std::vector<Torvane::PositionColorVert>& edgeVerts, GridCell block);
    void _calculateCollisionGrid(GridCell from, GridCell to);
    // The neighbour test of one solid kind; writes the cell's three edge masks.
    void _getGridEdgeValue(const GridCell& cell, int columns, int rows);
    // 4-neighbour bits of the cells that are rock exactly when this cell is.
    int _getGridEdgeValueSameRockOutline(const GridCell& cell, int columns, int rows) const;
    bool _expandTunnel(const GridCell& cell, const Direction& direction, int columns, int rows);
    void _considerOutlineForCollision(GridCell cell, const Torvane::Vector2& start, const Torvane::Vector2& end,
                                      CollisionLayer layer);
    void _calculateClosestEdgeCellsForVisBlock(GridCell block);

    // Outline strips.
    template <typename Policy>
    void _processSmoothingStrips(GridCell from, GridCell to, int material, EdgeTypeFlag edgeType,
                                 std::vector<Torvane::PositionTextureVert>& verts,
                                 std::vector<Torvane::PositionColorVert>& colorVerts, int stripFlags,
                                 CollisionLayer layer, int reach);
    template <typename Policy>
    void _walkStrip(GridCell start, GridCell from, GridCell to, int material, EdgeTypeFlag edgeType,
                    std::vector<Torvane::PositionTextureVert>& verts,
                    std::vector<Torvane::PositionColorVert>& colorVerts, int stripFlags, CollisionLayer layer,
                    int reach);
    void _addSmoothingTriangle(Torvane::SharedPtr<Torvane::Texture> texture,
                               std::vector<Torvane::PositionTextureVert>& verts, const Torvane::Vector2& origin,
                               const Torvane::Vector2& a, const Torvane::Vector2& b, const Torvane::Vector2& c);

    // Touches, digging and material edits.
    void handleTouchDown(int fingerID, const Torvane::Vector2& position);
    void handleTouchMoved(int fingerID, const Torvane::Vector2& fromPosition, const Torvane::Vector2& toPosition);
    void handleTouchUp(int fingerID, const Torvane::Vector2& position);
    // The finger's dig: radius TOUCH_RADIUS, the diggable materials, debris and sounds.
    std::vector<int> _clearMaterialInCapsule(const Torvane::Vector2& from, const Torvane::Vector2& to);
    // Clears the listed materials within radius of the segment; returns the
    // kinds cleared, each once, in the order first met.
    std::vector<int> _clearMaterialInCapsule(const Torvane::Vector2& from, const Torvane::Vector2& to, float radius,
                                             std::vector<int> materials, bool showDebris, bool playSounds,
                                             bool snapToCorners = false);
    void _flagCellForRedraw(GridCell cell);
    void _plopOntoGrid3x3(RururuvoConstants::MaterialType material, int x, int y);
    RururuvoConstants::MaterialType getMaterialForPosition(const Torvane::Vector2& position) const;
    bool _isMaterialInCircle(const Torvane::Vector2& position, float radius, int material) const;
    GridCell _getClosestGridCell(const GridCell& cell, int radius, int material) const;
    GridCell _getClosestGridCellAlongPath(const GridCell& from, const GridCell& to, int material) const;
    GridCell _getClosestGridCellFromColStatus(const GridCell& cell, int radius, CollisionStatus status) const;

    // --- The world frame, touch ownership, fluids against the terrain,
    // fluid-pair conversion, freezing and objects against fluids. ---
    static constexpr int OWNER_TERRAIN = 0;
    static constexpr int OWNER_OBJECT = 1;
    static constexpr float MYSTERY_MUSIC_DELAY = 7.5f;
    static constexpr int MYSTERY_MUSIC_GROUP = 6;

    // The screen calls these once per display frame, in this order.
    void preUpdate(float dt);
    void update(float dt);
    void postUpdate(float dt);
    // The device tilt in screen axes, not normalised.
    void setAccelerometer(const Torvane::Vector2& tilt);
    // Takes the object out of the world's lists and links and deletes it, as
    // an object that removes itself goes; false when the world does not hold it.
    bool removeObject(InteractiveObject* object);
    // OWNER_OBJECT with the owner in `object`, or OWNER_TERRAIN (`object` untouched).
    int _getTouchOwnerForPos(const Torvane::Vector2& position, InteractiveObject*& object);
    void _resolveParticleCollisions();
    void _resolveObjectCollisions();
    // The frame's drain stage: what spouts with a queue threshold finally take leaves the fluids.
    void _pickDrainedParticles(std::vector<ParticleDescription>& removals);
    void _freezeFluids();
    // Behaviour callback: each record's first particle takes the second's kind.
    void _fluidCollisionCallback_AtoB(void* parameters);

private:
    void _handleTouchEvents();
    // `touchingEvents`: the downs and moves of the frame's whole queue.
    void _handleTouchDown(const TouchEvent& event, int touchingEvents);
    void _handleTouchMoved(const TouchEvent& event, int touchingEvents);
    void _handleTouchUp(const TouchEvent& event);
    void _countDig(int fingerID, bool down, int touchingEvents);
    void _updateObjects(float dt);
    void _removeObjectAt(size_t index);
    void _updateWindRibbons(Torvane::RibbonParticleSet<10>* ribbons, bool front, float dt);
    // One particle of the terrain pass; `type` and `index` name its slot.
    void _collideParticleWithTerrain(int type, int index);
    void _reactWithCoal(int type, int index, const GridCell& cell);
    void _reactWithAlgae(int type, int index, const GridCell& cell);
    void _reactWithOutline(int type, int index, const GridCell& cell);
    void _heatAroundLava(const GridCell& cell);
    void _bounceOffOutline(Torvane::FluidParticle& particle, const MaterialInfo& segment);
    void _splash(const Torvane::Vector2& position, const Torvane::Vector2& offset);
    // rand() % 10001 as the effect formulas scale it.
    static float _effectDraw();
    // One past the last slot a walk over the pool visits.
    static unsigned int _poolEnd(const Torvane::FluidParticleSet& set);
    // A spin of (base + rand() % range) degrees with a random sign, in radians.
    static float _randomSpin(int base, int range);
    // Into mEffectParticles (when it exists) at rest with mass 1; the slot or -1.
    int _addEffect(const Torvane::Vector2& position, const Torvane::Vector2& previous, float angle,
                   const Torvane::Vector2& size, float lifetime, float spin, int texture);
    // The same at a random angle with a square size.
    int _addEffect(const Torvane::Vector2& position, const Torvane::Vector2& previous, float size, float lifetime,
                   float spin, int texture);
    void _playAlgaeSound(size_t sound, float pitchStep, float duration);

public:

    // Decorations.
    AlgaeDot& _addAlgaeDot(GridCell cell);
    CoalDot& _addCoalDot(GridCell cell);

    // Construction helpers.
    void _initLookupTables();
    void _gotOtherSE(void* parameters);
    void _gotAlgaeSE(void* parameters);
    void _gotMixSE(void* parameters);
    void _gotSpoutSE(void* parameters);
    void _gotFanSE(void* parameters);

    // --- World drawing, frame effects and looping sounds (WorldDrawing.cpp,
    // WorldFrameEffects.cpp, WorldLoopingSounds.cpp). ---
    // flags: 1 terrain, 2 fluids, 4 objects, 8 background and effects,
    // 16 room and character; the level screen passes 31.
    void draw(Torvane::SpriteBatch* batch, Torvane::Vector2 cameraPosition, Torvane::Vector2 cameraSize, int flags);
    // Off (tests, benchmarks) draws the background behind the terrain whole
    // rather than only where the terrain leaves cells open.
    bool mBackgroundThroughOpenCells = true;
    void _drawGrid(Torvane::SpriteBatch* batch, const Torvane::Vector2& cameraPosition,
                   const Torvane::Vector2& cameraSize);
    // Off (tests, benchmarks) draws the terrain's triangles every frame
    // rather than copying them from the layer they were last drawn into.
    bool mTerrainLayerOn = true;
    TerrainLayer mTerrainLayer;
    // The ground textures' names for the layer, kept from frame to frame so
    // that a frame's terrain allocates nothing.
    std::vector<uint32_t> mTerrainTextureNames;
    // The terrain through mTerrainLayer, or straight when it cannot be made.
    void _drawGridLayered(Torvane::SpriteBatch* batch, const Torvane::Vector2& cameraPosition,
                          const Torvane::Vector2& cameraSize);
    // The terrain's strips of the blocks x0..x1, y0..y1 in the current GL
    // state; `coverage`: untextured, in the current colour.
    void _drawGridBlocks(int x0, int x1, int y0, int y1, bool coverage);
    // What either terrain draw leaves set: no array buffer, texturing and
    // normal blending on.
    void _endGridDraw();
    // The box (world units) a rebuild of the block may change on screen.
    Torvane::AABB _blockDrawBox(int block) const;
    void _drawGridSprites(Torvane::SpriteBatch* batch);
    // The fluids' drawing callbacks: what lies behind the water, and the coal haze.
    void _drawWaterBG(void* parameters);
    void _drawFluidRefractionColor(void* parameters);
    void _drawFluidRefractionAlpha(void* parameters);
    void _setFluidDrawCallbacks();
    // The box the two refraction callbacks cover with haze (invalid: none).
    Torvane::AABB _hazeDrawBox() const;
    void _drawBackgroundQuad(Torvane::SpriteBatch* batch, const Torvane::SharedPtr<Torvane::Texture>& texture,
                             const Torvane::Vector2& cameraPosition, const Torvane::Vector2& cameraSize);
    void _drawBackgroundOverlay(Torvane::SpriteBatch* batch, const Torvane::Color& color);
    void _drawRoom(Torvane::SpriteBatch* batch, const Torvane::SharedPtr<Torvane::Texture>& texture, int layer,
                   const Torvane::Color& color);
    // The overlay's texture rectangle, drifting sideways with the level time.
    Torvane::Rect _overlayTextureRect() const;
    // The glow of a coal dot at this burn time; greyPack for the grey coal pack.
    static Torvane::Color _coalGlowColor(float burnTime, bool greyPack);
    // Frame step 8: the effect particles, algae, coal, emitters and rings,
    // then the looping sounds.
    void _updateFrameEffects(float dt);
    void _updateLoopingSounds(float dt);
    // The colour of burning coal at this burn time along mCoalColours.
    Torvane::Color _coalColorAt(float burnTime) const;
    // --- end of drawing and frame effects ---

    // Terrain grids.
    std::unique_ptr<Grid> mGrid;
    float mCellSize;
    int mCellsAcrossScreen;
    std::unique_ptr<IndexGrid<MaterialInfo>> mMaterialGrid;
    std::unique_ptr<Grid> mBlockGrid;
    std::unique_ptr<IndexGrid<int>> mDirtyBlocks;
    std::unique_ptr<IndexGrid<int>> mStripIdGrid;
    // Working storage of the strip walker; made by the first terrain read
    // and grown when a strip needs more.
    std::vector<StripNode> mStripNodePool;
    std::vector<Torvane::Vector2> mStripPositions;
    // The points of a strip's second pass, nearest first, before they are
    // put in front of the first pass's points.
    std::vector<StripNode> mStripBackNodes;
    Torvane::AABB mWorldBounds;
    std::vector<int> mDiggableMaterials;

    // Lookup tables.
    std::vector<unsigned int> mNeighbourBits;
    std::set<int> mEdgeMaskSet;
    StripStep mStripStepTable[kStripStepCount];
    int mMaterialEdgeClass[kMaterialCount];
    float mOutlineThickness[kOutlineMaterialCount];
    Torvane::Color mOutlineColours[kOutlineMaterialCount];
    int mCellsPerFrozenParticle;

    // Terrain drawing.
    std::vector<Torvane::PositionTextureVert> mFillVerts;
    std::vector<Torvane::PositionColorVert> mEdgeVerts;
    std::unique_ptr<IndexGrid<std::map<int, VBOData>>> mFillBuffers;
    std::unique_ptr<IndexGrid<std::map<int, VBOData>>> mEdgeBuffers;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mGroundTextures;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mAlgaeTextures;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mCoalTextures;
    std::map<GridCell, AlgaeDot> mAlgaeDots;
    std::map<GridCell, CoalDot> mCoalDots;
    std::vector<Torvane::Color> mCoalColours;
    Torvane::SharedPtr<Torvane::Texture> mBackgroundTexture;
    Torvane::SharedPtr<Torvane::Texture> mWaterBackgroundTexture;
    Torvane::SharedPtr<Torvane::Texture> mBackgroundOverlayTexture;
    Torvane::Vector2 mParallaxScale;
    float mParallaxFactor;

    // Fluids and objects.
    std::unique_ptr<Fluids> mFluids;
    FluidRuleFlags mFluidRuleFlags;
    std::array<uint8_t, RururuvoConstants::NUM_FLUID_TYPES> mConverterFluids;
    std::array<uint8_t, RururuvoConstants::NUM_FLUID_TYPES> mTouchSpoutFluids;
    std::array<uint8_t, RururuvoConstants::NUM_FLUID_TYPES> mOpenSpoutFluids;
    std::vector<InteractiveObject*> mObjects;
    std::vector<Bomb*> mLitBombs;
    std::vector<IcyHot*> mIcyHots;
    std::vector<Switch*> mSwitches;
    std::vector<StarSeed*> mStarSeeds;
    std::map<Switch*, SwitchAnimInfo> mSwitchAnims;
    std::vector<RegionInfo> mRegions;
    std::unique_ptr<GameState> mGameState;
    std::string mRequirements;
    std::array<bool, 3> mDuckSets;
    bool mEditorMode;
    bool mBonusLevel;
    bool mMysteryLevel;
    // Platinum play: set by the level screen before the level loads.
    bool mDuckLock;
    bool mChallengeMode;
    Torvane::PropertyList mLevelProperties;
    // The kind that built each object still in the world, for its load completion.
    std::map<const InteractiveObject*, const ObjectKind*> mObjectKinds;
    // Objects the play mode dropped while their files were still loading:
    // out of every world list, deleted with the level's objects.
    std::vector<InteractiveObject*> mDroppedObjects;
    Torvane::SharedPtr<Torvane::Callback> mBombCallback;
    // The collectible listener gets a CollectibleCollectedParameters.
    Torvane::SharedPtr<Torvane::Callback> mCollectibleCallback;

    // Touches and digging.
    std::vector<TouchEvent> mTouchEvents;
    std::map<int, TouchOwner> mTouchOwners;
    int mDigFingerId;
    int mOneCutReported;
    int mDigStrokes;
    bool mDugThisStroke;
    bool mLavaBurntAlgae;
    bool mWaterLost;

    // Effects.
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mEffectTextures;
    std::unique_ptr<Torvane::ParticleSet> mEffectParticles;
    std::unique_ptr<Torvane::ParticleSet> mTopParticles;
    std::unique_ptr<Torvane::ParticleSet> mBackgroundParticles;
    std::unique_ptr<Torvane::ParticleSet> mHazeParticles;
    std::unique_ptr<Torvane::RibbonParticleSet<10>> mWindRibbonsFront;
    std::unique_ptr<Torvane::RibbonParticleSet<10>> mWindRibbonsBack;
    Torvane::SharedPtr<Torvane::Texture> mWindRibbonTexture;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    Torvane::SharedPtr<Torvane::Curve> mRockingCurve;
    float mLastFrameTime;

    // Character and room.
    Torvane::SkeletonActor* mCharacter;
    Torvane::Vector2 mRoomPosition;
    Torvane::Vector2 mRoomSize;
    Torvane::SharedPtr<Torvane::Texture> mRoomTexture;
    Torvane::SharedPtr<Torvane::Texture> mRoomOverlayTexture;

    // Sounds; an empty instance is silence.
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mDigSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mDigLoopSound;
    std::vector<Torvane::SharedPtr<Torvane::SoundEffectInstance>> mAlgaeSounds;
    std::vector<float> mAlgaeSoundTimers;
    std::vector<float> mAlgaeSoundPitches;
    std::vector<Torvane::SharedPtr<Torvane::SoundEffectInstance>> mMixSounds;
    std::vector<float> mMixSoundTimers;
    std::vector<Torvane::SharedPtr<Torvane::SoundEffectInstance>> mSpoutSounds;
    std::vector<float> mSpoutSoundTimers;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mSwitchSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mCoalSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mBalloonSounds[2];
    std::vector<Torvane::SharedPtr<Torvane::SoundEffectInstance>> mFanSounds;
    std::vector<float> mFanSoundTimers;
    std::vector<int> mFanSoundStates;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mSpoutStateSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mYSwitchSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mPlopSounds[2];
    Torvane::RingBuffer<int> mPlopCounts;

    // Level, loading and timing.
    std::string mLevelImagePath;
    std::string mLevelFilePath;
    int mPendingLoads;
    Torvane::SharedPtr<Torvane::Callback> mLoadedCallback;
    // Set when the terrain image or the level file could not be read; the
    // loaded callback still comes, once, and the world does not run.
    bool mLoadFailed;
    // What the reader of the level file dropped or could not take of it,
    // one line each; a level that lost anything is not saved over its file.
    std::vector<std::string> mLoadLosses;
    float mLevelTime;
    float mTimeScale;
    float mStepAccumulator;
    float mMusicTimer;
    float mWaterExitTimer;
    float mCoalSoundTimer;
    float mDigLoopSoundTimer;
    float mBalloonSoundTimer;
    float mSpoutStateSoundTimer;
    float mYSwitchSoundTimer;
    float mPlopHoldTimer;
    float mPlopLoopTimer;
    int mPlopsThisFrame;
    float mPlopPitch;
    bool mRemoveAboveTop;
    float mTopRemovalHeight;
    bool mLegacyBalloonAlgaeCollisions;
    Torvane::Vector2 mCollectiblePoofPosition;
    int mCollectiblePoofCountdown;

    // Level objects: links, goal drains, ducks, shower heads, characters and
    // load completion (WorldLevelFile.cpp, WorldLevelLinks.cpp,
    // WorldLevelMaterial.cpp, WorldCharacters.cpp).
    struct WorldSpoutConnection {
        std::string mSpoutName;
        float mProbability;
        int mPort;
    };
    // The reader's name and link tables, alive while one level file is read.
    struct LevelLinks;
    // The level file's share of a load (objects, room, regions, level keys,
    // links, shower head, characters); data may be null for a missing file.
    void _readLevelFile(char* data, unsigned long length);
    void _recordLinks(const LevelObjectEntry& entry, const std::string& type);
    void _startObjectLoad(InteractiveObject* object, const LevelObjectEntry& entry, const ObjectKind* kind);
    bool _placeTeleportStop(const LevelObjectEntry& entry);
    void _resolveSpoutLinks();
    InteractiveObject* _createShowerHead(bool tolvek);
    void _collectTouchSpoutFluids();
    void _resolveObjectLinks();
    void _connectVacuumPumps();
    void _createCharacters();
    void _createTolvekFood();
    void _tolvekChompAnimationCallback(void* parameters);
    // Leaves the character to the character manager, taking back the
    // world's animation callback.
    void _detachCharacter();
    void _cutHoleAhead(InteractiveObject* object, float lengths, float radius);
    void _fillMaterialGridUsingObjectShape(InteractiveObject* object, RururuvoConstants::MaterialType material,
                                           bool overwrite);
    void setRoomPosition(const Torvane::Vector2& position);
    const ObjectKind* _kindOf(const InteractiveObject* object) const;
    LevelLinks* mLevelLinks = nullptr;
    std::vector<Spout*> mGoalDrains;
    std::vector<StarSeed*> mStars;
    std::vector<StarSeed*> mSpecialDucks;
    Torvane::Vector2 mBabyDuckTarget = Torvane::Vector2(0.0f, 0.0f);
    std::string mCharacterName;
    InteractiveObject* mTolvekFood = nullptr;

    // --- Fluid reactions, goal queries, explosions and level effects ---
    struct RaycastResults {
        InteractiveObject* object;
        int material;
        Torvane::Vector2 point;
        float distance;
    };
    // Handed to a ray's filter once per object; the filter sets ignore to skip it.
    struct RaycastFilterParameters {
        InteractiveObject* object;
        bool ignore;
    };

    void _setupFluidCollisions();
    void _fluidCollisionCallbackWaterVsLava(void* parameters);
    void _fluidCollisionCallbackContaminatedVsLava(void* parameters);
    void _fluidCollisionCallback_BtoA(void* parameters);
    void _fluidCollisionCallbackMudVsMud(void* parameters);
    void _fluidCollisionCallbackWaterVsMud(void* parameters);
    void _fluidCollisionCallbackMoisten(void* parameters);
    // Whether the level has, or can still make, particles of the kind.
    bool hasOrCanProduce(int fluidType);
    void _applyBombForce(const Torvane::Vector2& position, float radius, float power);
    void makeMysteryPoof(const Torvane::Vector2& position, float radius);
    void makeMysteryBabySplash(const Torvane::Vector2& position);
    // A sparkle at the converter in the colour of what it makes.
    void _spawnConverterParticle(FluidConverter* converter);
    bool raycast(const Torvane::Vector2& start, const Torvane::Vector2& end, float minDistance,
                 Torvane::SharedPtr<Torvane::Callback> filter, std::vector<RururuvoConstants::MaterialType>& ignoredMaterials,
                 RaycastResults& results);
    void stopSounds();
    void resumeBombs();
    void recreateGraphicsContext();
    // --- end of fluid reactions, goal queries, explosions and level effects ---

    // --- Object events: the handlers the level reader attaches to the
    // objects' callbacks, and the kill radius of explosions and tunnels
    // (WorldObjectEvents*.cpp). ---
    // What the collectible listener is handed when a collectible is taken.
    struct CollectibleCollectedParameters {
        int collectibleID;
        bool isGhost;
        Torvane::Vector2 position;
        Torvane::Vector2 spriteSize;
        bool isFood;
    };
    void _starSeedStateChangeCallback(void* parameters);
    void _spoutStateChangeCallback(void* parameters);
    void _ySwitchStateChangeCallback(void* parameters);
    void _ySwitchSwitchedCallback(void* parameters);
    void _bombStateChangeCallback(void* parameters);
    void _switchStateChangeCallback(void* parameters);
    void _collectibleCollected(void* parameters);
    void _icyHotStateChangeCallback(void* parameters);
    void _dirtyWallStateChangeCallback(void* parameters);
    void _waterBalloonCallback(void* parameters);
    void _algaeHiderCallback(void* parameters);
    void _fanCallback(void* parameters);
    void _fanParticleCallback(void* parameters);
    void _mysteryCaveStateChangeCallback(void* parameters);
    // A counted member callback on this world, for the kinds' callback slots.
    Torvane::SharedPtr<Torvane::Callback> handler(void (World::*method)(void*));
    // A sound a handler plays: one of the group's sounds (-1: any), at a volume.
    struct SoundCue {
        int group;
        int index;
        float volume;
    };
    // What a popping balloon sounds like for what it held; `lastSize` is the
    // last size index chosen, which decides how far the splash flies.
    static std::vector<SoundCue> _balloonPopSounds(int count, int steam, bool mud, int& lastSize);
    // One splash-and-debris particle of the common splash.
    void _standardSplash(const Torvane::Vector2& position);
    // The cell loses its decoration and material (algae hiders).
    void _emptyCellOfHider(const GridCell& cell);
    // Keeps reaction loop `sound` alive and adds its cell effect.
    void _algaeCellEffect(const Torvane::Vector2& centre, int frame, float minSize, float maxSize, int smokeCount,
                          float smokeMinSize, float smokeMaxSize);
    // The mystery variant of the level replaces every screen.
    void _startMysteryLevel();
    // Empties the lists and flags the last level filled before its objects are deleted.
    void _forgetLevelLists();
    // Which balloon-filling loop (0 liquid, 1 steam) the filling timer drives.
    int mBalloonSoundInUse = 0;
    // The explosion listener gets its one-bool record.
    void _invokeExplosionListener();
    // Effect particle moving by `step` per step; null when the set is missing or full.
    Torvane::Particle* _duckEffect(const Torvane::Vector2& position, const Torvane::Vector2& step, float angle,
                                   float size, float lifetime, float spin, int frame);
    void _teleportDuckCut(const StarSeed::StarSeedCallbackParameters& report);
    void _playDuckSound(const StarSeed::StarSeedCallbackParameters& report);
    // "RubberDuckiesKilled" grows by one; the fiftieth reports its achievement.
    void _countDuckKill();
    // --- end of object events ---

    // --- Bombs, switches, fans, collectibles, algae hiders, dirty walls,
    // icy-hot emitters and mystery caves: their share of digging, blasts
    // and loading (WorldTriggerObjects.cpp). ---
    // Kills and detonates around an explosion; `source` is left alone.
    void _doKillRadius(const Torvane::Vector2& position, float killRadius, float chainRadius,
                       InteractiveObject* source);
    // How much of the collectible the terrain still covers, handed to it.
    void _collectibleIsRevealedCheck(InteractiveObject* collectible);
    // Covers the hider's area with up to its algae count of algae cells.
    void _addAlgaeHiderAlgaeDots(AlgaeHider* hider);
    // Switches and fans keep plain pointers to the objects they drive or follow.
    void _forgetLinksTo(InteractiveObject* object);
    // --- end of bombs, switches, fans, collectibles, algae hiders, dirty walls, icy-hot emitters and caves ---
    // --- Soft bodies (floaters and water balloons) against the terrain and
    // the other objects, once per frame after the particle pass
    // (WorldFloaterCollisions.cpp, WorldFloaterCollisionsPass.cpp). ---
    static constexpr float SOFT_CONTACT_STEP = 1.0f / 60.0f;
    // Keeps each soft body in the world's bounds and out of the terrain.
    void _resolveSoftBodiesAgainstTerrain();
    // Floaters against the other objects and each other; teleporting ducks
    // against bombs and hot/cold emitters.
    void _resolveObjectPairs();
    void _handleFloaterVsObjectCollision(Floater* floater, InteractiveObject* object);
    void _handleFloaterVsFloaterCollision(Floater* a, Floater* b);
    // The balloon case of an explosion's kill radius.
    void _killRadiusPopBalloon(InteractiveObject* object, float distance, float killRadius);
    // --- end of soft bodies ---

private:
    // Hands the loaded callback its one call; a second call finds it gone.
    void _reportLoaded();
    void _requestSound(int group, void (World::*handler)(void*));
    void _deleteObjects();
    void _deleteMaterialBuffers();
    // Seeds one particle of the kind at the cell's centre, on the seeding diagonals only.
    void _seedFluid(int fluidType, int x, int y, const Torvane::Vector2& centre);
    // Clears one cell: its decoration goes, its material, status and edge
    // masks become 0, and its block is flagged.
    void _clearCell(int x, int y);
    int _materialAt(int x, int y) const { return mMaterialGrid->at(x, y).material; }
    bool _inGrid(int x, int y) const { return x >= 0 && y >= 0 && x < mGrid->columns && y < mGrid->rows; }
    int _edgeMask(const MaterialInfo& info, EdgeTypeFlag edgeType) const;
    // The ring search of the two nearest-cell searches.
    template <typename Matches>
    GridCell _searchRings(const GridCell& cell, int rings, Matches matches) const;
    // Steps one of a block's rebuild over the listed blocks.
    void _rebuildBlocks(const std::vector<int>& blocks, const std::vector<RururuvoConstants::MaterialType>& materials);
    void _resetCollisionStatus(int block);
    // Writes the vertices into the buffer, growing it when they do not fit.
    template <typename Vertex>
    void _uploadVertices(VBOData& buffer, const std::vector<Vertex>& vertices, int defaultCapacity);
    void _throwDebris(const Torvane::Vector2& centre, const Torvane::Vector2& from, float strokeLengthSqr, bool rock,
                      bool showDebris);
};

} // namespace Rururuvo
